#pragma once
// JSON helpers shared by every command family: the strict text parser, value descriptions for
// error texts, the record readers (object and array forms) and writers (declaration order).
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

// ---- record specifications ----

// The reader of stored JSON text (lib/json_text.hpp): members in text order, positions in messages.
class JsonTextReader;
template <typename T>
T read_text_value(JsonTextReader& r);

template <typename T>
struct RecordField {
  const char* key;
  bool required;
  std::function<void(T&, const json&)> read;    // throws DecodeError
  std::function<void(const T&, ojson&)> write;  // appends key: value
  // Takes the member's default when absent from an object, or when an array ends before it.
  bool defaulted = false;
  // Reads the field's value from stored JSON text; empty for answer-only fields.
  std::function<void(T&, JsonTextReader&)> read_text = {};
};

template <typename T>
struct RecordSpec {
  std::string name;  // e.g. "CatalogCategoryInput"
  std::vector<RecordField<T>> fields;
};

// Each record type provides a specialisation of this function (normally through KORVANE_RECORD below).
template <typename T>
const RecordSpec<T>& record_spec();

template <typename T>
struct is_optional : std::false_type {};
template <typename T>
struct is_optional<std::optional<T>> : std::true_type {};
template <typename T>
struct is_vector : std::false_type {};
template <typename T>
struct is_vector<std::vector<T>> : std::true_type {};

template <typename T>
T read_value(const json& v);
template <typename T>
T read_record(const json& v);
template <typename T>
void write_value(ojson& out, const T& value);

std::int64_t read_i64(const json& v);
double read_f64(const json& v);
bool read_bool(const json& v);
std::string read_string(const json& v);

template <typename T>
T read_value(const json& v) {
  if constexpr (std::is_same_v<T, std::int64_t>) {
    return read_i64(v);
  } else if constexpr (std::is_same_v<T, double>) {
    return read_f64(v);
  } else if constexpr (std::is_same_v<T, bool>) {
    return read_bool(v);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return read_string(v);
  } else if constexpr (std::is_same_v<T, json>) {
    return v;
  } else if constexpr (is_optional<T>::value) {
    if (v.is_null()) return std::nullopt;
    return read_value<typename T::value_type>(v);
  } else if constexpr (is_vector<T>::value) {
    if (!v.is_array()) fail_invalid_type(v, "a sequence");
    T out;
    out.reserve(v.size());
    for (const auto& e : v) out.push_back(read_value<typename T::value_type>(e));
    return out;
  } else {
    return read_record<T>(v);
  }
}

// Reads a record from an object (keys in byte order, unknown keys skipped, missing required fields
// reported in declaration order) or from an array (one element per field, in declaration order).
template <typename T>
T read_record(const json& v) {
  const RecordSpec<T>& spec = record_spec<T>();
  T out{};
  const std::string type_text = "struct " + spec.name;
  if (v.is_object()) {
    std::vector<bool> seen(spec.fields.size(), false);
    for (auto it = v.begin(); it != v.end(); ++it) {
      for (size_t i = 0; i < spec.fields.size(); ++i) {
        if (it.key() == spec.fields[i].key) {
          spec.fields[i].read(out, it.value());
          seen[i] = true;
          break;
        }
      }
    }
    for (size_t i = 0; i < spec.fields.size(); ++i) {
      if (!seen[i] && spec.fields[i].required) throw DecodeError(std::string("missing field `") + spec.fields[i].key + "`");
    }
    return out;
  }
  if (v.is_array()) {
    const size_t n = spec.fields.size();
    for (size_t i = 0; i < n; ++i) {
      if (i >= v.size()) {
        bool rest_defaulted = true;
        for (size_t j = i; j < n; ++j) rest_defaulted = rest_defaulted && spec.fields[j].defaulted;
        if (rest_defaulted) break;
        throw DecodeError("invalid length " + std::to_string(v.size()) + ", expected " + type_text + " with " +
                          std::to_string(n) + " elements");
      }
      spec.fields[i].read(out, v[i]);
    }
    if (v.size() > n) {
      throw DecodeError("invalid length " + std::to_string(v.size()) + ", expected fewer elements in array");
    }
    return out;
  }
  fail_invalid_type(v, type_text);
}

template <typename T>
void write_value(ojson& out, const T& value) {
  if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, bool> || std::is_same_v<T, std::string> ||
                std::is_arithmetic_v<T>) {
    out = value;
  } else if constexpr (std::is_same_v<T, json>) {
    out = ojson::parse(value.dump());
  } else if constexpr (std::is_same_v<T, ojson>) {
    out = value;
  } else if constexpr (is_optional<T>::value) {
    if (value) write_value(out, *value);
    else out = nullptr;
  } else if constexpr (is_vector<T>::value) {
    out = ojson::array();
    for (const auto& e : value) {
      ojson item;
      write_value(item, e);
      out.push_back(std::move(item));
    }
  } else {
    const RecordSpec<T>& spec = record_spec<T>();
    out = ojson::object();
    for (const auto& f : spec.fields) f.write(value, out);
  }
}

// A record (or any supported value) in its command answer form: keys in declaration order.
template <typename T>
ojson to_ojson(const T& value) {
  ojson out;
  write_value(out, value);
  return out;
}

// The same data with keys in ascending byte order at every level (the "value" form).
json to_value(const ojson& v);
template <typename T>
json to_json_value(const T& value) {
  return to_value(to_ojson(value));
}

template <typename T, typename M>
RecordField<T> field(const char* key, M T::*member) {
  return RecordField<T>{
      key,
      !is_optional<M>::value,
      [member](T& obj, const json& v) { obj.*member = read_value<M>(v); },
      [key, member](const T& obj, ojson& out) {
        ojson item;
        write_value(item, obj.*member);
        out[key] = std::move(item);
      },
      false,
      [member](T& obj, JsonTextReader& r) { obj.*member = read_text_value<M>(r); },
  };
}

// A field that keeps the member's own default when it is absent (object form) or when the array form
// ends before it; a null value is still read by the member's type (and refused unless optional).
template <typename T, typename M>
RecordField<T> defaulted_field(const char* key, M T::*member) {
  RecordField<T> f = field(key, member);
  f.required = false;
  f.defaulted = true;
  return f;
}

// An answer-only field computed from the record (not read).
template <typename T, typename F>
RecordField<T> computed_field(const char* key, F f) {
  return RecordField<T>{key, false, [](T&, const json&) {}, [key, f](const T& obj, ojson& out) {
                          ojson item;
                          write_value(item, f(obj));
                          out[key] = std::move(item);
                        }};
}

// Defines record_spec<Type>() with the given name and fields, e.g.
//   KORVANE_RECORD(CatalogCategoryInput, field("id", &CatalogCategoryInput::id), ...)
#define KORVANE_RECORD(Type, ...)                                    \
  template <>                                                        \
  const ::korvane::RecordSpec<Type>& ::korvane::record_spec<Type>() { \
    using ::korvane::field;                                          \
    using ::korvane::defaulted_field;                                \
    static const ::korvane::RecordSpec<Type> spec{#Type, {__VA_ARGS__}}; \
    return spec;                                                     \
  }

}  // namespace korvane

// The text-mode record reader completes the record framework.
#include "lib/json_text.hpp"
