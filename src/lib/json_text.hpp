#pragma once
// Reads records from stored JSON text (the `_json` columns) in one pass over the text.
//
// The rules are those of the value readers in lib/json.hpp (object and array forms, the same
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

template <typename T>
T read_text_record(JsonTextReader& r);

template <typename T>
T read_text_value(JsonTextReader& r) {
  if constexpr (std::is_same_v<T, std::int64_t>) {
    return r.read_i64();
  } else if constexpr (std::is_same_v<T, double>) {
    return r.read_f64();
  } else if constexpr (std::is_same_v<T, bool>) {
    return r.read_bool();
  } else if constexpr (std::is_same_v<T, std::string>) {
    return r.read_string();
  } else if constexpr (std::is_same_v<T, json>) {
    return r.read_any();
  } else if constexpr (is_optional<T>::value) {
    if (r.read_null()) return std::nullopt;
    return read_text_value<typename T::value_type>(r);
  } else if constexpr (is_vector<T>::value) {
    T out;
    r.read_seq("a sequence", [&] {
      while (r.next_element()) out.push_back(read_text_value<typename T::value_type>(r));
    });
    return out;
  } else {
    return read_text_record<T>(r);
  }
}

template <typename T>
T read_text_record(JsonTextReader& r) {
  const RecordSpec<T>& spec = record_spec<T>();
  const std::string type_text = "struct " + spec.name;
  T out{};
  r.read_struct(
      type_text,
      [&] {
        std::vector<bool> seen(spec.fields.size(), false);
        while (auto key = r.next_key()) {
          std::size_t i = 0;
          while (i < spec.fields.size() && !(spec.fields[i].read_text && *key == spec.fields[i].key)) ++i;
          if (i == spec.fields.size()) {
            r.object_colon();
            r.skip_value();
            continue;
          }
          if (seen[i]) throw DecodeError("duplicate field `" + *key + "`");
          r.object_colon();
          spec.fields[i].read_text(out, r);
          seen[i] = true;
        }
        for (std::size_t i = 0; i < spec.fields.size(); ++i) {
          if (!seen[i] && spec.fields[i].required && spec.fields[i].read_text) {
            throw DecodeError(std::string("missing field `") + spec.fields[i].key + "`");
          }
        }
      },
      [&] {
        const std::size_t n = spec.fields.size();
        for (std::size_t i = 0; i < n; ++i) {
          if (!r.next_element()) {
            bool rest_defaulted = true;
            for (std::size_t j = i; j < n; ++j) rest_defaulted = rest_defaulted && spec.fields[j].defaulted;
            if (rest_defaulted) break;
            throw DecodeError("invalid length " + std::to_string(i) + ", expected " + type_text + " with " +
                              std::to_string(n) + " elements");
          }
          if (spec.fields[i].read_text) spec.fields[i].read_text(out, r);
          else r.skip_value();
        }
      });
  return out;
}

// Reads one value of type T (a record, a list of records, ...) from the whole text; white space may
// follow it, nothing else. Throws JsonTextError.
template <typename T>
T read_json_text(std::string_view text) {
  JsonTextReader r(text);
  T value = read_text_value<T>(r);
  r.end();
  return value;
}

}  // namespace korvane
