#pragma once
// What the page sends to the program, read without GTK: bridge calls and links to open.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "lib/json.hpp"

namespace korvane::shell {

// The name of the script message handler of the command bridge:
// window.webkit.messageHandlers.korvane.postMessage({cmd, args}) answers a Promise.
inline constexpr const char* kBridgeHandler = "korvane";
// The handler that the link opener's page script posts an address to.
inline constexpr const char* kOpenUrlHandler = "korvaneOpenUrl";
// The handler that the page posts true or false to while the kiosk takes or gives back the window.
inline constexpr const char* kKioskLockHandler = "korvaneKioskLock";

// The shell's own command: answers the version text.
inline constexpr std::string_view kVersionCommand = "plugin:app|version";

struct BridgeCall {
  std::string cmd;
  json args;  // an object unless the page sent something else; absent or null arguments give {}
};

// Reads a bridge message (the JSON text of the posted value). An answer that is a string is the
// error text that the call is rejected with.
std::variant<BridgeCall, std::string> read_bridge_call(std::string_view message_json);

// The answer of a shell command (name starting with "plugin:"), or none when the name is not one.
// Fails with "Command {} not found" for a shell command that the program does not grant.
struct ShellAnswer {
  bool ok;
  ojson value;
  std::string error;
};
std::optional<ShellAnswer> answer_shell_command(std::string_view cmd);

// The JSON text handed to the page for a result (invalid UTF-8 replaced, never throws).
std::string result_json_text(const ojson& value);

// Whether the window's document at this address is the program's own page, the only one that may use the
// bridge, the link opener and the kiosk lock: an app://localhost/ address other than a picture's (a picture
// opened as a document is no page of ours, and nothing in it may reach the program).
bool is_app_page(std::string_view uri);

// Whether the link opener may hand this address to the system: http, https, mailto and tel only.
bool is_openable_url(std::string_view url);

}  // namespace korvane::shell
