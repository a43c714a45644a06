#pragma once
// The one shared state of the process: the database connection, the connected kiosk devices and the
// LAN API status, each behind its own mutex, all behind one outer lock.
// Lock order: the outer lock first, then at most one inner mutex; released in reverse order.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "backend/database/sqlite.hpp"
#include "backend/lan/shared_state.hpp"
#include "lib/answer_cache.hpp"
#include "lib/json.hpp"

namespace korvane {

ojson lan_status_to_json(const LanApiStatus& s);

class AppState : public lan::SharedState {
 public:
  explicit AppState(db::Connection conn) : conn_(std::move(conn)) {}
  // With a second, read-only connection to the same file (WAL): see with_reader.
  AppState(db::Connection conn, db::Connection reader) : conn_(std::move(conn)), reader_(std::move(reader)) {}

  // Runs f(connection) holding the outer lock and the connection's mutex.
  template <typename F>
  decltype(auto) with_db(F&& f) {
    std::lock_guard outer(outer_);
    std::lock_guard inner(db_mutex_);
    return std::forward<F>(f)(conn_);
  }
  // Runs f(connection) in a write transaction, committed when f returns and rolled back when it throws.
  // The file's write lock is taken before f runs; while another program holds it, the wait is spent
  // with no lock of the state held, so that reads go on meanwhile. When the lock stays taken for the
  // connection's busy timeout, throws db::DbError "database is locked" without running f.
  template <typename F>
  auto with_db_writing(F&& f) -> std::invoke_result_t<F&, db::Connection&> {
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
  // Answers of read-only commands built from this connection (the cache has its own mutex).
  AnswerCache& answers() { return answers_; }

  // Runs f(reading connection) holding only that connection's mutex, so that a read does not wait for
  // a write in progress (it sees the last committed state). This mutex is never held together with
  // any other lock of the state. Without a reading connection, f runs as with_db.
  template <typename F>
  decltype(auto) with_reader(F&& f) {
    if (!reader_.is_open()) return with_db(std::forward<F>(f));
    std::lock_guard lock(reader_mutex_);
    return std::forward<F>(f)(reader_);
  }
  // As with_reader, but only when the reading connection is free at once: true when f ran. For callers
  // that must not wait (the LAN server's I/O threads); false without a reading connection.
  template <typename F>
  bool try_with_reader(F&& f) {
    if (!reader_.is_open()) return false;
    std::unique_lock lock(reader_mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return false;
    std::forward<F>(f)(reader_);
    return true;
  }
  // Answers built from the reading connection: the LAN API's kiosk bodies.
  AnswerCache& lan_answers() override { return lan_answers_; }

  // Runs f(set of addresses) holding the outer lock and the kiosk set's mutex.
  template <typename F>
  decltype(auto) with_kiosks(F&& f) {
    std::lock_guard outer(outer_);
    std::lock_guard inner(kiosks_mutex_);
    return std::forward<F>(f)(kiosks_);
  }
  // Runs f(status) holding the outer lock and the LAN status mutex.
  template <typename F>
  decltype(auto) with_lan_status(F&& f) {
    std::lock_guard outer(outer_);
    std::lock_guard inner(lan_mutex_);
    return std::forward<F>(f)(lan_status_);
  }

 protected:
  // The LAN servers' way in (lan::SharedState): the same locked sections as above.
  void visit_db(const std::function<void(db::Connection&)>& f) override { with_db(f); }
  void visit_db_writing(const std::function<void(db::Connection&)>& f) override { with_db_writing(f); }
  void visit_reader(const std::function<void(db::Connection&)>& f) override { with_reader(f); }
  bool try_visit_reader(const std::function<void(db::Connection&)>& f) override { return try_with_reader(f); }
  void visit_kiosks(const std::function<void(std::set<std::string>&)>& f) override { with_kiosks(f); }
  void visit_lan_status(const std::function<void(LanApiStatus&)>& f) override { with_lan_status(f); }

 private:
  std::mutex outer_;
  std::mutex db_mutex_;
  db::Connection conn_;
  AnswerCache answers_;
  std::mutex reader_mutex_;
  db::Connection reader_;
  AnswerCache lan_answers_;
  std::mutex kiosks_mutex_;
  std::set<std::string> kiosks_;
  std::mutex lan_mutex_;
  LanApiStatus lan_status_;
};

}  // namespace korvane
