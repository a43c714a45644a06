#pragma once
// The database file: tables, column migration, indexes and seed rows.
#include <string>
#include <string_view>
#include <vector>

#include "backend/database/sqlite.hpp"

namespace korvane::db {

inline constexpr const char* kDatabaseFileName = "korvane_pos.db";
inline constexpr int kSchemaVersion = 12;

// One table of the schema: its CREATE TABLE declaration and its ensured columns, in order.
struct EnsuredColumn {
  std::string name;
  std::string definition;
};
struct TableSpec {
  std::string name;
  std::string declaration;
  std::vector<EnsuredColumn> ensured;
};

// Every table of the schema, in creation order.
const std::vector<TableSpec>& schema_tables();

// Adds a column when the table lacks it. A time-stamp default that SQLite refuses on a table that
// already holds rows is added with a constant default and then filled with the current time.
void ensure_column(Connection& conn, std::string_view table, std::string_view column, std::string_view definition);
std::vector<std::string> read_column_names(Connection& conn, std::string_view table);

void create_core_tables(Connection& conn);
void create_catalog_tables(Connection& conn);
void create_payment_qr_settings_table(Connection& conn);
void create_receipt_settings_table(Connection& conn);
void create_kiosk_security_logs_table(Connection& conn);
void create_kiosk_session_receipts_table(Connection& conn);
void create_kiosk_orders_table(Connection& conn);
void create_notifications_cache_table(Connection& conn);
void create_service_terminal_tables(Connection& conn);
void create_pictures_table(Connection& conn);
void create_indexes(Connection& conn);
void seed_payment_methods(Connection& conn);
void seed_catalog_categories(Connection& conn);
void seed_payment_qr_settings(Connection& conn);
void seed_receipt_settings(Connection& conn);

// Opens or creates the database file at `path` and brings the whole schema into being.
// Throws DbError on the first failure.
Connection open_database_file(const std::string& path);

// Copies what the write-ahead log holds into the file and empties the log (after a large write, and
// at exit). Does not wait: false when a reader or writer of another connection keeps the log busy.
bool truncate_wal(Connection& conn);

// A second, read-only connection to a database in WAL mode, for reads that must not wait for a write
// in progress. A closed connection when the file is not in WAL mode or cannot be opened so.
Connection open_reading_connection(const std::string& path);

}  // namespace korvane::db
