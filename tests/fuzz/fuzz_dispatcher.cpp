// Fuzz target: one request line as korvane-bridge reads it, {"cmd": ..., "args": ...}, routed by the
// command dispatcher against a real database. Every command may fail; none may crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.hpp"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  json request;
  try {
    request = parse_json_strict(text);
  } catch (const DecodeError&) {
    return 0;
  }
  if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) return 0;
  const std::string cmd = request["cmd"].get<std::string>();
  // Writing backup files would only fill the disk of a long run.
  if (cmd == "create_system_backup") return 0;
  json args = request.value("args", json::object());
  CommandResult r = run_command(fuzzing::fuzz_context(), cmd, args);
  // The answer must always be writable, as the window and the bridge write it.
  (void)(r.ok ? r.value : ojson(r.error)).dump(-1, ' ', false, ojson::error_handler_t::replace);
  return 0;
}
