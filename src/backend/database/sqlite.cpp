#include "backend/database/sqlite.hpp"

#include <sqlite3.h>

#include <utility>

namespace korvane::db {

namespace {
std::string message_of(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }
}  // namespace

// ---- Connection ----

Connection Connection::open(const std::string& path, int busy_timeout_ms) {
  Connection conn;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(path.c_str(), &conn.db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = message_of(conn.db_);
    throw DbError(msg, rc);
  }
  sqlite3_extended_result_codes(conn.db_, 1);
  sqlite3_busy_timeout(conn.db_, busy_timeout_ms);
  return conn;
}

Connection::~Connection() {
  if (db_) sqlite3_close_v2(db_);
}

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    if (db_) sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

void Connection::execute(std::string_view sql) {
  std::string text(sql);
  char* err = nullptr;
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string msg = err ? err : message_of(db_);
    sqlite3_free(err);
    throw DbError(msg, rc);
  }
}

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
int Connection::changes() const { return sqlite3_changes(db_); }
bool Connection::in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }
std::string Connection::error_message() const { return message_of(db_); }

// ---- Statement ----

Statement::Statement(Connection& conn, std::string_view sql) : conn_(&conn) {
  int rc = sqlite3_prepare_v2(conn.handle(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  if (rc != SQLITE_OK) throw DbError(conn.error_message(), rc);
}

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept
    : conn_(other.conn_), stmt_(std::exchange(other.stmt_, nullptr)) {}

void Statement::check_bind(int rc) {
  if (rc != SQLITE_OK) throw DbError(conn_->error_message(), rc);
}

Statement& Statement::bind(int index, std::int64_t value) {
  check_bind(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}
Statement& Statement::bind(int index, double value) {
  check_bind(sqlite3_bind_double(stmt_, index, value));
  return *this;
}
Statement& Statement::bind(int index, std::string_view value) {
  check_bind(sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}
Statement& Statement::bind(int index, Null) {
  check_bind(sqlite3_bind_null(stmt_, index));
  return *this;
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  std::string msg = conn_->error_message();
  sqlite3_reset(stmt_);
  throw DbError(msg, rc);
}

void Statement::run() {
  while (step()) {
  }
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }
std::string Statement::column_name(int index) const {
  const char* n = sqlite3_column_name(stmt_, index);
  return n ? n : "";
}
int Statement::raw_type(int index) const { return sqlite3_column_type(stmt_, index); }
bool Statement::is_null(int index) const { return raw_type(index) == SQLITE_NULL; }

std::string Statement::type_name(int index) const {
  switch (raw_type(index)) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    default: return "Null";
  }
}

void Statement::fail_column_type(int index) const {
  throw DbError("Invalid column type " + type_name(index) + " at index: " + std::to_string(index) +
                ", name: " + column_name(index));
}

std::int64_t Statement::get_int(int index) const {
  if (raw_type(index) != SQLITE_INTEGER) fail_column_type(index);
  return sqlite3_column_int64(stmt_, index);
}

double Statement::get_double(int index) const {
  int t = raw_type(index);
  if (t == SQLITE_FLOAT) return sqlite3_column_double(stmt_, index);
  if (t == SQLITE_INTEGER) return static_cast<double>(sqlite3_column_int64(stmt_, index));
  fail_column_type(index);
}

std::string Statement::get_text(int index) const {
  if (raw_type(index) != SQLITE_TEXT) fail_column_type(index);
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  int n = sqlite3_column_bytes(stmt_, index);
  return std::string(p ? p : "", static_cast<size_t>(n));
}

std::optional<std::int64_t> Statement::get_opt_int(int index) const {
  if (is_null(index)) return std::nullopt;
  return get_int(index);
}
std::optional<double> Statement::get_opt_double(int index) const {
  if (is_null(index)) return std::nullopt;
  return get_double(index);
}
std::optional<std::string> Statement::get_opt_text(int index) const {
  if (is_null(index)) return std::nullopt;
  return get_text(index);
}

// ---- Transaction ----

Transaction::Transaction(Connection& conn) : conn_(conn) { conn_.execute("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
  if (open_) rollback_quietly();
}

void Transaction::rollback_quietly() {
  open_ = false;
  if (conn_.in_transaction()) {
    sqlite3_exec(conn_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

void Transaction::commit() {
  try {
    conn_.execute("COMMIT");
    open_ = false;
  } catch (...) {
    rollback_quietly();
    throw;
  }
}

}  // namespace korvane::db
