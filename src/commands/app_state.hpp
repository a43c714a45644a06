#pragma once
// The one shared state of the process (lan::SharedState: the database connection, the reading
// connection, the connected kiosk devices and the LAN API status, each behind its own mutex, all
// behind one outer lock), with the answer cache of the read-only commands.
#include "backend/lan/shared_state.hpp"
#include "lib/answer_cache.hpp"
#include "lib/json.hpp"

namespace korvane {

ojson lan_status_to_json(const LanApiStatus& s);

class AppState : public lan::SharedState {
 public:
  using lan::SharedState::SharedState;

  // Answers of read-only commands built from the connection (the cache has its own mutex).
  AnswerCache& answers() { return answers_; }

 private:
  AnswerCache answers_;
};

}  // namespace korvane
