#include "backend/database/sqlite.hpp"

#include <sqlite3.h>

#include <list>
#include <unordered_map>
#include <utility>

namespace korvane::db {

namespace {
std::string message_of(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }
}  // namespace

// ---- the statement cache ----

// Idle prepared statements by their SQL text, at most one per text and at most kCapacity in all; the
// least recently returned one is finalized first. Also counts this connection's commits.
class StatementCache {
 public:
  static constexpr std::size_t kCapacity = 200;

  ~StatementCache() { clear(); }

  // An idle statement of that text (now in use), or null.
  sqlite3_stmt* take(std::string_view sql) {
    auto it = index_.find(sql);
    if (it == index_.end()) return nullptr;
    sqlite3_stmt* stmt = it->second->stmt;
    lru_.erase(it->second);
    index_.erase(it);
    return stmt;
  }

  // Keeps a statement that is no longer in use, reset and unbound.
  void give_back(std::string sql, sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (index_.count(sql)) {  // a copy prepared while the kept one was in use
      sqlite3_finalize(stmt);
      return;
    }
    if (lru_.size() >= kCapacity) {
      sqlite3_finalize(lru_.back().stmt);
      index_.erase(lru_.back().sql);
      lru_.pop_back();
    }
    lru_.push_front(Entry{std::move(sql), stmt});
    index_.emplace(lru_.front().sql, lru_.begin());
  }

  void clear() {
    for (auto& e : lru_) sqlite3_finalize(e.stmt);
    lru_.clear();
    index_.clear();
  }

  std::uint64_t commits = 0;

 private:
  struct Entry {
    std::string sql;
    sqlite3_stmt* stmt;
  };
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::list<Entry> lru_;
  std::unordered_map<std::string_view, std::list<Entry>::iterator, Hash, std::equal_to<>> index_;
};

namespace {
int count_commit(void* cache) {
  ++static_cast<StatementCache*>(cache)->commits;
  return 0;  // let the commit go ahead
}
}  // namespace

// ---- Connection ----

Connection Connection::open(const std::string& path, int busy_timeout_ms, bool read_only) {
  Connection conn;
  const int flags = (read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                    SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(path.c_str(), &conn.db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = message_of(conn.db_);
    throw DbError(msg, rc);
  }
  sqlite3_extended_result_codes(conn.db_, 1);
  sqlite3_busy_timeout(conn.db_, busy_timeout_ms);
  conn.busy_timeout_ms_ = busy_timeout_ms;
  conn.cache_ = std::make_unique<StatementCache>();
  sqlite3_commit_hook(conn.db_, count_commit, conn.cache_.get());
  return conn;
}

void Connection::close() {
  if (cache_) cache_->clear();
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  cache_.reset();
}

Connection::Connection() = default;
Connection::~Connection() { close(); }

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), cache_(std::move(other.cache_)), busy_timeout_ms_(other.busy_timeout_ms_) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
    cache_ = std::move(other.cache_);
    busy_timeout_ms_ = other.busy_timeout_ms_;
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
std::uint64_t Connection::commit_count() const { return cache_ ? cache_->commits : 0; }

std::int64_t Connection::data_version() {
  auto stmt = prepare("PRAGMA data_version");
  if (!stmt.step()) throw DbError(kNoRows);
  return stmt.get_int(0);
}

void Connection::fail_when_busy(bool fail) { sqlite3_busy_timeout(db_, fail ? 0 : busy_timeout_ms_); }

// ---- Statement ----

Statement::Statement(Connection& conn, std::string_view sql) : conn_(&conn), cache_(conn.cache_.get()) {
  if (cache_) stmt_ = cache_->take(sql);
  if (!stmt_) {
    int rc = sqlite3_prepare_v2(conn.handle(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(stmt_);
      stmt_ = nullptr;
      throw DbError(conn.error_message(), rc);
    }
  }
  sql_.assign(sql);
}

Statement::~Statement() {
  if (!stmt_) return;
  if (cache_) cache_->give_back(std::move(sql_), stmt_);
  else sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept
    : conn_(other.conn_),
      cache_(other.cache_),
      stmt_(std::exchange(other.stmt_, nullptr)),
      sql_(std::move(other.sql_)) {}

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

std::string Statement::get_text(int index) const { return std::string(get_text_view(index)); }

std::string_view Statement::get_text_view(int index) const {
  if (raw_type(index) != SQLITE_TEXT) fail_column_type(index);
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  int n = sqlite3_column_bytes(stmt_, index);
  return p ? std::string_view(p, static_cast<size_t>(n)) : std::string_view();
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

// ---- batched writes ----

std::string values_rows(std::size_t rows, std::size_t columns, std::string_view extra) {
  std::string sql;
  std::size_t p = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    sql += r ? ", (" : "(";
    for (std::size_t c = 0; c < columns; ++c) {
      if (c) sql += ", ";
      sql += '?';
      sql += std::to_string(++p);
    }
    sql += extra;
    sql += ')';
  }
  return sql;
}

// ---- Transaction ----

Transaction::Transaction(Connection& conn) : conn_(conn) { conn_.prepare("BEGIN IMMEDIATE").run(); }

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
    conn_.prepare("COMMIT").run();
    open_ = false;
  } catch (...) {
    rollback_quietly();
    throw;
  }
}

}  // namespace korvane::db
