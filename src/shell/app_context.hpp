#pragma once
// The program's fixed identity and window configuration, and the embedded web UI: built once at
// start, before the window opens, and never changed.
#include <span>
#include <string>

#include "lib/assets.hpp"

namespace korvane::shell {

struct WindowConfig {
  std::string label = "main";
  std::string title = "korvane-pos";
  int width = 1200;   // logical pixels
  int height = 700;
  std::string page = "/index.html";
};

struct AppContext {
  std::string product_name = "korvane-pos";
  std::string version = KORVANE_VERSION;
  std::string identifier;
  WindowConfig window;
  std::span<const EmbeddedAsset> assets;
};

// Builds the context; throws std::runtime_error when the embedded UI has no page to show.
AppContext build_app_context();

// Builds the context on a thread with an 8 MiB stack and waits for it. Stops the program with
// "unable to create thread with 8MiB stack" when that thread cannot be created, and with a message
// naming the failure when building the context fails.
AppContext build_app_context_on_start_thread();

// Writes the message to standard error and ends the process at once (exit status 1).
[[noreturn]] void fatal(const std::string& message);

}  // namespace korvane::shell
