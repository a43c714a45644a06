#include "platform/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

namespace korvane::platform {

bool lock_data_folder(const std::filesystem::path& data_dir) {
  static std::mutex mutex;
  static std::set<std::string> held;  // the folders this process holds; their files stay open until it ends
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::weakly_canonical(data_dir, ec);
  if (ec) folder = data_dir;
  const std::string path = (folder / kLockFileName).string();
  std::lock_guard<std::mutex> guard(mutex);
  if (held.count(path)) return true;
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
  held.insert(path);
  return true;
}

}  // namespace korvane::platform
