#pragma once
// JSON helpers shared by every command family: the value types, the failure types, the strict text
// parser, value descriptions for error texts and the scalar readers. Records: lib/records.hpp.
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvane {

using json = nlohmann::json;           // value form: keys in ascending byte order
using ojson = nlohmann::ordered_json;  // record form: keys in declaration order

// A command failure whose text is answered to the caller unchanged.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A decoding failure: what() is the reason ("invalid type: ..., expected ...", "missing field `x`", ...).
class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses JSON text, refusing an object that repeats a key. Throws DecodeError with nlohmann's message.
json parse_json_strict(std::string_view text);
// The keys that an object of valid JSON text repeats, in the order of their second occurrence; only
// those of the outermost object when `top_level_only`. One pass over the text.
std::vector<std::string> repeated_keys(std::string_view text, bool top_level_only);

// "null", "boolean `true`", "integer `5`", "floating point `3.0`", "string \"x\"", "sequence", "map".
std::string describe_value(const json& v);
// Shortest round-trip text of a double with ".0" for whole values ("25.0"), "null" when not finite.
std::string format_double(double v);
// A JSON string literal's body escaping for descriptions: quotes, backslashes and control characters.
std::string quote_text(std::string_view s);

[[noreturn]] void fail_invalid_type(const json& v, std::string_view expected);

// A value read as one scalar type; anything else fails with "invalid type: ..., expected ...".
std::int64_t read_i64(const json& v);
double read_f64(const json& v);
bool read_bool(const json& v);
std::string read_string(const json& v);

// The same data with keys in ascending byte order at every level (the "value" form).
json to_value(const ojson& v);

}  // namespace korvane
