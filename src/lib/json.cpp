/*
 * Reads JSON strictly and words the errors for values of the wrong kind. parse_json_strict parses
 * the text and then has repeated_keys scan the same text, since a parsed object no longer shows
 * that a key came twice. The read_ functions each accept one kind of value and otherwise end in
 * fail_invalid_type, which builds its message from describe_value.
 */
#include "lib/json.hpp"

#include <cmath>
#include <cstdio>
#include <set>

namespace korvane {

// Walks the text once with a stack holding a frame for each open object or array. It does not
// validate, so the text should already have parsed. A key is reported once for each repeat:
// {"a":1,"a":2,"a":3} gives "a" twice.
std::vector<std::string> repeated_keys(std::string_view text, bool top_level_only) {
  struct Frame {
    bool object;
    // True after an opening brace or a comma until the key is read; this is what tells a key from
    // a string value.
    bool expect_key;
    std::set<std::string> keys;
  };
  std::vector<Frame> frames;
  std::vector<std::string> repeated;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      const std::size_t start = i;
      bool escaped = false;
      // Leaves i on the closing quote. A backslash skips the character after it, so an escaped
      // quote does not end the string, and brackets or commas inside strings are not seen by the
      // outer loop.
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') {
          escaped = true;
          ++i;
        }
      }
      if (frames.empty() || !frames.back().object || !frames.back().expect_key) continue;
      // Cleared before the top-level test, so a nested key that is skipped still leaves its value
      // marked as a value.
      frames.back().expect_key = false;
      if (top_level_only && frames.size() != 1) continue;
      const std::string_view literal = text.substr(start, i + 1 - start);
      std::string key;
      if (escaped) {
        try {
          key = json::parse(literal).get<std::string>();
        } catch (const json::exception&) {
          continue;
        }
      } else {
        key = std::string(literal.substr(1, literal.size() - 2));
      }
      if (!frames.back().keys.insert(key).second) repeated.push_back(std::move(key));
    } else if (c == '{' || c == '[') {
      frames.push_back(Frame{c == '{', c == '{', {}});
    } else if (c == '}' || c == ']') {
      if (!frames.empty()) frames.pop_back();
    } else if (c == ',') {
      if (!frames.empty() && frames.back().object) frames.back().expect_key = true;
    }
  }
  return repeated;
}

json parse_json_strict(std::string_view text) {
  // Parsed without a callback (nlohmann's callback parser is quadratic in the length of an array of
  // objects), then scanned once for a repeated key.
  json value;
  try {
    value = json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    throw DecodeError(e.what());
  }
  // Runs only after a successful parse. nlohmann accepts a repeated key without complaint, so this
  // scan is what refuses it; the message names the first repeat found.
  const auto repeated = repeated_keys(text, false);
  if (!repeated.empty()) throw DecodeError("duplicate field `" + repeated.front() + "`");
  return value;
}

std::string format_double(double v) {
  // JSON has no number for NaN or infinity.
  if (!std::isfinite(v)) return "null";
  return json(v).dump();
}

std::string quote_text(std::string_view s) {
  std::string out = "\"";
  // Taken as unsigned so that bytes from 0x80 up do not compare as negative and below 0x20; they
  // pass through unchanged, which keeps UTF-8 text whole.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += "\"";
  return out;
}

std::string describe_value(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case json::value_t::number_float: return "floating point `" + format_double(v.get<double>()) + "`";
    case json::value_t::string: return "string " + quote_text(v.get_ref<const std::string&>());
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "bytes";
  }
}

// Always throws, which is why the read_ functions can end with this call and no return.
void fail_invalid_type(const json& v, std::string_view expected) {
  throw DecodeError("invalid type: " + describe_value(v) + ", expected " + std::string(expected));
}

std::int64_t read_i64(const json& v) {
  // Must come before the integer test, which nlohmann also answers true for unsigned values;
  // otherwise 9223372036854775808 would wrap to a negative number.
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      throw DecodeError("invalid value: " + describe_value(v) + ", expected i64");
    }
    return static_cast<std::int64_t>(u);
  }
  // A float is refused even when whole: 3.0 gives "invalid type: floating point `3.0`, expected
  // i64".
  if (v.is_number_integer()) return v.get<std::int64_t>();
  fail_invalid_type(v, "i64");
}

double read_f64(const json& v) {
  // Integers are accepted as doubles; beyond 2^53 they may round, as 9007199254740993 becomes
  // 9007199254740992.
  if (v.is_number_unsigned()) return static_cast<double>(v.get<std::uint64_t>());
  if (v.is_number_integer()) return static_cast<double>(v.get<std::int64_t>());
  if (v.is_number_float()) return v.get<double>();
  fail_invalid_type(v, "f64");
}

bool read_bool(const json& v) {
  if (v.is_boolean()) return v.get<bool>();
  fail_invalid_type(v, "a boolean");
}

std::string read_string(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  fail_invalid_type(v, "a string");
}

json to_value(const ojson& v) {
  switch (v.type()) {
    case ojson::value_t::object: {
      json out = json::object();
      // json sorts its object keys, so the insertion order held by ojson is lost at every level.
      for (auto it = v.begin(); it != v.end(); ++it) out[it.key()] = to_value(it.value());
      return out;
    }
    case ojson::value_t::array: {
      json out = json::array();
      for (const auto& e : v) out.push_back(to_value(e));
      return out;
    }
    case ojson::value_t::null: return nullptr;
    case ojson::value_t::boolean: return v.get<bool>();
    case ojson::value_t::number_integer: return v.get<std::int64_t>();
    case ojson::value_t::number_unsigned: return v.get<std::uint64_t>();
    case ojson::value_t::number_float: return v.get<double>();
    case ojson::value_t::string: return v.get<std::string>();
    // Binary and discarded values have no counterpart here and become null.
    default: return nullptr;
  }
}

}  // namespace korvane
