#pragma once
// Helpers of the benchmarks that measure through korvane-bridge: the bridge as a child process on a
// data folder of the benchmark's own, and the median of timed samples.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace korvane::bench {

// korvane-bridge running on `xdg_data_home` (its data folder is the program's identifier below it).
class BridgeProcess {
 public:
  BridgeProcess(const std::string& bridge_path, const std::filesystem::path& xdg_data_home) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "XDG_DATA_HOME=", 14) != 0) env_text.emplace_back(*e);
    env_text.push_back("XDG_DATA_HOME=" + xdg_data_home.string());
    std::vector<char*> env;
    for (auto& s : env_text) env.push_back(s.data());
    env.push_back(nullptr);
    std::string path = bridge_path;
    char* argv[] = {path.data(), nullptr};
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, env.data()) != 0) {
      throw std::runtime_error("could not start " + path);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~BridgeProcess() {
    close(to_);
    close(from_);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  BridgeProcess(const BridgeProcess&) = delete;
  BridgeProcess& operator=(const BridgeProcess&) = delete;

  // Sends one request line and answers the answer line (without its line end).
  const std::string& call(const std::string& request_line) {
    std::string line = request_line + "\n";
    for (std::size_t sent = 0; sent < line.size();) {
      ssize_t n = write(to_, line.data() + sent, line.size() - sent);
      if (n <= 0) throw std::runtime_error("korvane-bridge stopped reading");
      sent += static_cast<std::size_t>(n);
    }
    answer_.clear();
    std::size_t scanned = 0;  // the bytes of buffer_ known to hold no line end
    for (;;) {
      if (auto nl = buffer_.find('\n', scanned); nl != std::string::npos) {
        answer_.assign(buffer_, 0, nl);
        buffer_.erase(0, nl + 1);
        return answer_;
      }
      scanned = buffer_.size();
      const std::size_t had = buffer_.size();
      buffer_.resize(had + (1 << 20));
      ssize_t n = read(from_, buffer_.data() + had, 1 << 20);
      if (n <= 0) throw std::runtime_error("korvane-bridge ended");
      buffer_.resize(had + static_cast<std::size_t>(n));
    }
  }

  // Fails unless the answer reports success.
  const std::string& call_ok(const std::string& request_line) {
    const std::string& a = call(request_line);
    if (a.rfind("{\"ok\":true", 0) != 0) throw std::runtime_error("bridge answered: " + a.substr(0, 300));
    return a;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  std::string buffer_;
  std::string answer_;
};

inline double seconds_of(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace korvane::bench
