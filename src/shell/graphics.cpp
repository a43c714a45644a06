/*
 * Judges from two Mesa variables and the render nodes whether OpenGL is drawn in software.
 * read_graphics_environment gathers the facts, and software_rendering_only decides from them
 * alone, so the rule can be tried with made-up values.
 */
#include "shell/graphics.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace korvane::shell {

namespace {

std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

}  // namespace

bool software_rendering_only(const GraphicsEnvironment& env) {
  if (env.libgl_always_software) {
    std::string v = lower(*env.libgl_always_software);
    if (!v.empty() && v != "0" && v != "false") return true;
  }
  if (env.gallium_driver) {
    std::string d = lower(*env.gallium_driver);
    if (d == "llvmpipe" || d == "softpipe" || d == "swrast") return true;
  }
  // LIBGL_ALWAYS_SOFTWARE=0 does not force hardware: it falls through to the driver name and then
  // to this.
  return !env.has_render_node;
}

GraphicsEnvironment read_graphics_environment() {
  GraphicsEnvironment env;
  env.libgl_always_software = env_text("LIBGL_ALWAYS_SOFTWARE");
  env.gallium_driver = env_text("GALLIUM_DRIVER");
  std::error_code error;
  // With the error_code overload a missing /dev/dri throws nothing: the loop does not run and
  // has_render_node stays false.
  for (std::filesystem::directory_iterator it("/dev/dri", error), end; !error && it != end; it.increment(error)) {
    const auto name = it->path().filename().string();
    if (name.rfind("renderD", 0) == 0 && ::access(it->path().c_str(), R_OK | W_OK) == 0) {
      env.has_render_node = true;
      break;
    }
  }
  return env;
}

}  // namespace korvane::shell
