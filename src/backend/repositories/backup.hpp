#pragma once
// The database side of backups: which tables and store columns a backup carries, reading them out
// as JSON row objects, and writing rows of a backup back.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/database/sqlite.hpp"
#include "lib/json.hpp"

namespace korvane::backup {

// The tables a backup carries, in export (and restore) order.
const std::vector<std::string>& backup_tables();
// The columns of the store record that a backup carries (never the e-mail address, the password,
// the PINs or the business token).
const std::vector<std::string>& exported_store_columns();
// The store columns a backup may write back: the exported ones except `id`.
bool is_importable_store_column(std::string_view column);

// A name written as a double-quoted SQL identifier, inner double quotes doubled.
std::string quote_identifier(std::string_view name);

// The table's columns in declared order (empty for a table that does not exist).
std::vector<std::string> table_columns(db::Connection& conn, std::string_view table);

// One column as the table declares it (SQLite's table_info).
struct ColumnInfo {
  std::string name;
  std::string type;  // the declared type, upper-cased ("INTEGER", "REAL", "TEXT", or "" when none)
  bool not_null = false;
  bool primary_key = false;
};
std::vector<ColumnInfo> table_column_info(db::Connection& conn, std::string_view table);

// Every row of the table one at a time, in rowid order, as a JSON row object with the given columns
// (keys in ascending byte order): NULL as null, INTEGER as an integer, REAL as a number (null when not
// finite), TEXT as a string (ill-formed UTF-8 replaced by U+FFFD), BLOB as lowercase hexadecimal text.
// `f` gets each row object and may change it.
void for_each_row(db::Connection& conn, std::string_view table, const std::vector<std::string>& columns,
                  const std::function<void(ojson&)>& f);
// The number of rows of the table.
std::uint64_t count_rows(db::Connection& conn, std::string_view table);

// A read transaction for its lifetime: every read of the connection inside it sees the database of
// one moment (with WAL, writers of other connections go on meanwhile).
class ReadSnapshot {
 public:
  explicit ReadSnapshot(db::Connection& conn);
  ~ReadSnapshot();
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

 private:
  db::Connection& conn_;
  bool began_ = false;
};

// The database's user version; 0 when it cannot be read.
std::int64_t read_schema_version(db::Connection& conn);

// The store's business token, trimmed ("" when unset). No store row: DbError "Query returned no rows".
std::string read_account_token(db::Connection& conn);

// Empties the table. Its AUTOINCREMENT counter is kept, and first raised to the table's highest id
// when it lags behind: rows kept outside a backup may name any id the table has handed out, so a
// restore never lets a new row take one of them again.
void clear_table(db::Connection& conn, std::string_view table);

// After a restore of the sales: a refund or exchange request whose sale id now names a sale with
// another reference belongs to a sale that is not in the restored data. Such a request keeps its
// row (the money did change hands) but no longer names a sale: transaction id 0 for a refund, none
// for an exchange. Requests with an empty reference cannot be told apart and are kept as they are.
// Answers how many requests were let go of.
std::int64_t release_requests_of_replaced_sales(db::Connection& conn);

// The id of the store row, or none when the table has no row.
std::optional<std::int64_t> store_row_id(db::Connection& conn);

// Writes the rows of a restore, with one prepared statement per table and set of columns. Columns are
// named from the local table (never from the file), values bound by the JSON-to-SQL conversion of a
// backup: arrays and objects as compact text.
class RowWriter {
 public:
  explicit RowWriter(db::Connection& conn) : conn_(conn) {}
  // Inserts one row with the given columns; when `id` is among them, a row with the same id is updated
  // in place.
  void insert(std::string_view table, const std::vector<const ColumnInfo*>& columns,
              const std::vector<const json*>& values);
  // Sets the given columns of the store row `id`.
  void update_store(std::int64_t id, const std::vector<const ColumnInfo*>& columns,
                    const std::vector<const json*>& values);

 private:
  // The statement kept under `key` (reset), or prepared from sql() the first time, with the values
  // bound to ?1.. in order.
  db::Statement& bound(std::string key, const std::function<std::string()>& sql,
                       const std::vector<const json*>& values);
  db::Connection& conn_;
  std::map<std::string, std::unique_ptr<db::Statement>> statements_;
};

}  // namespace korvane::backup
