#pragma once
// Part of the backups (backup_service.hpp): the files themselves: the export's temporary file and its move into
// place, and the backup file an import reads.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "backend/services/backup_service.hpp"

namespace korvane {

struct CheckedBackup::File {
  int fd = -1;
  std::string path;
  struct stat st {};
  bool secure = false;
  std::string key;
  // The body of the secure file's payload_hex: a range of the file, or (a file that spelled the member's
  // name with escapes) the text itself.
  std::uint64_t hex_begin = 0, hex_end = 0;
  std::optional<std::string> hex_text;
  ImportSchema schema;
  std::map<std::string, std::uint64_t> final_occurrence;  // backup table -> which of its occurrences is kept
  ~File() {
    if (fd >= 0) ::close(fd);
  }
};

namespace backup_detail {

// A new temporary file of ours in the folder (an export's), readable by its owner only: its descriptor and path.
std::pair<int, std::string> create_temp_file(const std::filesystem::path& dir);
// Renames the written temporary file to `target` unless a file of that name exists. Answers false
// (and leaves nothing behind) when the name is taken.
bool publish_file(const std::string& tmp, const std::filesystem::path& target);
// Removes what interrupted exports left behind (see backup_file_io.cpp).
void remove_export_leftovers(const std::filesystem::path& dir);
bool name_taken(const std::filesystem::path& p);

[[noreturn]] void fail_errno(int err, const std::string& path);
// Reads up to n bytes of the backup file at `offset`; 0 at its end.
std::size_t read_at(const CheckedBackup::File& f, char* buf, std::size_t n, std::uint64_t offset);
// Opens the backup file: a regular file only.
void open_backup_file(CheckedBackup::File& f);

}  // namespace backup_detail
}  // namespace korvane
