#pragma once
// Backups of the shop's data: plain and secure backup files, their export and their import.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "backend/database/sqlite.hpp"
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

// Replaces the rows of the backup tables that the file names with the file's rows, in one
// transaction. Only the backup tables and, of the store record, only the columns a backup carries
// are written; other tables and keys of the file are ignored.
BackupImportResult import_backup(db::Connection& conn, const std::string& path);

}  // namespace korvane
