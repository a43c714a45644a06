#pragma once
// The fourteen routes of the LAN API and the request decoding they share.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/lan/lan_server.hpp"
#include "lib/app_state.hpp"

namespace korvane::lan {

void register_lan_routes(Routes& svr, std::shared_ptr<AppState> state, PinThrottle& throttle);

// Reads the named keys of a query string ("+" is a space, percent escapes decoded, a pair without
// "=" has an empty value, other keys ignored). A known key given twice throws std::invalid_argument
// with "duplicate field `key`".
std::vector<std::optional<std::string>> read_query(const std::string& query, const std::vector<std::string>& keys);

// A path segment read as a signed 64-bit decimal integer.
std::optional<std::int64_t> parse_i64(const std::string& text);

}  // namespace korvane::lan
