#include "backend/repositories/backup_files.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <system_error>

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

namespace {
[[noreturn]] void fail(const std::error_code& ec, const fs::path& p) {
  throw CommandError(ec.message() + " (path: " + p.string() + ")");
}
}  // namespace

BackupFileInfo backup_file_info(const fs::path& file) {
  std::error_code ec;
  BackupFileInfo info;
  info.file_name = file.filename().string();
  if (info.file_name.empty()) info.file_name = "unknown-backup.json";
  info.file_path = file.string();
  info.size_bytes = fs::file_size(file, ec);
  if (ec) fail(ec, file);
  auto mtime = fs::last_write_time(file, ec);
  if (ec) fail(ec, file);
  auto sys = std::chrono::file_clock::to_sys(mtime);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sys.time_since_epoch()).count();
  info.modified_unix_ms = ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
  return info;
}

std::vector<BackupFileInfo> list_backup_files(const fs::path& data_dir) {
  const fs::path dir = data_dir / "backups";
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) fail(ec, dir);
  std::vector<BackupFileInfo> out;
  fs::directory_iterator it(dir, ec);
  if (ec) fail(ec, dir);
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) fail(ec, dir);
    const fs::path p = it->path();
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext != ".json" && ext != ".kvx") continue;
    if (!it->is_regular_file(ec)) continue;
    out.push_back(backup_file_info(p));
  }
  if (ec) fail(ec, dir);
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return a.modified_unix_ms > b.modified_unix_ms; });
  return out;
}

}  // namespace korvane
