// korvane-bridge: the headless back end for scripts and tests.
// Runs the program's start-up without a window, then reads one JSON request per line on standard
// input, {"cmd": "<name>", "args": {...}}, and answers one line per request, in order:
// {"ok": true, "value": <result>} or {"ok": false, "error": "<text>"}.
// Like the program it claims its data folder first: beside a running copy on the same folder it says so on
// standard error and ends with status 1, before its start-up (which moves and cleans up pictures) runs.
#include <unistd.h>

#include <asio/thread_pool.hpp>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <string>

#include "app/commands.hpp"
#include "app/startup.hpp"

using namespace korvane;

namespace {

void usage() {
  std::cerr << "usage: korvane-bridge [--lan-port N] [--kiosk-port N]\n";
  std::exit(2);
}

std::uint16_t parse_port(const char* text) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (!end || *end || v < 0 || v > 65535) usage();
  return static_cast<std::uint16_t>(v);
}

ojson answer_value(CommandContext& ctx, const std::string& line, std::shared_ptr<const std::string>& text) {
  json request;
  try {
    request = parse_json_strict(line);
  } catch (const std::exception& e) {
    return ojson{{"ok", false}, {"error", std::string("invalid request: ") + e.what()}};
  }
  if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
    return ojson{{"ok", false}, {"error", "invalid request: expected {\"cmd\": \"<name>\", \"args\": {...}}"}};
  }
  json args = json::object();
  if (auto it = request.find("args"); it != request.end() && !it->is_null()) args = std::move(*it);
  CommandResult r = run_command(ctx, request["cmd"].get<std::string>(), args, AnswerForm::kText);
  ojson out = ojson::object();
  out["ok"] = r.ok;
  if (!r.ok) out["error"] = std::move(r.error);
  else if (r.text) text = std::move(r.text);
  else out["value"] = std::move(r.value);
  return out;
}

std::string dump_replacing(const ojson& value) { return value.dump(-1, ' ', false, ojson::error_handler_t::replace); }

// The answer line of one request. A result already given as JSON text (always well-formed UTF-8) is
// put in as it is.
std::string answer_line(CommandContext& ctx, const std::string& line) {
  std::shared_ptr<const std::string> text;
  ojson out = answer_value(ctx, line, text);
  if (!text) return dump_replacing(out);
  std::string s;
  s.reserve(text->size() + 24);
  s += "{\"ok\":true,\"value\":";
  s += *text;
  s += '}';
  return s;
}

// Writes the whole line with as few write() calls as the pipe allows (one, normally): a reader waiting
// for the line end is woken once. A closed output is left to SIGPIPE, as before.
void write_line(std::string& line) {
  line += '\n';
  for (std::size_t sent = 0; sent < line.size();) {
    const ssize_t n = ::write(STDOUT_FILENO, line.data() + sent, line.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  LanOptions lan;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--lan-port" && i + 1 < argc) lan.api_port = parse_port(argv[++i]);
    else if (a == "--kiosk-port" && i + 1 < argc) lan.kiosk_page_port = parse_port(argv[++i]);
    else usage();
  }
  asio::thread_pool pool(4);
  CommandContext ctx;
  try {
    setup_application(ctx, pool, lan);
  } catch (const FatalError& e) {
    std::cerr << e.what() << std::endl;
    return 1;
  }
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    // Records keep their declaration order on the wire. Texts that hold ill-formed UTF-8 (a request
    // byte that is no character, a message quoting half of one) are answered with U+FFFD in place of
    // the bad bytes, as the window answers them.
    std::string out;
    try {
      out = answer_line(ctx, line);
    } catch (const std::exception& e) {
      out = dump_replacing(ojson{{"ok", false}, {"error", e.what()}});
    }
    write_line(out);
  }
  finish_database(ctx);
  std::_Exit(0);
}
