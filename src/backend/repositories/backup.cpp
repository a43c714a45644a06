/*
 * Moves table rows between SQLite and JSON for a backup. for_each_row turns rows into JSON
 * objects, and RowWriter binds JSON values back through prepared statements that it keeps for
 * reuse. Around these stand the helpers for a consistent read, for emptying a table without losing
 * its id counter, and for detaching requests whose sale has been replaced. Table and column names
 * go into the SQL as quoted identifiers, while values are bound as parameters.
 */
#include "backend/repositories/backup.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <sqlite3.h>

#include "backend/database/schema.hpp"
#include "lib/text.hpp"

namespace korvane::backup {

const std::vector<std::string>& backup_tables() {
  static const std::vector<std::string> tables = {
      "store_settings",         "inventory_items",          "inventory_stock_movements", "catalog_categories",
      "catalog_modifiers",      "catalog_modifier_options", "catalog_item_modifiers",    "catalog_discounts",
      "catalog_charges",        "suppliers",                "purchase_orders",           "purchase_order_lines",
      "payment_methods",        "payment_qr_settings",      "receipt_settings",          "kiosk_security_logs",
      "kiosk_session_receipts", "sales_transactions",       "sales_transaction_lines"};
  return tables;
}

// The store's system_token, which read_account_token reads, is not in this list.
const std::vector<std::string>& exported_store_columns() {
  static const std::vector<std::string> columns = {
      "id",   "store_name", "owner_name",    "address",       "barangay",
      "city", "province",   "zip_code",      "country",       "kiosk_enabled",
      "kiosk_show_on_login", "kiosk_display_config_json", "kiosk_screensaver_config_json"};
  return columns;
}

bool is_importable_store_column(std::string_view column) {
  const auto& c = exported_store_columns();
  // The id is exported but not importable: update_store uses it to pick the row and does not set
  // it.
  return column != "id" && std::find(c.begin(), c.end(), column) != c.end();
}

std::string quote_identifier(std::string_view name) {
  std::string out = "\"";
  for (char ch : name) {
    // A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier
    // early.
    if (ch == '"') out += '"';
    out += ch;
  }
  out += '"';
  return out;
}

std::vector<std::string> table_columns(db::Connection& conn, std::string_view table) {
  return db::read_column_names(conn, quote_identifier(table));
}

namespace {
// Changes ASCII letters only, whatever the locale, and leaves other bytes as they are.
std::string upper_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}
}  // namespace

std::vector<ColumnInfo> table_column_info(db::Connection& conn, std::string_view table) {
  auto stmt = conn.prepare("PRAGMA table_info(" + quote_identifier(table) + ")");
  std::vector<ColumnInfo> out;
  while (stmt.step()) {
    ColumnInfo c;
    c.name = stmt.get_text(1);
    c.type = stmt.is_null(2) ? std::string() : upper_ascii(stmt.get_text(2));
    c.not_null = stmt.get_int(3) != 0;
    c.primary_key = stmt.get_int(5) != 0;
    out.push_back(std::move(c));
  }
  return out;
}

namespace {

std::string hex_of_blob(const void* data, int size) {
  static const char* digits = "0123456789abcdef";
  const auto* p = static_cast<const unsigned char*>(data);
  std::string out;
  out.reserve(static_cast<std::size_t>(size) * 2);
  for (int i = 0; i < size; ++i) {
    // High half first: the byte 0xAF becomes "af".
    out += digits[p[i] >> 4];
    out += digits[p[i] & 0x0f];
  }
  return out;
}

ojson column_value(db::Statement& stmt, int i) {
  sqlite3_stmt* h = stmt.handle();
  switch (sqlite3_column_type(h, i)) {
    case SQLITE_INTEGER: return ojson(static_cast<std::int64_t>(sqlite3_column_int64(h, i)));
    case SQLITE_FLOAT: {
      const double v = sqlite3_column_double(h, i);
      // JSON has no infinity or NaN, so such a value is written as null.
      return std::isfinite(v) ? ojson(v) : ojson(nullptr);
    }
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(h, i));
      // The byte count, not a terminator, sets the length, so text with an embedded zero byte is
      // not cut short. The text must be valid UTF-8 or the JSON library would refuse to serialize
      // it.
      return ojson(text::to_valid_utf8(std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(h, i)))));
    }
    case SQLITE_BLOB: return ojson(hex_of_blob(sqlite3_column_blob(h, i), sqlite3_column_bytes(h, i)));
    default: return ojson(nullptr);
  }
}

std::string joined_columns(const std::vector<std::string>& columns) {
  std::string out;
  for (const auto& c : columns) {
    if (!out.empty()) out += ", ";
    out += quote_identifier(c);
  }
  return out;
}

// The index is SQLite's, counted from 1.
void bind_json(db::Statement& stmt, int index, const json& v) {
  switch (v.type()) {
    case json::value_t::null: stmt.bind(index, db::Null{}); break;
    case json::value_t::boolean: stmt.bind(index, v.get<bool>()); break;
    case json::value_t::number_integer: stmt.bind(index, v.get<std::int64_t>()); break;
    case json::value_t::number_unsigned: {
      const auto u = v.get<std::uint64_t>();
      // SQLite integers are signed 64-bit. 9223372036854775807 still binds as an integer; one more
      // binds as a double and may lose its low digits.
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        stmt.bind(index, static_cast<std::int64_t>(u));
      } else {
        stmt.bind(index, static_cast<double>(u));
      }
      break;
    }
    case json::value_t::number_float: stmt.bind(index, v.get<double>()); break;
    case json::value_t::string: stmt.bind(index, v.get_ref<const std::string&>()); break;
    default: stmt.bind(index, v.dump()); break;  // arrays and objects: compact text, keys sorted
  }
}

}  // namespace

void for_each_row(db::Connection& conn, std::string_view table, const std::vector<std::string>& columns,
                  const std::function<void(ojson&)>& f) {
  // Without columns the SELECT would not be valid SQL.
  if (columns.empty()) return;
  std::vector<std::size_t> order(columns.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts positions, not names, because the SELECT keeps the caller's order. For the columns id,
  // address the order is 1, 0: address is written first but still read from result column 1.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return columns[a] < columns[b]; });
  // Ordering by rowid makes the output repeatable, and requires a table that has a rowid.
  auto stmt = conn.prepare("SELECT " + joined_columns(columns) + " FROM " + quote_identifier(table) +
                           " ORDER BY rowid");
  ojson row = ojson::object();
  while (stmt.step()) {
    // A fresh object for each row, so f may change or move from the one it is given.
    row = ojson::object();
    for (std::size_t i : order) row[columns[i]] = column_value(stmt, static_cast<int>(i));
    f(row);
  }
}

std::uint64_t count_rows(db::Connection& conn, std::string_view table) {
  auto stmt = conn.prepare("SELECT COUNT(*) FROM " + quote_identifier(table));
  return stmt.step() ? static_cast<std::uint64_t>(stmt.get_int(0)) : 0;
}

ReadSnapshot::ReadSnapshot(db::Connection& conn) : conn_(conn) {
  // Inside a transaction of the caller, that one already holds the view steady, and it must not be
  // ended here.
  if (conn_.in_transaction()) return;
  // A plain BEGIN takes no lock yet: the view is fixed by the first read after it.
  conn_.execute("BEGIN");
  began_ = true;
}

ReadSnapshot::~ReadSnapshot() {
  if (!began_) return;
  try {
    // Rolls back rather than commits, so a write made on this connection meanwhile would be lost.
    conn_.execute("ROLLBACK");
  } catch (const db::DbError&) {
  }
}

std::int64_t read_schema_version(db::Connection& conn) {
  try {
    auto stmt = conn.prepare("PRAGMA user_version");
    if (!stmt.step()) return 0;
    return stmt.get_int(0);
  } catch (const db::DbError&) {
    // Zero is also SQLite's value for a database whose version was never set, so callers cannot
    // tell the two apart.
    return 0;
  }
}

std::string read_account_token(db::Connection& conn) {
  auto stmt = conn.prepare("SELECT COALESCE(system_token, '') FROM store_settings LIMIT 1");
  // A missing store row is an error, while a row without a token gives an empty string.
  if (!stmt.step()) throw db::DbError(db::kNoRows);
  return text::trim(stmt.get_text(0));
}

namespace {

// Must be asked before sqlite_sequence is touched, since SQLite creates that table only once some
// table uses AUTOINCREMENT.
bool has_autoincrement(db::Connection& conn, std::string_view table) {
  auto stmt = conn.prepare("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1");
  stmt.bind(1, table);
  if (!stmt.step() || stmt.is_null(0)) return false;
  return upper_ascii(stmt.get_text(0)).find("AUTOINCREMENT") != std::string::npos;
}

// Raises the table's AUTOINCREMENT counter to its highest id when the counter lags (or is missing).
void keep_id_counter(db::Connection& conn, std::string_view table) {
  if (!has_autoincrement(conn, table)) return;
  auto high = conn.prepare("SELECT MAX(rowid) FROM " + quote_identifier(table));
  // MAX over an empty table is null, and there is then no id to protect.
  if (!high.step() || high.is_null(0)) return;
  const std::int64_t max_id = high.get_int(0);
  // Adds the counter only if it is missing; the UPDATE after it raises one that lags. With highest
  // id 120, a counter of 100 becomes 120 and one of 150 stays.
  conn.prepare("INSERT INTO sqlite_sequence (name, seq) SELECT ?1, ?2 "
               "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = ?1)")
      .bind(1, table)
      .bind(2, max_id)
      .run();
  conn.prepare("UPDATE sqlite_sequence SET seq = ?2 WHERE name = ?1 AND seq < ?2").bind(1, table).bind(2, max_id).run();
}

}  // namespace

void clear_table(db::Connection& conn, std::string_view table) {
  // Must come before the DELETE, which would leave no highest id to read. The counter outlives the
  // rows, so new rows do not get the old ids again.
  keep_id_counter(conn, table);
  conn.execute("DELETE FROM " + quote_identifier(table));
}

// Finds requests whose transaction_id now leads to a different sale. A request for reference A-7
// pointing at sale 12 is released if sale 12 now has reference B-3. If no sale has that id, the
// request is left alone.
std::int64_t release_requests_of_replaced_sales(db::Connection& conn) {
  std::int64_t released = 0;
  // Each table has its own value for no sale: 0 for refunds, NULL for exchanges.
  for (const auto& [table, none] : {std::pair<std::string, std::string>{"refund_requests", "0"},
                                    std::pair<std::string, std::string>{"exchange_requests", "NULL"}}) {
    // No columns means that the table does not exist in this database.
    if (table_columns(conn, table).empty()) continue;
    conn.execute("UPDATE " + table + " SET transaction_id = " + none + " WHERE " + table +
                 ".reference <> '' AND EXISTS (SELECT 1 FROM sales_transactions s WHERE s.id = " + table +
                 ".transaction_id AND s.reference <> " + table + ".reference)");
    // The count belongs to the latest statement on the connection, so it is read before the next
    // one runs.
    released += conn.changes();
  }
  return released;
}

std::optional<std::int64_t> store_row_id(db::Connection& conn) {
  auto stmt = conn.prepare("SELECT id FROM store_settings ORDER BY id LIMIT 1");
  if (!stmt.step()) return std::nullopt;
  return stmt.get_int(0);
}

namespace {

// Needs at least one column, or the SET list is empty. Parameters follow the column order and the
// id comes last: three columns take ?1 to ?3 and the id ?4.
std::string update_store_row_sql(const std::vector<const ColumnInfo*>& columns) {
  std::string sets;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (!sets.empty()) sets += ", ";
    sets += quote_identifier(columns[i]->name) + " = ?" + std::to_string(i + 1);
  }
  return "UPDATE store_settings SET " + sets + " WHERE id = ?" + std::to_string(columns.size() + 1);
}

// Builds an insert that updates the existing row when the id is taken. Columns that are not listed
// keep their values in that row, which a REPLACE would delete and insert anew.
std::string insert_row_sql(std::string_view table, const std::vector<const ColumnInfo*>& columns) {
  std::string names;
  std::string placeholders;
  std::string updates;
  bool has_id = false;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string& name = columns[i]->name;
    if (i > 0) {
      names += ", ";
      placeholders += ", ";
    }
    names += quote_identifier(name);
    placeholders += "?" + std::to_string(i + 1);
    if (name == "id") {
      has_id = true;
      continue;
    }
    if (!updates.empty()) updates += ", ";
    updates += quote_identifier(name) + " = excluded." + quote_identifier(name);
  }
  std::string sql = "INSERT INTO " + quote_identifier(table) + " (" + names + ") VALUES (" + placeholders + ")";
  // With only an id there is nothing to update, so a plain insert remains and a duplicate id
  // fails.
  if (has_id && !updates.empty()) sql += " ON CONFLICT(id) DO UPDATE SET " + updates;
  return sql;
}

// The key of a statement: what it does, the table and the columns.
std::string statement_key(std::string_view what, const std::vector<const ColumnInfo*>& columns) {
  std::string key(what);
  // The order of columns is part of the key, because parameters are bound by position. The line
  // break keeps the names ab, c apart from a, bc.
  for (const auto* c : columns) key += "\n" + c->name;
  return key;
}

}  // namespace

db::Statement& RowWriter::bound(std::string key, const std::function<std::string()>& sql,
                                const std::vector<const json*>& values) {
  auto& stmt = statements_[key];
  // The entry is also null if an earlier prepare threw, so the next call tries again. The SQL text
  // is built only in this branch.
  if (!stmt) {
    stmt = std::make_unique<db::Statement>(conn_, sql());
  } else {
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    stmt->reset();
  }
  for (std::size_t i = 0; i < values.size(); ++i) bind_json(*stmt, static_cast<int>(i) + 1, *values[i]);
  return *stmt;
}

// Both lists must have the same length and order, since each value is bound to the parameter at
// its position.
void RowWriter::insert(std::string_view table, const std::vector<const ColumnInfo*>& columns,
                       const std::vector<const json*>& values) {
  bound(statement_key(table, columns), [&] { return insert_row_sql(table, columns); }, values).run();
}

// The values fill the first parameters, then the id is bound to the one after them, as
// update_store_row_sql numbers them.
void RowWriter::update_store(std::int64_t id, const std::vector<const ColumnInfo*>& columns,
                             const std::vector<const json*>& values) {
  // "UPDATE" names no backup table, so these keys never meet an insert's.
  bound(statement_key("UPDATE", columns), [&] { return update_store_row_sql(columns); }, values)
      .bind(static_cast<int>(columns.size()) + 1, id)
      .run();
}

}  // namespace korvane::backup
