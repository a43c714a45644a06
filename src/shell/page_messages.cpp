/*
 * Reads what the page sends and words what it gets back, without GTK. A message goes through
 * read_bridge_call; its command name can then be tried with answer_shell_command, where no answer
 * means the name is not the shell's. The two address checks work on the text alone and refuse
 * whatever they do not recognise.
 */
#include "shell/page_messages.hpp"

#include "app/commands.hpp"
#include "lib/picture_address.hpp"
#include "lib/text.hpp"

namespace korvane::shell {

std::variant<BridgeCall, std::string> read_bridge_call(std::string_view message_json) {
  json message;
  try {
    message = json::parse(message_json);
  } catch (const json::exception&) {
    return std::string("invalid command call: expected {cmd, args}");
  }
  if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string())
    return std::string("invalid command call: expected {cmd, args}");
  BridgeCall call{message["cmd"].get<std::string>(), json::object()};
  auto args = message.find("args");
  // Arguments of another kind, such as an array, are passed on as they came.
  if (args != message.end() && !args->is_null()) call.args = *args;
  return call;
}

std::optional<ShellAnswer> answer_shell_command(std::string_view cmd) {
  // Comes before the prefix test, because the version command starts with "plugin:" too.
  if (cmd == kVersionCommand) return ShellAnswer{true, ojson(KORVANE_VERSION), {}};
  if (cmd.starts_with("plugin:")) return ShellAnswer{false, nullptr, command_not_found_text(cmd)};
  return std::nullopt;
}

std::string result_json_text(const ojson& value) {
  return value.dump(-1, ' ', false, ojson::error_handler_t::replace);
}

bool is_app_page(std::string_view uri) {
  constexpr std::string_view origin = "app://localhost";
  if (!uri.starts_with(origin)) return false;
  const std::string_view path = uri.substr(origin.size(), uri.find_first_of("?#") - origin.size());
  return path.starts_with('/') && !path.starts_with(pictures::kAddressPrefix);
}

bool is_openable_url(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme = text::to_lower_ascii(url.substr(0, colon));
  if (scheme == "mailto" || scheme == "tel") return colon + 1 < url.size();
  if (scheme == "http" || scheme == "https") return url.substr(colon + 1).starts_with("//") && colon + 3 < url.size();
  return false;
}

}  // namespace korvane::shell
