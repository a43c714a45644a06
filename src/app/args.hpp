#pragma once
// Reads a command's arguments from its JSON object by camelCase key, with the bridge's refusal texts.
#include <string>
#include <string_view>

#include "lib/records.hpp"

namespace korvane {

class Args {
 public:
  Args(std::string command, const json& object) : command_(std::move(command)), object_(object) {}

  // A required argument; absent (or arguments that are no object) answers
  // "invalid args `key` for command `cmd`: command cmd missing required key key".
  template <typename T>
  T required(const char* key) const {
    const json* v = find(key);
    if (!v) fail(key, "command " + command_ + " missing required key " + key);
    try {
      return read_value<T>(*v);
    } catch (const DecodeError& e) {
      fail(key, e.what());
    }
  }

  // An optional argument: absent or null gives none.
  template <typename T>
  std::optional<T> optional(const char* key) const {
    const json* v = find(key);
    if (!v || v->is_null()) return std::nullopt;
    try {
      return read_value<T>(*v);
    } catch (const DecodeError& e) {
      fail(key, e.what());
    }
  }

  const std::string& command() const { return command_; }
  const json& object() const { return object_; }

 private:
  const json* find(const char* key) const {
    if (!object_.is_object()) return nullptr;
    auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
  }
  [[noreturn]] void fail(const char* key, const std::string& reason) const {
    throw CommandError(std::string("invalid args `") + key + "` for command `" + command_ + "`: " + reason);
  }

  std::string command_;
  const json& object_;
};

}  // namespace korvane
