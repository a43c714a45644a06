/*
 * Renders a caught exception as text and formats a failed request into a single, flushed stderr
 * entry.
 */
#include "backend/lan/failure_log.hpp"

#include <cstdio>

namespace korvane::lan {

std::string failure_text(const std::exception_ptr& failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "unknown failure";
}

void log_request_failure(const Request& req, int status, std::string_view reason) {
  std::string line = "LAN " + std::to_string(status) + " " + req.method + " " + req.path + ": ";
  line.append(reason);
  // A percent-decoded path or an exception text can hold line breaks; turned into blanks, they
  // cannot split the entry.
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  line += '\n';
  // One write, so that lines of parallel requests do not interleave.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace korvane::lan
