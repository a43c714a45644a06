#pragma once
// The routes of the LAN API and the request decoding they share.
#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "backend/lan/lan_server.hpp"
#include "backend/lan/shared_state.hpp"
#include "backend/repositories/pictures.hpp"
#include "lib/json.hpp"

namespace korvane::lan {

void register_lan_routes(Routes& svr, std::shared_ptr<SharedState> state, PinThrottle& throttle);

// One answer of a route, apart from the transport: status, body and content type.
struct LanAnswer {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
};
// A picture's answer as both LAN servers send it: its bytes with long-lived caching, or 404.
void send_picture(Response& res, PictureAnswer picture);
// The picture a request path names, read on the state's reading connection.
PictureAnswer read_picture(SharedState& state, const std::string& path);

// A JSON answer (status 200, compact; ill-formed UTF-8 in texts replaced by U+FFFD).
LanAnswer json_answer(const json& body);

// The kiosk order route: the body decoded once, before any lock is taken; bodies that are no request
// or carry more than a kiosk order may hold are refused (415, 400, 422).
LanAnswer lan_create_kiosk_order(SharedState& state, std::string_view content_type, std::string_view body);

// The kiosk PIN route: the query read, the check admitted by the throttle, the stored PIN read under
// the lock, verified outside it, and the attempt logged under it.
LanAnswer lan_verify_security_pin(SharedState& state, PinThrottle& throttle, const std::string& client,
                                  const std::string& query);

// Reads the named keys of a query string ("+" is a space, percent escapes decoded, a pair without
// "=" has an empty value, other keys ignored). A known key given twice throws std::invalid_argument
// with "duplicate field `key`".
std::vector<std::optional<std::string>> read_query(const std::string& query, const std::vector<std::string>& keys);

// A path segment read as a signed 64-bit decimal integer.
std::optional<std::int64_t> parse_i64(const std::string& text);

}  // namespace korvane::lan
