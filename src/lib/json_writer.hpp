#pragma once
// Writes JSON text straight into a string, byte for byte as nlohmann's dump() (no indent, UTF-8 kept,
// strict) writes the same values: for answers written without building a JSON tree first.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korvane {

// A text that is not valid UTF-8: the writer has no form for it (the caller falls back to a tree,
// whose dump applies the transport's own rule).
class InvalidUtf8 : public std::runtime_error {
 public:
  InvalidUtf8() : std::runtime_error("text is not valid UTF-8") {}
};

// A string literal: quotes, backslashes and control characters escaped as dump() escapes them.
// Throws InvalidUtf8.
void append_json_string(std::string& out, std::string_view s);
// Shortest round-trip form, ".0" on whole values, "null" when not finite.
void append_json_number(std::string& out, double v);
void append_json_number(std::string& out, std::int64_t v);
inline void append_json_bool(std::string& out, bool v) { out += v ? "true" : "false"; }

}  // namespace korvane
