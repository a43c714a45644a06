#pragma once
// The program's shared state, as the commands and the LAN servers reach it: the database connection,
// the reading connection, the LAN answer cache, the connected kiosks and the LAN API status. Each part
// is a member below with its own mutex and its own `with_` function; nothing else names the parts.
// Lock order: the outer lock first, then at most one inner mutex; released in reverse order. The
// reading connection's mutex is never held together with any other lock of the state.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "backend/database/sqlite.hpp"
#include "lib/answer_cache.hpp"

namespace korvane {

struct LanApiStatus {
  bool online = false;
  std::uint16_t port = 1422;
  std::optional<std::string> error = std::string("LAN API has not started yet.");
};

namespace lan {

class SharedState {
 public:
  // With a second, read-only connection to the same file (WAL), or none: see with_reader.
  explicit SharedState(db::Connection conn, db::Connection reader = db::Connection())
      : conn_(std::move(conn)), reader_(std::move(reader)) {}
  virtual ~SharedState() = default;
  SharedState(const SharedState&) = delete;
  SharedState& operator=(const SharedState&) = delete;

  // Runs f(connection) holding the outer lock and the connection's mutex.
  template <typename F>
  decltype(auto) with_db(F&& f) {
    return locked(db_mutex_, conn_, std::forward<F>(f));
  }
  // Runs f(connection) in a write transaction, committed when f returns and rolled back when it throws.
  // The file's write lock is taken before f runs; while another program holds it, the wait is spent
  // with no lock of the state held, so that reads go on meanwhile. When the lock stays taken for the
  // connection's busy timeout, throws db::DbError "database is locked" without running f.
  template <typename F>
  auto with_db_writing(F&& f) -> std::invoke_result_t<F&, db::Connection&> {
    reach();
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(conn_.busy_timeout_ms());
    for (;;) {
      {
        std::lock_guard outer(outer_);
        std::lock_guard inner(db_mutex_);
        if (conn_.try_begin_write()) {
          db::Transaction tx(conn_, db::Transaction::Begun{});
          if constexpr (std::is_void_v<std::invoke_result_t<F&, db::Connection&>>) {
            f(conn_);
            tx.commit();
            return;
          } else {
            auto out = f(conn_);
            tx.commit();
            return out;
          }
        }
      }
      if (clock::now() >= deadline) throw db::DbError("database is locked", db::kBusy);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Runs f(reading connection) holding only that connection's mutex, so that a read does not wait for
  // a write in progress (it sees the last committed state). Without a reading connection, f runs as
  // with_db.
  template <typename F>
  decltype(auto) with_reader(F&& f) {
    if (!reader_.is_open()) return with_db(std::forward<F>(f));
    reach();
    std::lock_guard lock(reader_mutex_);
    return std::forward<F>(f)(reader_);
  }
  // As with_reader, but only when the reading connection is free at once: true when f ran. For callers
  // that must not wait (the LAN server's I/O threads); false without a reading connection.
  template <typename F>
  bool try_with_reader(F&& f) {
    if (!reader_.is_open()) return false;
    reach();
    std::unique_lock lock(reader_mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return false;
    std::forward<F>(f)(reader_);
    return true;
  }
  // Answers built from the reading connection: the LAN API's kiosk bodies (the cache has its own mutex).
  AnswerCache& lan_answers() { return lan_answers_; }
  // Runs f(set of kiosk addresses) holding the outer lock and the kiosk set's mutex.
  template <typename F>
  decltype(auto) with_kiosks(F&& f) {
    return locked(kiosks_mutex_, kiosks_, std::forward<F>(f));
  }
  // Runs f(status) holding the outer lock and the LAN status mutex.
  template <typename F>
  decltype(auto) with_lan_status(F&& f) {
    return locked(lan_mutex_, lan_status_, std::forward<F>(f));
  }

 protected:
  // Called each time a part is about to be reached, before any lock is taken. The program's state is
  // always reachable; a test double throws here to stand for a state that fails.
  virtual void reach() {}

 private:
  template <typename T, typename F>
  decltype(auto) locked(std::mutex& inner_mutex, T& part, F&& f) {
    reach();
    std::lock_guard outer(outer_);
    std::lock_guard inner(inner_mutex);
    return std::forward<F>(f)(part);
  }

  std::mutex outer_;
  std::mutex db_mutex_;
  db::Connection conn_;
  std::mutex reader_mutex_;
  db::Connection reader_;
  AnswerCache lan_answers_;
  std::mutex kiosks_mutex_;
  std::set<std::string> kiosks_;
  std::mutex lan_mutex_;
  LanApiStatus lan_status_;
};

}  // namespace lan
}  // namespace korvane
