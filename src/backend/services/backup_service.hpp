#pragma once
// Backups of the shop's data: plain and secure backup files, their export and their import.
// Both stream: rows are written and read one at a time, and the secure form's scramble and its
// hexadecimal text are byte streams, so memory stays small whatever the size of the shop.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "backend/database/sqlite.hpp"
#include "backend/repositories/backup.hpp"
#include "backend/repositories/backup_files.hpp"
#include "lib/json.hpp"

namespace korvane {

struct BackupImportResult {
  std::string file_path;
  std::uint64_t imported_tables = 0;
  std::uint64_t imported_rows = 0;
};
ojson backup_import_result_to_json(const BackupImportResult& r);

// ---- secure form: a keyed scramble of the plain text (not encryption) ----

// Scrambles (and, applied again with the same key, unscrambles) the data with the key bytes.
// An empty key gives the data unchanged.
std::string scramble_backup_bytes(std::string_view data, std::string_view key);
// A fingerprint of the key: 16 lowercase hexadecimal digits.
std::string backup_key_hint(std::string_view key);
std::string hex_encode_bytes(std::string_view bytes);
// Decodes hexadecimal text (surrounding white space ignored, either letter case); none when malformed.
std::optional<std::string> hex_decode_bytes(std::string_view text);

// ---- progress of a running export or import ----

struct BackupProgress {
  bool active = false;
  std::string operation;  // "export" or "import"
  std::string phase;      // export: "writing"; import: "checking" (the file is read and checked), "restoring"
  std::uint64_t done = 0;   // rows written (export) or bytes of the file read (import)
  std::uint64_t total = 0;  // of so many
};
BackupProgress backup_progress();
ojson backup_progress_to_json(const BackupProgress& p);
// Called on every step of progress, from the thread doing the work (for tests). Empty: none.
void set_backup_progress_observer(std::function<void(const BackupProgress&)> observer);

// ---- export ----

// Writes a new backup file into the `backups` folder of the data folder and describes it. All tables
// are read in one read transaction of `conn` (a consistent picture of one moment); the file is
// written under a temporary name and renamed into place without replacing any file.
BackupFileInfo export_backup(db::Connection& conn, const std::filesystem::path& data_dir, bool secure);

// ---- import ----

// What the import needs of the database before it reads a file: the business token (none without a
// store record) and the columns of each backup table.
struct ImportSchema {
  std::optional<std::string> token;
  std::map<std::string, std::vector<backup::ColumnInfo>> columns;
};
ImportSchema read_import_schema(db::Connection& conn);

// A backup file read through and checked (nothing of the database is needed but the schema): every
// value of every row against its column's type and range, a secure file's key and payload. Any
// failure refuses the whole file. The file stays open for apply_backup_import, which reads it again
// and refuses a file that changed in between.
struct CheckedBackup {
  struct File;
  std::shared_ptr<File> file;
  BackupImportResult result;
};
CheckedBackup check_backup_file(const std::string& path, const ImportSchema& schema);

// Writes the rows of a checked file inside the caller's write transaction (or one of its own): the
// backup tables the file names are emptied and refilled from the file, the store record is updated in
// place. Only the backup tables and, of the store record, only the columns a backup carries are
// written; other tables and keys of the file are ignored. The id counters of the restored tables never
// go back, and refund and exchange requests of sales replaced by the restore let go of them
// (backup::release_requests_of_replaced_sales). Pictures of the file go to the picture table.
BackupImportResult apply_backup_import(db::Connection& conn, const CheckedBackup& checked);

}  // namespace korvane
