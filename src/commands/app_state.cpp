/*
 * Turns the LAN API status into JSON, with a null error when there is none.
 */
#include "commands/app_state.hpp"

namespace korvane {

ojson lan_status_to_json(const LanApiStatus& s) {
  ojson out = ojson::object();
  out["online"] = s.online;
  out["port"] = s.port;
  out["error"] = s.error ? ojson(*s.error) : ojson(nullptr);
  return out;
}

}  // namespace korvane
