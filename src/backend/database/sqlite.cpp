/*
 * Runs SQL through SQLite's C API with RAII objects and turns its failures into DbError. A
 * connection owns the database handle, a cache of idle prepared statements and a journal of
 * changed rows; a statement takes its compiled form from that cache or prepares it, and hands it
 * back when destroyed. Row changes reach the journal through hooks during a statement, become a
 * numbered entry at commit and are dropped at rollback, so a caller can remember a commit number
 * and later ask which rows changed since. Statements must be destroyed before their connection
 * closes or moves, because they keep plain pointers to it and to its cache.
 */
#include "backend/database/sqlite.hpp"

// For the pre-update hook: the library must be built with it (Debian's is; without it nothing links).
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include <sqlite3.h>

#include <cstring>
#include <deque>
#include <list>
#include <unordered_map>
#include <utility>

namespace korvane::db {

namespace {
// A failed open may leave no handle at all when memory runs out, hence the fixed text for null.
std::string message_of(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }
}  // namespace

// ---- the statement cache ----

// Idle prepared statements by their SQL text, at most one per text and at most kCapacity in all; the
// least recently returned one is finalized first.
class StatementCache {
 public:
  static constexpr std::size_t kCapacity = 200;

  ~StatementCache() { clear(); }

  // An idle statement of that text (now in use), or null.
  sqlite3_stmt* take(std::string_view sql) {
    // A hit leaves the cache entirely, so one compiled statement never serves two users at once; a
    // second request for the same text misses and is prepared afresh.
    auto it = index_.find(sql);
    if (it == index_.end()) return nullptr;
    sqlite3_stmt* stmt = it->second->stmt;
    lru_.erase(it->second);
    index_.erase(it);
    return stmt;
  }

  // Keeps a statement that is no longer in use, reset and unbound.
  void give_back(std::string sql, sqlite3_stmt* stmt) {
    // Resetting ends the statement's read, so an idle entry holds no lock on the file. It also has
    // to come before the bindings are cleared, since SQLite leaves bindings in place on reset.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (index_.count(sql)) {  // a copy prepared while the kept one was in use
      sqlite3_finalize(stmt);
      return;
    }
    // Eviction happens before the insert, so the list stays within kCapacity: with 200 idle
    // statements, the last one is finalized and the new one becomes the 200th.
    if (lru_.size() >= kCapacity) {
      sqlite3_finalize(lru_.back().stmt);
      // This erases by key and reads the entry's own string, so it has to precede pop_back.
      index_.erase(lru_.back().sql);
      lru_.pop_back();
    }
    lru_.push_front(Entry{std::move(sql), stmt});
    // The key must view the string inside the list node, as `sql` has been moved from. List nodes
    // keep their address when others are added or removed, so view and iterator stay usable while
    // the entry is listed.
    index_.emplace(lru_.front().sql, lru_.begin());
  }

  void clear() {
    for (auto& e : lru_) sqlite3_finalize(e.stmt);
    lru_.clear();
    index_.clear();
  }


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

// ---- the change journal ----

// This connection's commits, and the rows each of the last kTransactionsKept of them changed, by table.
// Fed by SQLite's hooks: the pre-update hook sees every row change, those SQLite makes by itself too
// (rows a REPLACE deletes, the old and the new rowid of a row whose rowid changes; while it is set, a
// DELETE without WHERE deletes row by row); the commit hook closes the changes of a transaction, the
// rollback hook drops them. A change that a transaction undoes in part (ROLLBACK TO, a failed
// statement) stays listed: the list may hold more rows than changed, never fewer.
class ChangeJournal {
 public:
  static constexpr std::size_t kRowsPerTransaction = 4096;  // beyond: "not known row by row"
  static constexpr std::size_t kTransactionsKept = 64;

  // Runs for each row change of the open transaction. The count is of calls, not of distinct rows:
  // 4096 calls are kept, the 4097th discards the lists and marks the transaction unknown until it
  // ends.
  void changed(const char* table, std::int64_t rowid) {
    if (!pending_.known) return;
    if (++pending_.count > kRowsPerTransaction) {
      pending_.known = false;
      pending_.tables.clear();
      return;
    }
    TableRows* rows = nullptr;
    for (auto& t : pending_.tables) {
      if (std::strcmp(t.table.c_str(), table) == 0) {
        rows = &t;
        break;
      }
    }
    if (!rows) rows = &pending_.tables.emplace_back(TableRows{table, {}});
    // Drops only immediate repeats, which is cheap; a row touched again after another one is
    // listed twice, so readers must tolerate duplicates.
    if (rows->rows.empty() || rows->rows.back() != rowid) rows->rows.push_back(rowid);
  }

  // Numbers start at 1 and rise by one per commit, without gaps. rows_since relies on that to turn
  // a commit number into a position in the deque.
  void committed() {
    pending_.commit = ++commits;
    committed_.push_back(std::move(pending_));
    pending_ = Changes{};
    if (committed_.size() > kTransactionsKept) committed_.pop_front();
  }

  void rolled_back() { pending_ = Changes{}; }

  // Appends the rows of commits since + 1 and later. A false result may come after some rows were
  // already appended, so `out` is then incomplete and the caller has to treat the whole table as
  // changed. Table names are compared byte for byte.
  bool rows_since(std::uint64_t since, std::string_view table, std::vector<std::int64_t>& out) const {
    // Nothing has been committed since when the numbers are equal; a number from the future, for
    // example one taken from another connection, is answered with false.
    if (since >= commits) return since == commits;
    // committed_ holds consecutive commit numbers up to `commits`.
    if (committed_.empty() || committed_.front().commit > since + 1) return false;
    // With commits 37 to 100 kept, since = 98 starts at index 98 + 1 - 37 = 62, which is commit
    // 99. since = 36 still works from index 0, while since = 35 needs commit 36 and was refused
    // above.
    for (auto it = committed_.begin() + static_cast<std::ptrdiff_t>(since + 1 - committed_.front().commit);
         it != committed_.end(); ++it) {
      if (!it->known) return false;
      for (const auto& t : it->tables)
        if (t.table == table) out.insert(out.end(), t.rows.begin(), t.rows.end());
    }
    return true;
  }

  std::uint64_t commits = 0;

 private:
  struct TableRows {
    std::string table;
    std::vector<std::int64_t> rows;
  };
  struct Changes {
    std::uint64_t commit = 0;
    bool known = true;
    std::size_t count = 0;
    std::vector<TableRows> tables;
  };
  Changes pending_;                 // of the transaction in progress
  std::deque<Changes> committed_;  // oldest first
};

namespace {

// SQLite calls this while the commit is under way, before its outcome is known.
int on_commit(void* journal) {
  static_cast<ChangeJournal*>(journal)->committed();
  return 0;  // let the commit go ahead
}

void on_rollback(void* journal) { static_cast<ChangeJournal*>(journal)->rolled_back(); }

// The old rowid has no meaning for an INSERT, nor the new one for a DELETE, so each is read only
// where it applies. An UPDATE that moves row 5 to rowid 9 reports 5 and 9; one that keeps rowid 5
// reports it once.
void on_row_change(void* journal, sqlite3*, int op, const char*, const char* table, sqlite3_int64 old_rowid,
                   sqlite3_int64 new_rowid) {
  auto* j = static_cast<ChangeJournal*>(journal);
  if (op != SQLITE_INSERT) j->changed(table, old_rowid);
  if (op != SQLITE_DELETE && (op == SQLITE_INSERT || new_rowid != old_rowid)) j->changed(table, new_rowid);
}

}  // namespace

// ---- Connection ----

Connection Connection::open(const std::string& path, int busy_timeout_ms, bool read_only) {
  Connection conn;
  const int flags = (read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                    SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(path.c_str(), &conn.db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    // The text is copied while the handle is still open; SQLite usually gives a handle even for a
    // failed open, and the destructor of `conn` closes it during the throw.
    std::string msg = message_of(conn.db_);
    throw DbError(msg, rc);
  }
  sqlite3_extended_result_codes(conn.db_, 1);
  sqlite3_busy_timeout(conn.db_, busy_timeout_ms);
  conn.busy_timeout_ms_ = busy_timeout_ms;
  conn.cache_ = std::make_unique<StatementCache>();
  conn.journal_ = std::make_unique<ChangeJournal>();
  // The hooks receive the address of the heap object, not of the Connection, so they stay correct
  // when the Connection is moved.
  sqlite3_commit_hook(conn.db_, on_commit, conn.journal_.get());
  sqlite3_rollback_hook(conn.db_, on_rollback, conn.journal_.get());
  sqlite3_preupdate_hook(conn.db_, on_row_change, conn.journal_.get());
  return conn;
}

// Idle statements are finalized first, because a handle closed with live statements lingers until
// the last is gone. The journal is freed after the handle whose hooks point at it. Repeated calls
// do nothing, which suits moved-from objects.
void Connection::close() {
  if (cache_) cache_->clear();
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  cache_.reset();
  journal_.reset();
}

Connection::Connection() = default;
Connection::~Connection() { close(); }

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      cache_(std::move(other.cache_)),
      journal_(std::move(other.journal_)),
      busy_timeout_ms_(other.busy_timeout_ms_) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    // The handle held so far has to be closed before it is overwritten, or it would leak.
    close();
    db_ = std::exchange(other.db_, nullptr);
    cache_ = std::move(other.cache_);
    journal_ = std::move(other.journal_);
    busy_timeout_ms_ = other.busy_timeout_ms_;
  }
  return *this;
}

// Copies the text because sqlite3_exec needs a terminating zero, which a string_view does not
// promise. Execution stops at the first failing statement; earlier ones keep their effect unless a
// surrounding transaction is rolled back.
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
// SQLite switches autocommit off at BEGIN and on again once the transaction ends, including when
// SQLite itself rolls it back after an error.
bool Connection::in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }
std::string Connection::error_message() const { return message_of(db_); }
std::string Connection::file_name() const {
  const char* name = db_ ? sqlite3_db_filename(db_, "main") : nullptr;
  return name ? name : "";
}
std::uint64_t Connection::commit_count() const { return journal_ ? journal_->commits : 0; }

bool Connection::rows_changed_since(std::uint64_t since, std::string_view table,
                                    std::vector<std::int64_t>& rows) const {
  return journal_ && journal_->rows_since(since, table, rows);
}

std::int64_t Connection::schema_version() {
  auto stmt = prepare("PRAGMA schema_version");
  if (!stmt.step()) throw DbError(kNoRows);
  return stmt.get_int(0);
}

std::int64_t Connection::data_version() {
  auto stmt = prepare("PRAGMA data_version");
  if (!stmt.step()) throw DbError(kNoRows);
  return stmt.get_int(0);
}

void Connection::fail_when_busy(bool fail) { sqlite3_busy_timeout(db_, fail ? 0 : busy_timeout_ms_); }

// The header states the number without including sqlite3.h; this ties the two together at compile
// time.
static_assert(kBusy == SQLITE_BUSY);

bool Connection::try_begin_write() {
  fail_when_busy(true);
  const int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  // Restores the wait given at open before the result is examined, so each way out has it. A
  // caller that had set fail_when_busy(true) itself has to set it again.
  fail_when_busy(false);
  if (rc == SQLITE_OK) return true;
  // Extended result codes are on, so the primary code sits in the low byte: SQLITE_BUSY_RECOVERY
  // is 261, and 261 & 0xff is 5.
  if ((rc & 0xff) == SQLITE_BUSY) return false;
  throw DbError(message_of(db_), rc);
}

// ---- Statement ----

Statement::Statement(Connection& conn, std::string_view sql) : conn_(&conn), cache_(conn.cache_.get()) {
  if (cache_) stmt_ = cache_->take(sql);
  if (!stmt_) {
    // The length is passed, so `sql` needs no terminating zero. Statements prepared this way
    // recompile themselves after a schema change, which lets cached ones outlive it.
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
  // A moved-from statement has no handle and must not give anything back.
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
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the caller's string may go away
  // before the statement steps.
  check_bind(sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}
Statement& Statement::bind(int index, Null) {
  check_bind(sqlite3_bind_null(stmt_, index));
  return *this;
}

// Throws on anything but a row or the end, with the extended code in the DbError. The message is
// copied before the reset, which also releases what the failed statement held; its bindings
// remain.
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

// Clearing matters because SQLite keeps bindings across a reset: a parameter not bound again would
// silently carry the previous value.
void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }
std::string Statement::column_name(int index) const {
  const char* n = sqlite3_column_name(stmt_, index);
  return n ? n : "";
}
// Column indexes start at 0, unlike the 1-based parameters. The getters ask for the type before
// reading, because a converting read would make the type unreliable.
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
  // Integers are accepted since SQLite types each value, not the column; magnitudes above 2^53 may
  // be rounded.
  if (t == SQLITE_INTEGER) return static_cast<double>(sqlite3_column_int64(stmt_, index));
  fail_column_type(index);
}

std::string Statement::get_text(int index) const { return std::string(get_text_view(index)); }

std::string_view Statement::get_text_view(int index) const {
  if (raw_type(index) != SQLITE_TEXT) fail_column_type(index);
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  // The byte count is asked for after the text pointer, the order SQLite recommends, and it keeps
  // text with embedded zero bytes whole.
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
      // The number runs on across rows: column c of row r, both from 0, is parameter r * columns +
      // c + 1. With two columns, the second row starts at 1 * 2 + 0 + 1 = ?3. `extra` has to bring
      // its own leading comma, and zero rows give an empty text.
      sql += std::to_string(++p);
    }
    sql += extra;
    sql += ')';
  }
  return sql;
}

// ---- Transaction ----

Transaction::Transaction(Connection& conn) : conn_(conn), nested_(conn.in_transaction()) {
  // IMMEDIATE takes the write lock now, so a later write does not fail halfway for want of it.
  // Savepoints may share one name, since SQLite resolves it to the most recent. If this throws,
  // the destructor does not run and nothing needs undoing.
  conn_.prepare(nested_ ? "SAVEPOINT korvane_nested" : "BEGIN IMMEDIATE").run();
}

Transaction::~Transaction() {
  if (open_) rollback_quietly();
}

// Called from the destructor, so results are ignored rather than thrown.
void Transaction::rollback_quietly() {
  open_ = false;
  // Some errors, such as a full disk, can make SQLite end the transaction by itself; there is
  // nothing left to undo then.
  if (!conn_.in_transaction()) return;
  if (nested_) {
    // ROLLBACK TO undoes the writes but leaves the savepoint open; RELEASE removes it, and the
    // outer transaction goes on.
    sqlite3_exec(conn_.handle(), "ROLLBACK TO korvane_nested; RELEASE korvane_nested", nullptr, nullptr, nullptr);
  } else {
    sqlite3_exec(conn_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

void Transaction::commit() {
  try {
    conn_.prepare(nested_ ? "RELEASE korvane_nested" : "COMMIT").run();
    // Set only after success. A COMMIT that fails, for instance as busy, can leave the transaction
    // open, so the handler rolls it back before passing the error on.
    open_ = false;
  } catch (...) {
    rollback_quietly();
    throw;
  }
}

}  // namespace korvane::db
