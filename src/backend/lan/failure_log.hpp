#pragma once
// The trace the LAN servers leave of a request they could not serve: one line on standard error.
#include <exception>
#include <string>
#include <string_view>

#include "backend/lan/http_types.hpp"

namespace korvane::lan {

// The text of a caught failure (what() of a standard exception).
std::string failure_text(const std::exception_ptr& failure);

// Writes "LAN <status> <method> <path>: <reason>" as one line. The query string and the body are never
// written (a PIN travels in a query string).
void log_request_failure(const Request& req, int status, std::string_view reason);

}  // namespace korvane::lan
