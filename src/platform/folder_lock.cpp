#include "platform/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <map>
#include <string>
#include <system_error>

namespace korvane::platform {

bool lock_data_folder(const std::filesystem::path& data_dir) {
  static std::mutex mutex;
  // The folders this process holds (their files stay open until it ends), with the process that took them: a
  // child made by fork() holds none of them.
  static std::map<std::string, pid_t> held;
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::weakly_canonical(data_dir, ec);
  if (ec) folder = data_dir;
  const std::string path = (folder / kLockFileName).string();
  std::lock_guard<std::mutex> guard(mutex);
  if (auto it = held.find(path); it != held.end() && it->second == ::getpid()) return true;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + path);
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return false;
    throw std::system_error(error, std::generic_category(), "cannot lock " + path);
  }
  held[path] = ::getpid();
  return true;
}

}  // namespace korvane::platform
