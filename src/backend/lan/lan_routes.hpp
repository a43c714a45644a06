#pragma once
// The routes of the LAN API and the request decoding they share.
#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "backend/lan/lan_server.hpp"
#include "backend/lan/picture_cache.hpp"
#include "backend/lan/shared_state.hpp"
#include "lib/json.hpp"

namespace korvane::lan {

void register_lan_routes(Routes& svr, std::shared_ptr<SharedState> state, PinThrottle& throttle);

// One answer of a route, apart from the transport: status, body and content type.
struct LanAnswer {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::string failure;  // what went wrong, for the server's log ("" when nothing did)
};
// A JSON answer (status 200, compact; ill-formed UTF-8 in texts replaced by U+FFFD).
LanAnswer json_answer(const json& body);

// The kiosk order route: the body decoded once, before any lock is taken; bodies that are no request
// or carry more than a kiosk order may hold are refused (415, 400, 422).
LanAnswer lan_create_kiosk_order(SharedState& state, std::string_view content_type, std::string_view body);

// The kiosk PIN route: the query read, the check admitted by the throttle, the stored PIN read under
// the lock, verified outside it, and the attempt logged under it. A stored PIN that cannot be read throws
// db::DbError, with the check taken back from the throttle.
LanAnswer lan_verify_security_pin(SharedState& state, PinThrottle& throttle, const std::string& client,
                                  const std::string& query);

// Reads the named keys of a query string ("+" is a space, percent escapes decoded, a pair without
// "=" has an empty value, other keys ignored). A known key given twice throws std::invalid_argument
// with "duplicate field `key`".
std::vector<std::optional<std::string>> read_query(const std::string& query, const std::vector<std::string>& keys);

// The deepest nesting an order body may have: an order needs three levels (the order, its lines, a line).
inline constexpr std::size_t kOrderNestingLimit = 32;
// The offset of the first '[' or '{' of a JSON text that opens more than `limit` levels at once, or none.
// One pass, nothing built; texts in quotes are skipped.
std::optional<std::size_t> nesting_beyond(std::string_view text, std::size_t limit);

// A path segment read as a signed 64-bit decimal integer.
std::optional<std::int64_t> parse_i64(const std::string& text);

}  // namespace korvane::lan
