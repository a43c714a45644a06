#include "commands/app_state.hpp"

namespace korvane {

ojson lan_status_to_json(const LanApiStatus& s) {
  ojson out = ojson::object();
  out["online"] = s.online;
  out["port"] = s.port;
  out["error"] = s.error ? ojson(*s.error) : ojson(nullptr);
  return out;
}

std::shared_ptr<AppState> new_app_state(db::Connection conn) { return std::make_shared<AppState>(std::move(conn)); }

}  // namespace korvane
