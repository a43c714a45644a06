#pragma once
// The reader of stored JSON text (the `_json` columns): one pass over the text. Records are read from
// it by read_json_text (lib/records.hpp).
//
// The rules are those of the value readers in lib/records.hpp (object and array forms, the same
// "invalid type" / "invalid value" / "invalid length" / "missing field" texts), with what reading
// text adds: an object's members are met in the order of the text, a key repeated in one object is
// "duplicate field `x`", an array form with values left over fails on the reader's own "trailing
// characters" (or "trailing comma"), syntax faults have their own texts ("expected value", "EOF while
// parsing a value", ...) and every message ends with " at line L column C" of the place in the text.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.hpp"

namespace korvane {

// A failure while reading JSON text; what() is "{reason} at line {line} column {column}".
class JsonTextError : public DecodeError {
 public:
  JsonTextError(const std::string& reason, std::size_t line, std::size_t column);
  const std::string& reason() const { return reason_; }
  std::size_t line() const { return line_; }
  std::size_t column() const { return column_; }

 private:
  std::string reason_;
  std::size_t line_;
  std::size_t column_;
};

class JsonTextReader {
 public:
  using Visit = std::function<void()>;

  explicit JsonTextReader(std::string_view text) : text_(text) {}

  std::int64_t read_i64();
  double read_f64();
  bool read_bool();
  std::string read_string();
  // Any JSON value (a repeated key keeps its last value).
  json read_any();
  // Consumes a null when one comes next (an optional that is none).
  bool read_null();

  // A record: `visit_map` runs after an opening brace, `visit_seq` after an opening bracket; any
  // other value fails with the record's type text. Inside, use next_key/object_colon and next_element.
  void read_struct(std::string_view type_text, const Visit& visit_map, const Visit& visit_seq);
  // A list: `visit_seq` runs after the opening bracket; any other value fails with `expected`.
  void read_seq(std::string_view expected, const Visit& visit_seq);
  // The next member's key inside visit_map, or none at the closing brace.
  std::optional<std::string> next_key();
  void object_colon();
  // Whether another element follows inside visit_seq.
  bool next_element();
  // Skips one value of any kind (a member whose key names no field).
  void skip_value();
  // Only white space may follow the value.
  void end();

 private:
  struct Number {
    enum Kind { kUnsigned, kSigned, kFloat } kind = kUnsigned;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;
    json as_json() const;
  };

  std::optional<char> peek() const;
  char peek_or_null() const;
  std::optional<char> next_char();
  void eat() { ++index_; }
  std::optional<char> parse_whitespace();
  void parse_ident(std::string_view rest);
  // Scans a number (its minus sign, when any, already eaten); answers whether it has a fraction or
  // an exponent.
  bool scan_number();
  Number parse_number(bool positive);
  std::string parse_str();
  void parse_escape(std::string& out);
  std::uint16_t decode_hex_escape();
  // Runs f, giving a failure without a position the current one.
  template <typename F>
  auto positioned(F&& f) -> decltype(f());

  JsonTextError error_at(std::size_t index, const std::string& reason) const;
  JsonTextError error(const std::string& reason) const;       // at the current position
  JsonTextError peek_error(const std::string& reason) const;  // at the next character
  // The failure that a value of the wrong kind gives (consumes a scalar, not a container).
  [[noreturn]] void fail_peek_invalid_type(std::string_view expected);
  // Runs a container body, then its closing check; the body's failure wins over the check's.
  void run_container(const Visit& visit, void (JsonTextReader::*close)());
  void end_seq();
  void end_map();

  std::string_view text_;
  std::size_t index_ = 0;
  int remaining_depth_ = 128;
  std::vector<bool> first_;  // per open container: no element or member read yet
};

}  // namespace korvane
