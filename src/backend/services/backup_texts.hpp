#pragma once
// Part of the backups (backup_service.hpp): the error texts and limits that the export, the import and their
// file handling share.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvane::backup_detail {

inline constexpr int kMaxNesting = 128;
inline constexpr std::size_t kChunk = 1 << 20;

inline const char* const kKeyMismatch = "Invalid import data. Backup key or account token does not match.";
inline const char* const kBadPayload = "Invalid secure backup payload.";
inline const char* const kChanged = "Backup file changed while it was being restored. Nothing was changed; try again.";
// Exports write under this prefix, then rename into place.
inline constexpr std::string_view kExportTempPrefix = ".korvane-export-";
inline const char* const kNotRegular = "Backup file is not a regular file.";
// The extra member of a payload that carries, once each, the pictures that rows name by address and
// that no picture column of the file carries (builds that do not know it skip it).
inline constexpr std::string_view kPicturesMember = "pictures";

// Ids of imported rows stay within the integers that the page reads exactly (2^53 - 1), so that
// later inserts always find a next id.
inline constexpr std::int64_t kMaxImportedId = 9007199254740991LL;
// Amounts, prices and quantities beyond this are no shop's data.
inline constexpr double kMaxImportedMagnitude = 1e15;

inline bool is_json_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

}  // namespace korvane::backup_detail
