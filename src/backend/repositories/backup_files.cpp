/*
 * Finds the backup folder, creating it when needed, and describes the backup files in it. A
 * listing makes sure of the folder first, then filters its entries by extension and describes the
 * ones that match. File system failures on the way end in one kind of CommandError that carries
 * the system's message and the path.
 */
#include "backend/repositories/backup_files.hpp"

#include <algorithm>
#include <sys/stat.h>

#include <cerrno>

#include "lib/text.hpp"

namespace korvane {

namespace fs = std::filesystem;

ojson backup_file_info_to_json(const BackupFileInfo& info) {
  ojson out = ojson::object();
  out["file_name"] = info.file_name;
  out["file_path"] = info.file_path;
  out["size_bytes"] = info.size_bytes;
  out["modified_unix_ms"] = info.modified_unix_ms;
  return out;
}

void fail_file_system(const std::error_code& ec, const fs::path& p) {
  throw CommandError(ec.message() + " (path: " + text::to_valid_utf8(p.string()) + ")");
}

fs::path ensure_backup_folder(const fs::path& data_dir) {
  const fs::path dir = data_dir / kBackupFolderName;
  std::error_code ec;
  // A folder that already exists is no error here, so this can run before each listing.
  fs::create_directories(dir, ec);
  if (ec) fail_file_system(ec, dir);
  return dir;
}

BackupFileInfo backup_file_info(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) fail_file_system(std::error_code(errno, std::system_category()), file);
  BackupFileInfo info;
  info.file_name = file.filename().string();
  if (info.file_name.empty() || !text::is_valid_utf8(info.file_name)) info.file_name = "unknown-backup.json";
  info.file_path = text::to_valid_utf8(file.string());
  info.size_bytes = static_cast<std::uint64_t>(st.st_size);
  // A time before 1970 leaves the field at 0, since the unsigned value cannot hold it. Otherwise
  // 12 s and 345678901 ns give 12345.
  if (st.st_mtim.tv_sec >= 0) {
    info.modified_unix_ms = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000 +
                            static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 1000000;
  }
  return info;
}

namespace {
// The text after the last dot of the name, when something precedes that dot; empty otherwise.
std::string name_extension(const std::string& name) {
  // "a.b.JSON" gives "JSON"; "notes" and ".json" give nothing, so a bare dot file is not listed.
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  return name.substr(dot + 1);
}
}  // namespace

std::vector<BackupFileInfo> list_backup_files(const fs::path& data_dir) {
  const fs::path dir = ensure_backup_folder(data_dir);
  std::vector<BackupFileInfo> out;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) fail_file_system(ec, dir);
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) fail_file_system(ec, dir);
    const fs::path p = it->path();
    const std::string ext = text::to_lower_ascii(name_extension(p.filename().string()));
    if (ext != "json" && ext != "kvx") continue;
    out.push_back(backup_file_info(p));
  }
  // A failed increment turns the iterator into the end iterator, which leaves the loop, so the
  // error has to be looked at here.
  if (ec) fail_file_system(ec, dir);
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return a.modified_unix_ms > b.modified_unix_ms; });
  return out;
}

}  // namespace korvane
