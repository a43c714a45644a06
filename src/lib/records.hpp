#pragma once
// The record framework: a record type's fields declared once (KORVANE_RECORD), read from a JSON value
// (object and array forms) or from stored JSON text (lib/json_text.hpp), written in declaration order.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "lib/json.hpp"
#include "lib/json_text.hpp"

namespace korvane {

// Declared here for field(); defined with the text-mode readers below.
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

// ---- reading stored JSON text ----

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
