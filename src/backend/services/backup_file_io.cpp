#include "backend/services/backup_file_io.hpp"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include "backend/services/backup_texts.hpp"

namespace korvane::backup_detail {

namespace fs = std::filesystem;

using File = CheckedBackup::File;

// A new temporary file of ours in the folder, readable by its owner only.
std::pair<int, std::string> create_temp_file(const fs::path& dir) {
  std::string tmp = (dir / (std::string(kExportTempPrefix) + "XXXXXX")).string();
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) fail_file_system(std::error_code(errno, std::system_category()), dir);
  if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    fail_file_system(std::error_code(err, std::system_category()), dir);
  }
  return {fd, tmp};
}

// Renames the written temporary file to `target` unless a file of that name exists. Answers false
// (and leaves nothing behind) when the name is taken.
bool publish_file(const std::string& tmp, const fs::path& target) {
  if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  int err = errno;
  if (err == EINVAL || err == ENOSYS) {
    // A file system without the no-replace rename: a hard link refuses an existing name too.
    if (::link(tmp.c_str(), target.c_str()) == 0) {
      ::unlink(tmp.c_str());
      return true;
    }
    err = errno;
  }
  ::unlink(tmp.c_str());
  if (err == EEXIST) return false;
  fail_file_system(std::error_code(err, std::system_category()), target);
}

// Removes what interrupted exports left behind: temporary files of ours in the backups folder that
// nobody has written to for ten minutes (a younger one may belong to an export still running in a
// second copy of the program). Failures are ignored: the export goes on.
void remove_export_leftovers(const fs::path& dir) {
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(kExportTempPrefix)) continue;
    std::error_code entry_ec;
    if (!it->is_regular_file(entry_ec) || it->is_symlink(entry_ec)) continue;
    const auto modified = it->last_write_time(entry_ec);
    if (entry_ec || now - modified < std::chrono::minutes(10)) continue;
    fs::remove(it->path(), entry_ec);
  }
}

bool name_taken(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

[[noreturn]] void fail_errno(int err, const std::string& path) {
  fail_file_system(std::error_code(err, std::system_category()), path);
}

std::size_t read_at(const File& f, char* buf, std::size_t n, std::uint64_t offset) {
  for (;;) {
    const ssize_t got = ::pread(f.fd, buf, n, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) fail_errno(errno, f.path);
  }
}

// Opens the backup file: a regular file only. Anything else (a FIFO, a device, a socket) is refused
// without reading, so nothing can make the import wait or read without end.
void open_backup_file(File& f) {
  struct stat st {};
  if (::stat(f.path.c_str(), &st) != 0) throw CommandError("Backup file not found.");
  if (S_ISDIR(st.st_mode)) fail_errno(EISDIR, f.path);
  if (!S_ISREG(st.st_mode)) throw CommandError(kNotRegular);
  // Opened without blocking, and checked again on the open file: the path may have been swapped.
  f.fd = ::open(f.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (f.fd < 0) fail_errno(errno, f.path);
  if (::fstat(f.fd, &f.st) != 0) fail_errno(errno, f.path);
  if (S_ISDIR(f.st.st_mode)) fail_errno(EISDIR, f.path);
  if (!S_ISREG(f.st.st_mode)) throw CommandError(kNotRegular);
}

}  // namespace korvane::backup_detail
