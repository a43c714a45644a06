#pragma once
// What the LAN servers use of the program's shared state, which the application implements: the
// database connection, the reading connection, the LAN answer cache, the connected kiosks and the LAN
// API status, each reached under the state's own locks.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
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
  virtual ~SharedState() = default;

  // Each runs f on its part of the state under the state's locks and answers what f answers.
  template <typename F>
  auto with_db(F&& f) {
    return run<db::Connection>(f, &SharedState::visit_db);
  }
  // As with_db, inside a write transaction whose lock is waited for without holding the state's locks
  // (see AppState::with_db_writing).
  template <typename F>
  auto with_db_writing(F&& f) {
    return run<db::Connection>(f, &SharedState::visit_db_writing);
  }
  // The reading connection: a read that does not wait for a write in progress.
  template <typename F>
  auto with_reader(F&& f) {
    return run<db::Connection>(f, &SharedState::visit_reader);
  }
  // As with_reader, but only when the reading connection is free at once: true when f ran.
  template <typename F>
  bool try_with_reader(F&& f) {
    return try_visit_reader([&f](db::Connection& c) { f(c); });
  }
  template <typename F>
  auto with_kiosks(F&& f) {
    return run<std::set<std::string>>(f, &SharedState::visit_kiosks);
  }
  template <typename F>
  auto with_lan_status(F&& f) {
    return run<LanApiStatus>(f, &SharedState::visit_lan_status);
  }
  // Answers built from the reading connection: the kiosk bodies.
  virtual AnswerCache& lan_answers() = 0;

 protected:
  virtual void visit_db(const std::function<void(db::Connection&)>& f) = 0;
  virtual void visit_db_writing(const std::function<void(db::Connection&)>& f) = 0;
  virtual void visit_reader(const std::function<void(db::Connection&)>& f) = 0;
  virtual bool try_visit_reader(const std::function<void(db::Connection&)>& f) = 0;
  virtual void visit_kiosks(const std::function<void(std::set<std::string>&)>& f) = 0;
  virtual void visit_lan_status(const std::function<void(LanApiStatus&)>& f) = 0;

 private:
  template <typename T, typename F>
  std::invoke_result_t<F&, T&> run(F& f, void (SharedState::*visit)(const std::function<void(T&)>&)) {
    using R = std::invoke_result_t<F&, T&>;
    static_assert(!std::is_reference_v<R>, "answer a value, not a reference into the state");
    if constexpr (std::is_void_v<R>) {
      (this->*visit)([&f](T& part) { f(part); });
    } else {
      std::optional<R> out;
      (this->*visit)([&f, &out](T& part) { out.emplace(f(part)); });
      return std::move(*out);
    }
  }
};

}  // namespace lan
}  // namespace korvane
