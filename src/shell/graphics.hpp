#pragma once
// Whether this machine draws OpenGL in software only. WebKit composites pages through OpenGL; with no GPU
// (llvmpipe, as under Xvfb and on many cheap PCs) that costs memory and time for nothing, so the window then
// draws without hardware acceleration. GTK-free, so it can be tested without a display.
#include <optional>
#include <string>

namespace korvane::shell {

struct GraphicsEnvironment {
  std::optional<std::string> libgl_always_software;  // LIBGL_ALWAYS_SOFTWARE
  std::optional<std::string> gallium_driver;         // GALLIUM_DRIVER
  bool has_render_node = false;                      // a /dev/dri/renderD* node this process may open
};

// Software only when Mesa is told to render in software (LIBGL_ALWAYS_SOFTWARE set to anything but empty,
// "0" or "false"; GALLIUM_DRIVER llvmpipe, softpipe or swrast), or when there is no GPU render node to use.
bool software_rendering_only(const GraphicsEnvironment& env);

// Reads the environment variables and looks for a usable render node under /dev/dri.
GraphicsEnvironment read_graphics_environment();

}  // namespace korvane::shell
