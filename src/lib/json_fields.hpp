#pragma once
// Members of a JSON object written straight into text with the writers of lib/json_writer.hpp, in the
// order they are appended: byte for byte what dump() writes for the same members of an ordered tree.
// Keys are written as given (plain ASCII names). Texts that are not UTF-8 throw InvalidUtf8.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json_writer.hpp"

namespace korvane {

inline void append_json_value(std::string& out, std::int64_t v) { append_json_number(out, v); }
inline void append_json_value(std::string& out, double v) { append_json_number(out, v); }
inline void append_json_value(std::string& out, bool v) { append_json_bool(out, v); }
inline void append_json_value(std::string& out, std::string_view v) { append_json_string(out, v); }
inline void append_json_value(std::string& out, const std::string& v) { append_json_string(out, v); }
template <typename T>
void append_json_value(std::string& out, const std::optional<T>& v) {
  if (v) append_json_value(out, *v);
  else out += "null";
}
inline void append_json_value(std::string& out, const std::vector<std::int64_t>& v) {
  out += '[';
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) out += ',';
    append_json_number(out, v[i]);
  }
  out += ']';
}

// An object being written: opened when made, fields added in order, then close().
class JsonObjectText {
 public:
  explicit JsonObjectText(std::string& out) : out_(out) { out_ += '{'; }
  // `"key":` after a comma unless it is the first member; the value follows.
  std::string& key(std::string_view name) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_ += name;
    out_ += "\":";
    return out_;
  }
  template <typename T>
  JsonObjectText& field(std::string_view name, const T& value) {
    append_json_value(key(name), value);
    return *this;
  }
  void close() { out_ += '}'; }

 private:
  std::string& out_;
  bool first_ = true;
};

}  // namespace korvane
