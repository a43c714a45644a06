#pragma once
// Thin RAII layer over SQLite's C API: a connection, prepared statements with numbered parameters,
// typed column reads with the error texts the commands answer, and a transaction guard.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace korvane::db {

// A failed database operation; what() is the text a command answers (SQLite's own message, or
// "Query returned no rows", or "Invalid column type ...").
class DbError : public std::runtime_error {
 public:
  explicit DbError(const std::string& message, int code = 0) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

inline constexpr const char* kNoRows = "Query returned no rows";
// SQLite's primary result code for a file locked by another connection.
inline constexpr int kBusy = 5;

class Connection;
class StatementCache;
class ChangeJournal;

// A value to bind to a numbered parameter.
struct Null {};

// A prepared statement. Statements come from the connection's cache of prepared statements and go
// back to it (reset, bindings cleared) when destroyed; see Connection::prepare.
class Statement {
 public:
  Statement(Connection& conn, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&& other) noexcept;

  // Parameters are 1-based, as ?1, ?2, ...
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
  Statement& bind(int index, double value);
  Statement& bind(int index, std::string_view value);
  Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  Statement& bind(int index, Null);
  template <typename T>
  Statement& bind(int index, const std::optional<T>& value) {
    if (value) return bind(index, *value);
    return bind(index, Null{});
  }
  // Binds each argument to ?1, ?2, ... in order.
  template <typename... Args>
  Statement& bind_all(const Args&... args) {
    int i = 0;
    (bind(++i, args), ...);
    return *this;
  }

  // Steps once: true when a row is ready.
  bool step();
  // Runs a statement that yields no rows (or ignores them).
  void run();
  void reset();

  int column_count() const;
  std::string column_name(int index) const;
  bool is_null(int index) const;
  // Typed reads with the strict rules of the command layer: an INTEGER column read as an integer,
  // INTEGER or REAL read as a real, TEXT read as text; anything else is "Invalid column type".
  std::int64_t get_int(int index) const;
  double get_double(int index) const;
  std::string get_text(int index) const;
  // get_text without the copy: valid until the statement steps, resets or goes away.
  std::string_view get_text_view(int index) const;
  bool get_bool(int index) const { return get_int(index) == 1; }
  std::optional<std::int64_t> get_opt_int(int index) const;
  std::optional<double> get_opt_double(int index) const;
  std::optional<std::string> get_opt_text(int index) const;
  // SQLite's storage class name of the column value in the current row: "Null", "Integer", "Real", "Text", "Blob".
  std::string type_name(int index) const;
  int raw_type(int index) const;

  sqlite3_stmt* handle() { return stmt_; }

 private:
  [[noreturn]] void fail_column_type(int index) const;
  void check_bind(int rc);
  Connection* conn_;
  StatementCache* cache_ = nullptr;  // where it goes back to (lives as long as the connection is open)
  sqlite3_stmt* stmt_ = nullptr;
  std::string sql_;  // the text it was prepared from: its key in the connection's cache
};

class Connection {
 public:
  // Opens (creating when missing) with READWRITE|CREATE|URI|NOMUTEX, extended result codes, busy timeout;
  // read_only opens an existing file with READONLY|URI|NOMUTEX instead.
  static Connection open(const std::string& path, int busy_timeout_ms = 5000, bool read_only = false);
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;

  // Runs one or more statements without parameters.
  void execute(std::string_view sql);
  // A statement for `sql`: the one kept from an earlier use of the same text when there is one (reset,
  // no bindings), else prepared afresh. Two statements of the same text can be in use at once; the
  // second is prepared afresh, and only one is kept when they come back.
  Statement prepare(std::string_view sql) { return Statement(*this, sql); }
  std::int64_t last_insert_rowid() const;
  int changes() const;
  bool in_transaction() const;
  std::string error_message() const;
  sqlite3* handle() { return db_; }
  bool is_open() const { return db_ != nullptr; }
  // The path of the main database file ("" for a database in memory or a temporary one).
  std::string file_name() const;

  // How many write transactions this connection has committed (counted as they commit; a commit that
  // then fails is counted too).
  std::uint64_t commit_count() const;
  // PRAGMA data_version: changes when another connection commits to the file.
  std::int64_t data_version();
  // PRAGMA schema_version: changes with every change of a table, an index or a trigger.
  std::int64_t schema_version();

  // The rows of `table` that this connection's transactions committed after its commit number `since`
  // (see commit_count) inserted, changed or deleted, by rowid (a row whose rowid changed gives both),
  // appended to `rows`, possibly more than once; a transaction that was rolled back gives none. Every
  // row change is seen, those SQLite makes by itself too (rows a REPLACE deletes, a DELETE without WHERE).
  // False when that is not known: a transaction changed more rows than are remembered one by one, or
  // `since` is further back than the last commits remembered. Changes of other connections are not
  // here (data_version tells of them), nor changes of the schema (schema_version).
  bool rows_changed_since(std::uint64_t since, std::string_view table, std::vector<std::int64_t>& rows) const;
  // With true, a statement that finds the file locked fails at once with SQLITE_BUSY instead of
  // waiting up to the busy timeout given at open; false restores that wait.
  void fail_when_busy(bool fail);
  int busy_timeout_ms() const { return busy_timeout_ms_; }
  // BEGIN IMMEDIATE without waiting: true when this connection now holds the file's write lock, false
  // when another connection holds it. Other failures throw DbError.
  bool try_begin_write();

 private:
  friend class Statement;
  void close();
  sqlite3* db_ = nullptr;
  std::unique_ptr<StatementCache> cache_;
  std::unique_ptr<ChangeJournal> journal_;  // commits and the rows they changed (the hooks point at it)
  int busy_timeout_ms_ = 0;
};

// Rows per statement when n rows are written in batches: all of them up to kMostBatchRows, so that a
// sale's rows of one kind go in one statement (one statement text per count, each prepared once).
inline constexpr std::size_t kMostBatchRows = 32;
inline std::size_t batch_rows(std::size_t n) { return n < kMostBatchRows ? n : kMostBatchRows; }

// The VALUES list of a batched INSERT: `rows` rows of `columns` numbered parameters each, in order
// from ?1, with `extra` written after each row's parameters: "(?1, ?2, CURRENT_TIMESTAMP), (?3, ...)".
std::string values_rows(std::size_t rows, std::size_t columns, std::string_view extra = {});

// BEGIN IMMEDIATE on construction; ROLLBACK on destruction unless commit() succeeded.
// A failed COMMIT is rolled back too, so the connection never stays inside a transaction.
// Inside a transaction already open (a caller that took the write lock first), it is a savepoint of
// that transaction instead: commit() releases it and the destructor undoes only its own writes.
class Transaction {
 public:
  explicit Transaction(Connection& conn);
  // Takes over the transaction that conn.try_begin_write() opened.
  struct Begun {};
  Transaction(Connection& conn, Begun) : conn_(conn) {}
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  void rollback_quietly();
  Connection& conn_;
  bool open_ = true;
  bool nested_ = false;
};

}  // namespace korvane::db
