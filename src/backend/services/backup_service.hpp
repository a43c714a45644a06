#pragma once
// Backups of the shop's data: plain and secure backup files, their export and their import.
#include <cstdint>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>
#include <optional>
#include <string>
#include <string_view>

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

// ---- file texts ----

// The plain file text of a payload: `tables` maps each table name to its array of row objects.
std::string backup_payload_text(std::int64_t schema_version, std::uint64_t exported_at_unix_ms, const ojson& tables);
// Parses backup file text: one JSON value, nesting at most 128 levels deep. Throws DecodeError whose
// text ends with the position (" at line L column C").
json parse_backup_json(std::string_view text);

// ---- export and import (the caller holds the state's locks) ----

// Writes a new backup file into the `backups` folder of the data folder and describes it.
// The file is written under a temporary name and renamed into place without replacing any file.
BackupFileInfo export_backup(db::Connection& conn, const std::filesystem::path& data_dir, bool secure);

// The largest backup file an import reads.
inline constexpr std::uint64_t kMaxBackupFileBytes = 64ULL * 1024 * 1024;

// An import in its steps, so that only the reading of the business token and the table columns and
// the writing of the rows hold the database lock; reading, parsing and checking the file do not.
//   1. read_backup_file (no lock): a regular file of at most kMaxBackupFileBytes, read and parsed;
//   2. read_import_schema (lock): the business token of a secure file and the columns of each table;
//   3. prepare_backup_import (no lock): a secure payload unscrambled and parsed, every value checked
//      against its column's type and range (any failure refuses the whole file);
//   4. apply_backup_import (lock): the rows written in one transaction, each statement prepared once.
struct BackupFile {
  std::string path;
  json value;  // the payload's `tables`, or the whole envelope of a secure file
  bool secure = false;
};
BackupFile read_backup_file(const std::string& path);

struct ImportSchema {
  std::string token;  // the trimmed business token; read for secure files only
  std::map<std::string, std::vector<backup::ColumnInfo>> columns;  // per backup table
};
ImportSchema read_import_schema(db::Connection& conn, bool secure);

struct PreparedImport {
  BackupImportResult result;
  json tables;
  struct Table {
    std::string name;
    std::vector<std::vector<std::string>> column_sets;  // the distinct chosen column lists
    std::vector<std::pair<std::size_t, const json*>> rows;  // (column set, row object)
  };
  std::vector<Table> order;  // restore order
};
PreparedImport prepare_backup_import(BackupFile file, const ImportSchema& schema);

BackupImportResult apply_backup_import(db::Connection& conn, const PreparedImport& prepared);

// All four steps under the caller's lock. Replaces the rows of the backup tables that the file names
// with the file's rows, in one transaction. Only the backup tables and, of the store record, only the
// columns a backup carries are written; other tables and keys of the file are ignored. The id
// counters of the restored tables never go back, and refund and exchange requests of sales replaced by
// the restore let go of them (backup::release_requests_of_replaced_sales).
BackupImportResult import_backup(db::Connection& conn, const std::string& path);

}  // namespace korvane
