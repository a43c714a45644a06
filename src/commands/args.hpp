#pragma once
// A command's declared arguments, and their reading from its JSON object by camelCase key, with the
// bridge's refusal texts.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "lib/records.hpp"

namespace korvane {

// One declared argument: its key, whether it must be given, and for an optional one the value it takes
// when it is absent or null (null: it has none then).
struct ArgSpec {
  std::string name;
  bool required = false;
  json default_value;
};
using ArgList = std::vector<ArgSpec>;

inline ArgSpec required_arg(std::string name) { return ArgSpec{std::move(name), true, nullptr}; }
inline ArgSpec optional_arg(std::string name, json default_value = nullptr) {
  return ArgSpec{std::move(name), false, std::move(default_value)};
}

class Args {
 public:
  Args(std::string command, const ArgList& declared, const json& object)
      : command_(std::move(command)), declared_(declared), object_(object) {}

  // A required argument; absent (or arguments that are no object) answers
  // "invalid args `key` for command `cmd`: command cmd missing required key key".
  template <typename T>
  T required(const char* key) const {
    declared(key);
    const json* v = find(key);
    if (!v) fail(key, "command " + command_ + " missing required key " + key);
    try {
      return read_value<T>(*v);
    } catch (const DecodeError& e) {
      fail(key, e.what());
    }
  }

  // An optional argument: absent or null gives its declared default, or none when it has none.
  template <typename T>
  std::optional<T> optional(const char* key) const {
    const ArgSpec& spec = declared(key);
    const json* v = find(key);
    if (!v || v->is_null()) {
      if (spec.default_value.is_null()) return std::nullopt;
      return read_value<T>(spec.default_value);
    }
    try {
      return read_value<T>(*v);
    } catch (const DecodeError& e) {
      fail(key, e.what());
    }
  }

  // An optional argument that has a declared default: its value, or the default.
  template <typename T>
  T with_default(const char* key) const {
    std::optional<T> v = optional<T>(key);
    if (!v) throw std::logic_error("argument " + std::string(key) + " of " + command_ + " has no default");
    return std::move(*v);
  }

  const std::string& command() const { return command_; }
  const json& object() const { return object_; }

 private:
  // The row of a key the handler reads; a key its command does not declare is a fault of the handler.
  const ArgSpec& declared(const char* key) const {
    for (const auto& a : declared_)
      if (a.name == key) return a;
    throw std::logic_error("command " + command_ + " reads the undeclared argument " + key);
  }
  const json* find(const char* key) const {
    if (!object_.is_object()) return nullptr;
    auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
  }
  [[noreturn]] void fail(const char* key, const std::string& reason) const {
    throw CommandError(std::string("invalid args `") + key + "` for command `" + command_ + "`: " + reason);
  }

  std::string command_;
  const ArgList& declared_;
  const json& object_;
};

}  // namespace korvane
