#include "backend/services/backup_service.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <set>

#include "backend/repositories/backup.hpp"
#include "backend/repositories/pictures.hpp"
#include "lib/text.hpp"

// The scrambler's fixed values come from the build settings (see the top-level CMakeLists.txt).
#if !defined(KORVANE_BACKUP_SCRAMBLE_SEED) || !defined(KORVANE_BACKUP_KEY_MULTIPLIER) ||       \
    !defined(KORVANE_BACKUP_KEY_ROTATION) || !defined(KORVANE_BACKUP_STREAM_MULTIPLIER) ||    \
    !defined(KORVANE_BACKUP_STREAM_ROTATION) || !defined(KORVANE_BACKUP_STREAM_WINDOW) ||     \
    !defined(KORVANE_BACKUP_HINT_START) || !defined(KORVANE_BACKUP_HINT_MULTIPLIER) ||        \
    !defined(KORVANE_BACKUP_HINT_CONSTANT) || !defined(KORVANE_BACKUP_HINT_ROTATION)
#error "the backup scrambler settings are missing"
#endif

namespace korvane {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kScrambleSeed = KORVANE_BACKUP_SCRAMBLE_SEED;
constexpr std::uint64_t kKeyMultiplier = KORVANE_BACKUP_KEY_MULTIPLIER;
constexpr int kKeyRotation = KORVANE_BACKUP_KEY_ROTATION;
constexpr std::uint64_t kStreamMultiplier = KORVANE_BACKUP_STREAM_MULTIPLIER;
constexpr int kStreamRotation = KORVANE_BACKUP_STREAM_ROTATION;
constexpr int kStreamWindow = KORVANE_BACKUP_STREAM_WINDOW;
constexpr std::uint64_t kHintStart = KORVANE_BACKUP_HINT_START;
constexpr std::uint64_t kHintMultiplier = KORVANE_BACKUP_HINT_MULTIPLIER;
constexpr std::uint64_t kHintConstant = KORVANE_BACKUP_HINT_CONSTANT;
constexpr int kHintRotation = KORVANE_BACKUP_HINT_ROTATION;
static_assert(kKeyMultiplier % 2 == 1 && kStreamMultiplier % 2 == 1 && kHintMultiplier % 2 == 1);
static_assert(kKeyRotation >= 1 && kKeyRotation <= 63 && kStreamRotation >= 1 && kStreamRotation <= 63 &&
              kHintRotation >= 1 && kHintRotation <= 63);
static_assert(kStreamWindow >= 0 && kStreamWindow <= 56);

constexpr std::uint64_t rotate_left(std::uint64_t v, int bits) { return (v << bits) | (v >> (64 - bits)); }

constexpr int kMaxNesting = 128;

const char* const kKeyMismatch = "Invalid import data. Backup key or account token does not match.";
// Exports write under this prefix, then rename into place.
constexpr std::string_view kExportTempPrefix = ".korvane-export-";
const char* const kNotRegular = "Backup file is not a regular file.";
const char* const kTooLarge = "Backup file is larger than 64 MiB.";
static_assert(kMaxBackupFileBytes == 64ULL * 1024 * 1024, "the refusal text names the limit");

// Ids of imported rows stay within the integers that the page reads exactly (2^53 - 1), so that
// later inserts always find a next id.
constexpr std::int64_t kMaxImportedId = 9007199254740991LL;
// Amounts, prices and quantities beyond this are no shop's data.
constexpr double kMaxImportedMagnitude = 1e15;

// ---- positions and reading errors ----

// " at line L column C" of the byte at `offset` (0-based, clamped to the text).
std::string position_text(std::string_view text, std::size_t offset) {
  if (offset > text.size()) offset = text.size();
  std::size_t line = 1;
  std::size_t column = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  if (offset < text.size() && text[offset] != '\n') ++column;
  return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// The position of the end of the JSON value: its last character that is not white space.
std::size_t end_of_value(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\n' || text[end - 1] == '\r' || text[end - 1] == '\t'))
    --end;
  return end == 0 ? 0 : end - 1;
}

// Refuses text nested deeper than kMaxNesting before it is parsed.
void check_nesting(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxNesting) throw DecodeError("recursion limit exceeded" + position_text(text, i));
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
}

// A clear description of a syntax error from the parser's message.
std::string syntax_error_text(const json::parse_error& e, std::string_view text) {
  const std::string what = e.what();
  std::string reason;
  if (what.find("unexpected end of input") != std::string::npos) {
    reason = "EOF while parsing a value";
  } else if (what.find("expected end of input") != std::string::npos) {
    reason = "trailing characters";
  } else {
    // The parser's own description follows "column N: ".
    const auto colon = what.find(": ");
    reason = colon == std::string::npos ? what : what.substr(colon + 2);
  }
  const std::size_t offset = e.byte > 0 ? e.byte - 1 : 0;
  return reason + position_text(text, offset);
}

struct ParsedBackup {
  json value;
  std::set<std::string> repeated_fields;  // top-level keys given more than once
  std::string_view text;
};

ParsedBackup parse_backup(std::string_view text) {
  check_nesting(text);
  ParsedBackup out;
  out.text = text;
  // Parsed without a callback (nlohmann's callback parser is quadratic in the length of an array of
  // objects: a table of 300,000 rows took minutes); repeated top-level keys are found in one scan.
  try {
    out.value = json::parse(text.begin(), text.end());
  } catch (const json::parse_error& e) {
    throw DecodeError(syntax_error_text(e, text));
  } catch (const json::exception& e) {
    throw DecodeError(std::string(e.what()) + position_text(text, end_of_value(text)));
  }
  for (auto& k : repeated_keys(text, true)) out.repeated_fields.insert(std::move(k));
  return out;
}

[[noreturn]] void fail_record(const ParsedBackup& p, const std::string& reason) {
  throw DecodeError(reason + position_text(p.text, end_of_value(p.text)));
}

// The fields of a record read from its object form (by key) or its array form (in field order).
std::vector<const json*> record_fields(const ParsedBackup& p, const std::string& name,
                                       const std::vector<const char*>& keys) {
  const json& v = p.value;
  std::vector<const json*> out;
  if (v.is_object()) {
    for (const char* k : keys) {
      if (p.repeated_fields.count(k)) fail_record(p, std::string("duplicate field `") + k + "`");
    }
    for (const char* k : keys) {
      auto it = v.find(k);
      if (it == v.end()) fail_record(p, std::string("missing field `") + k + "`");
      out.push_back(&*it);
    }
    return out;
  }
  if (v.is_array()) {
    if (v.size() < keys.size()) {
      fail_record(p, "invalid length " + std::to_string(v.size()) + ", expected struct " + name + " with " +
                         std::to_string(keys.size()) + " elements");
    }
    if (v.size() > keys.size()) {
      fail_record(p, "invalid length " + std::to_string(v.size()) + ", expected fewer elements in array");
    }
    for (const auto& e : v) out.push_back(&e);
    return out;
  }
  fail_record(p, "invalid type: " + describe_value(v) + ", expected struct " + name);
}

std::string invalid_type(const json& v, const std::string& expected) {
  return "invalid type: " + describe_value(v) + ", expected " + expected;
}

std::uint64_t read_unsigned(const ParsedBackup& p, const json& v, std::uint64_t max, const char* expected) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > max) fail_record(p, "invalid value: " + describe_value(v) + ", expected " + expected);
    return u;
  }
  if (v.is_number_integer()) fail_record(p, "invalid value: " + describe_value(v) + ", expected " + expected);
  fail_record(p, invalid_type(v, expected));
}

std::string read_text(const ParsedBackup& p, const json& v) {
  if (!v.is_string()) fail_record(p, invalid_type(v, "a string"));
  return v.get<std::string>();
}

// The `tables` map of a payload: table name -> array of row objects.
json read_payload_tables(const ParsedBackup& p) {
  auto f = record_fields(p, "BackupPayload", {"schema_version", "exported_at_unix_ms", "tables"});
  try {
    read_i64(*f[0]);
  } catch (const DecodeError& e) {
    fail_record(p, e.what());
  }
  read_unsigned(p, *f[1], std::numeric_limits<std::uint64_t>::max(), "u128");
  const json& tables = *f[2];
  if (!tables.is_object()) fail_record(p, invalid_type(tables, "a map"));
  for (const auto& [name, rows] : tables.items()) {
    if (!rows.is_array()) fail_record(p, invalid_type(rows, "a sequence"));
    for (const auto& row : rows) {
      if (!row.is_object()) fail_record(p, invalid_type(row, "a map"));
    }
  }
  return tables;
}

struct SecureEnvelope {
  std::string mode;
  std::string account_key_hint;
  std::string payload_hex;
};

SecureEnvelope read_envelope(const ParsedBackup& p) {
  auto f = record_fields(p, "SecureBackupEnvelope", {"version", "mode", "account_key_hint", "payload_hex"});
  read_unsigned(p, *f[0], 255, "u8");
  return SecureEnvelope{read_text(p, *f[1]), read_text(p, *f[2]), read_text(p, *f[3])};
}

// ---- files ----

// The whole of a regular file of at most kMaxBackupFileBytes. Anything else (a FIFO, a device, a
// socket) is refused without reading, so nothing can make the import wait or read without end.
std::string read_backup_text(const std::string& path) {
  auto fail_errno = [&](int err) { fail_file_system(std::error_code(err, std::system_category()), path); };
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw CommandError("Backup file not found.");
  if (S_ISDIR(st.st_mode)) fail_errno(EISDIR);
  if (!S_ISREG(st.st_mode)) throw CommandError(kNotRegular);
  // Opened without blocking, and checked again on the open file: the path may have been swapped.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) fail_errno(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  if (::fstat(fd, &st) != 0) fail_errno(errno);
  if (S_ISDIR(st.st_mode)) fail_errno(EISDIR);
  if (!S_ISREG(st.st_mode)) throw CommandError(kNotRegular);
  if (static_cast<std::uint64_t>(st.st_size) > kMaxBackupFileBytes) throw CommandError(kTooLarge);
  std::string out;
  out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail_errno(errno);
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    if (out.size() > kMaxBackupFileBytes) throw CommandError(kTooLarge);  // the file grew while read
  }
  return out;
}

// Writes the content to a new file readable by its owner only and renames it to `target` unless a
// file of that name exists. Answers false (and leaves nothing behind) when the name is taken.
bool write_new_file(const fs::path& dir, const fs::path& target, const std::string& content) {
  std::string tmp = (dir / (std::string(kExportTempPrefix) + "XXXXXX")).string();
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) fail_file_system(std::error_code(errno, std::system_category()), dir);
  auto fail = [&](int err) {
    ::close(fd);
    ::unlink(tmp.c_str());
    fail_file_system(std::error_code(err, std::system_category()), target);
  };
  if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) fail(errno);
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) fail(errno);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    fail_file_system(std::error_code(err, std::system_category()), target);
  }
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

}  // namespace

namespace {

// A backup carries pictures as the data URLs they came in, as it always has: the addresses of the
// picture lists, the screensaver and the receipt logo are replaced by their pictures.
void expand_stored_pictures(db::Connection& conn, ojson& tables) {
  for (const auto& [table, column, holder] : kPictureColumns) {
    auto rows = tables.find(table);
    if (rows == tables.end()) continue;
    for (auto& row : *rows) {
      auto value = row.find(column);
      if (value == row.end() || !value->is_string()) continue;
      auto expanded = expand_pictures_of(conn, holder, value->get<std::string>());
      if (expanded) *value = std::move(*expanded);
    }
  }
}

}  // namespace

ojson backup_import_result_to_json(const BackupImportResult& r) {
  ojson out = ojson::object();
  out["file_path"] = r.file_path;
  out["imported_tables"] = r.imported_tables;
  out["imported_rows"] = r.imported_rows;
  return out;
}

std::string scramble_backup_bytes(std::string_view data, std::string_view key) {
  std::string out(data);
  if (key.empty()) return out;
  std::uint64_t state = kScrambleSeed;
  for (unsigned char k : key) state = rotate_left(state ^ k, kKeyRotation) * kKeyMultiplier;
  const std::size_t n = key.size();
  for (std::size_t i = 0; i < out.size(); ++i) {
    state ^= static_cast<std::uint64_t>(i) + static_cast<unsigned char>(key[i % n]);
    state = rotate_left(state, kStreamRotation) * kStreamMultiplier;
    out[i] = static_cast<char>(static_cast<unsigned char>(out[i]) ^ ((state >> kStreamWindow) & 0xff));
  }
  return out;
}

std::string backup_key_hint(std::string_view key) {
  std::uint64_t state = kHintStart;
  for (unsigned char b : key) {
    state ^= b;
    state *= kHintMultiplier;
    state ^= kHintConstant;
    state = rotate_left(state, kHintRotation);
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(state));
  return buf;
}

std::string hex_encode_bytes(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 0x0f];
  }
  return out;
}

std::optional<std::string> hex_decode_bytes(std::string_view input) { return text::hex_decode(text::trim(input)); }

std::string backup_payload_text(std::int64_t schema_version, std::uint64_t exported_at_unix_ms, const ojson& tables) {
  ojson payload = ojson::object();
  payload["schema_version"] = schema_version;
  payload["exported_at_unix_ms"] = exported_at_unix_ms;
  // Table names in ascending byte order, whatever order they were added in.
  std::map<std::string, const ojson*> sorted;
  for (auto it = tables.begin(); it != tables.end(); ++it) sorted[it.key()] = &it.value();
  ojson out_tables = ojson::object();
  for (const auto& [name, rows] : sorted) out_tables[name] = *rows;
  payload["tables"] = std::move(out_tables);
  return payload.dump(2, ' ', false, ojson::error_handler_t::replace);
}

json parse_backup_json(std::string_view text) { return parse_backup(text).value; }

BackupFileInfo export_backup(db::Connection& conn, const fs::path& data_dir, bool secure) {
  const fs::path dir = ensure_backup_folder(data_dir);
  remove_export_leftovers(dir);
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  if (since_epoch.count() < 0) throw CommandError("second time provided was later than self");
  std::uint64_t exported_at =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
  const std::int64_t schema_version = backup::read_schema_version(conn);

  ojson tables = ojson::object();
  for (const auto& table : backup::backup_tables()) {
    std::vector<std::string> columns = backup::table_columns(conn, table);
    if (table == "store_settings") {
      const auto& keep = backup::exported_store_columns();
      std::erase_if(columns, [&](const std::string& c) { return std::find(keep.begin(), keep.end(), c) == keep.end(); });
    }
    tables[table] = backup::read_table_rows(conn, table, columns);
  }
  expand_stored_pictures(conn, tables);

  std::string key;
  if (secure) {
    key = backup::read_account_token(conn);
    if (key.empty()) throw CommandError("Secure backup requires a linked business account.");
  }
  auto content_for = [&](std::uint64_t at) {
    const std::string plain = backup_payload_text(schema_version, at, tables);
    if (!secure) return plain;
    ojson envelope = ojson::object();
    envelope["version"] = 1;
    envelope["mode"] = "secure";
    envelope["account_key_hint"] = backup_key_hint(key);
    envelope["payload_hex"] = hex_encode_bytes(scramble_backup_bytes(plain, key));
    return envelope.dump(2);
  };
  auto name_for = [&](std::uint64_t at) {
    return secure ? "korvane-secure-backup-" + std::to_string(at) + ".kvx"
                  : "korvane-backup-" + std::to_string(at) + ".json";
  };
  // Never replace an existing backup: a taken name moves the export on by one millisecond, so the
  // name and the content still carry the same time.
  for (;; ++exported_at) {
    const fs::path target = dir / name_for(exported_at);
    if (name_taken(target)) continue;
    if (write_new_file(dir, target, content_for(exported_at))) return backup_file_info(target);
  }
}

BackupFile read_backup_file(const std::string& path) {
  const std::string text = read_backup_text(path);
  if (!text::is_valid_utf8(text)) throw CommandError("stream did not contain valid UTF-8 (path: " +
                                                     text::to_valid_utf8(path) + ")");
  BackupFile file;
  file.path = path;
  try {
    const ParsedBackup parsed = parse_backup(text);
    std::optional<SecureEnvelope> envelope;
    try {
      envelope = read_envelope(parsed);
    } catch (const DecodeError&) {
      file.value = read_payload_tables(parsed);
    }
    if (envelope) {
      if (text::to_lower_ascii(envelope->mode) != "secure") throw CommandError("Unsupported secure backup format.");
      file.secure = true;
      file.value = json{{"account_key_hint", envelope->account_key_hint}, {"payload_hex", envelope->payload_hex}};
    }
  } catch (const DecodeError& e) {
    throw CommandError(e.what());
  }
  return file;
}

ImportSchema read_import_schema(db::Connection& conn, bool secure) {
  ImportSchema schema;
  if (secure) schema.token = backup::read_account_token(conn);
  for (const auto& table : backup::backup_tables()) schema.columns[table] = backup::table_column_info(conn, table);
  return schema;
}

namespace {

std::string found_text(const json& v) {
  if (v.is_string() && v.get_ref<const std::string&>().size() > 40)
    return "a string of " + std::to_string(v.get_ref<const std::string&>().size()) + " bytes";
  return describe_value(v);
}

// What is wrong with a value for its column, or "" when it fits: the column's declared type (an
// integer, a number, or a text, which may also be given as an array or object) and its range. A
// column without one of these types takes any value. Null passes here: a NOT NULL column refuses it
// with the database's own message when the row is written, and the whole import is rolled back.
std::string value_problem(const backup::ColumnInfo& column, const json& v) {
  if (v.is_null()) return "";
  const std::string& type = column.type;
  if (type.find("INT") != std::string::npos) {
    if (v.is_boolean()) return "";
    if (!v.is_number_integer()) return "expected an integer, found " + found_text(v);
    std::int64_t low = std::numeric_limits<std::int32_t>::min();
    std::int64_t high = std::numeric_limits<std::int32_t>::max();
    if (column.primary_key) {
      low = 1;
      high = kMaxImportedId;
    } else if (column.name.ends_with("_id")) {
      low = 0;
      high = kMaxImportedId;
    }
    // Non-negative integers are read as unsigned and may lie beyond the signed range.
    const bool in_range =
        v.is_number_unsigned()
            ? v.get<std::uint64_t>() <= static_cast<std::uint64_t>(high) && v.get<std::int64_t>() >= low
            : v.get<std::int64_t>() >= low && v.get<std::int64_t>() <= high;
    if (!in_range) return v.dump() + " is out of range (" + std::to_string(low) + " to " + std::to_string(high) + ")";
    return "";
  }
  if (type.find("REAL") != std::string::npos || type.find("FLOA") != std::string::npos ||
      type.find("DOUB") != std::string::npos) {
    if (!v.is_number()) return "expected a number, found " + found_text(v);
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > kMaxImportedMagnitude) return found_text(v) + " is out of range";
    return "";
  }
  if (type.find("TEXT") != std::string::npos || type.find("CHAR") != std::string::npos ||
      type.find("CLOB") != std::string::npos) {
    if (v.is_string() || v.is_object() || v.is_array()) return "";
    return "expected a text, found " + found_text(v);
  }
  return "";
}

}  // namespace

PreparedImport prepare_backup_import(BackupFile file, const ImportSchema& schema) {
  PreparedImport out;
  out.result.file_path = file.path;
  if (file.secure) {
    const std::string& key = schema.token;
    if (key.empty() || backup_key_hint(key) != file.value["account_key_hint"].get_ref<const std::string&>())
      throw CommandError(kKeyMismatch);
    const auto bytes = hex_decode_bytes(file.value["payload_hex"].get_ref<const std::string&>());
    if (!bytes) throw CommandError("Invalid secure backup payload.");
    file.value = json();
    const std::string plain = scramble_backup_bytes(*bytes, key);
    if (!text::is_valid_utf8(plain)) throw CommandError(kKeyMismatch);
    try {
      out.tables = read_payload_tables(parse_backup(plain));
    } catch (const DecodeError&) {
      throw CommandError(kKeyMismatch);
    }
  } else {
    out.tables = std::move(file.value);
  }

  // Only the backup tables are restored, in their fixed order; other names of the file are ignored.
  for (const auto& table : backup::backup_tables()) {
    auto it = out.tables.find(table);
    if (it == out.tables.end()) continue;
    out.result.imported_tables += 1;
    out.result.imported_rows += it->size();
    PreparedImport::Table plan;
    plan.name = table;
    const bool is_store = table == "store_settings";
    const auto found = schema.columns.find(table);
    const std::vector<backup::ColumnInfo> none;
    const auto& local = found == schema.columns.end() ? none : found->second;
    std::map<std::vector<std::string>, std::size_t> sets;
    std::size_t row_number = 0;
    for (const auto& row : *it) {
      ++row_number;
      // The row's keys that are columns of the local table, in ascending byte order; names come from
      // the local table, never from the file.
      std::vector<const backup::ColumnInfo*> chosen;
      for (const auto& c : local) {
        if (!row.contains(c.name)) continue;
        if (is_store && !backup::is_importable_store_column(c.name)) continue;
        chosen.push_back(&c);
      }
      std::sort(chosen.begin(), chosen.end(), [](auto* a, auto* b) { return a->name < b->name; });
      if (chosen.empty()) continue;
      if (!is_store && chosen.size() == 1 && chosen[0]->name == "id") continue;
      std::vector<std::string> names;
      for (const auto* c : chosen) {
        const std::string problem = value_problem(*c, row.at(c->name));
        if (!problem.empty()) {
          throw CommandError("Invalid import data. Table `" + table + "`, row " + std::to_string(row_number) +
                             ", column `" + c->name + "`: " + problem + ".");
        }
        names.push_back(c->name);
      }
      auto [set, added] = sets.try_emplace(names, plan.column_sets.size());
      if (added) plan.column_sets.push_back(std::move(names));
      plan.rows.emplace_back(set->second, &row);
    }
    out.order.push_back(std::move(plan));
  }
  return out;
}

BackupImportResult apply_backup_import(db::Connection& conn, const PreparedImport& prepared) {
  db::Transaction tx(conn);
  for (auto it = prepared.order.rbegin(); it != prepared.order.rend(); ++it) {
    if (it->name != "store_settings") backup::clear_table(conn, it->name);
  }
  for (const auto& table : prepared.order) {
    const bool is_store = table.name == "store_settings";
    std::optional<std::int64_t> store_id;
    if (is_store) {
      store_id = backup::store_row_id(conn);
      if (!store_id) continue;  // no store record: nothing to update, none is created
    }
    // One statement per distinct column list, prepared on first use.
    std::vector<std::optional<db::Statement>> statements(table.column_sets.size());
    std::vector<const json*> values;
    for (const auto& [set, row] : table.rows) {
      const auto& columns = table.column_sets[set];
      auto& stmt = statements[set];
      if (!stmt) {
        stmt.emplace(conn, is_store ? backup::update_store_row_sql(columns) : backup::insert_row_sql(table.name, columns));
      } else {
        stmt->reset();
      }
      values.clear();
      for (const auto& c : columns) values.push_back(&row->at(c));
      backup::bind_row_values(*stmt, values);
      if (is_store) stmt->bind(static_cast<int>(columns.size()) + 1, *store_id);
      stmt->run();
    }
  }
  const bool sales_restored = std::any_of(prepared.order.begin(), prepared.order.end(),
                                          [](const PreparedImport::Table& t) { return t.name == "sales_transactions"; });
  if (sales_restored) backup::release_requests_of_replaced_sales(conn);
  // The pictures of the file move to the picture table, as those of an older database do at open.
  move_stored_pictures(conn);
  tx.commit();
  return prepared.result;
}

BackupImportResult import_backup(db::Connection& conn, const std::string& path) {
  BackupFile file = read_backup_file(path);
  const ImportSchema schema = read_import_schema(conn, file.secure);
  return apply_backup_import(conn, prepare_backup_import(std::move(file), schema));
}

}  // namespace korvane
