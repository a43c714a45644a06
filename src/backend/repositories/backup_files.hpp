#pragma once
// Listing of the backup files in the data folder's `backups` folder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/json.hpp"

namespace korvane {

struct BackupFileInfo {
  std::string file_name;
  std::string file_path;
  std::uint64_t size_bytes = 0;
  std::uint64_t modified_unix_ms = 0;
};
ojson backup_file_info_to_json(const BackupFileInfo& info);

// Creates `backups` in the data folder when missing, keeps the .json and .kvx files (extension
// compared in lower case), newest first; equal times keep the folder's order.
// Throws CommandError with the failure's description.
std::vector<BackupFileInfo> list_backup_files(const std::filesystem::path& data_dir);

BackupFileInfo backup_file_info(const std::filesystem::path& file);

}  // namespace korvane
