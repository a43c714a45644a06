#pragma once
// Backup files on disk: the `backups` folder of the data folder, the description of one file and
// the listing of the folder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "lib/json.hpp"

namespace korvane {

inline constexpr const char* kBackupFolderName = "backups";

struct BackupFileInfo {
  std::string file_name;
  std::string file_path;
  std::uint64_t size_bytes = 0;
  std::uint64_t modified_unix_ms = 0;
};
ojson backup_file_info_to_json(const BackupFileInfo& info);

// Throws CommandError describing a file system failure on `p`.
[[noreturn]] void fail_file_system(const std::error_code& ec, const std::filesystem::path& p);

// The `backups` folder of the data folder, created with its missing parents when absent.
// Throws CommandError with the failure's description.
std::filesystem::path ensure_backup_folder(const std::filesystem::path& data_dir);

// Creates `backups` in the data folder when missing, keeps the entries whose extension, ASCII
// lower-cased, is json or kvx, newest first; equal times keep the folder's order.
// Throws CommandError with the failure's description (and no partial list).
std::vector<BackupFileInfo> list_backup_files(const std::filesystem::path& data_dir);

// The description of one path (links followed). A name that is not valid UTF-8 is described as
// "unknown-backup.json", and the bad bytes of the path as U+FFFD.
BackupFileInfo backup_file_info(const std::filesystem::path& file);

}  // namespace korvane
