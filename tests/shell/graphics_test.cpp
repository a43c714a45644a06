/*
 * Runs a table of environments through the decision whether only software rendering is left,
 * filling a GraphicsEnvironment from each row and comparing the answer with the row's last field.
 */
#include "shell/graphics.hpp"

#include <gtest/gtest.h>

namespace korvane::shell {
namespace {

struct Case {
  std::optional<std::string> libgl_always_software;
  std::optional<std::string> gallium_driver;
  bool has_render_node;
  bool software;
};

TEST(Graphics, SoftwareOnlyWhenMesaIsToldSoOrThereIsNoRenderNode) {
  // One reason is enough: a missing render node decides even against "0" with "radeonsi". Driver
  // names match in either letter case, and an empty LIBGL_ALWAYS_SOFTWARE counts like an unset
  // one.
  const Case cases[] = {
      {std::nullopt, std::nullopt, true, false},
      {std::nullopt, std::nullopt, false, true},
      {"1", std::nullopt, true, true},
      {"true", std::nullopt, true, true},
      {"0", std::nullopt, true, false},
      {"false", std::nullopt, true, false},
      {"", std::nullopt, true, false},
      {std::nullopt, "llvmpipe", true, true},
      {std::nullopt, "LLVMPIPE", true, true},
      {std::nullopt, "softpipe", true, true},
      {std::nullopt, "iris", true, false},
      {"0", "radeonsi", false, true},
  };
  for (const Case& c : cases) {
    GraphicsEnvironment env{c.libgl_always_software, c.gallium_driver, c.has_render_node};
    EXPECT_EQ(software_rendering_only(env), c.software)
        << "LIBGL_ALWAYS_SOFTWARE=" << c.libgl_always_software.value_or("(unset)")
        << " GALLIUM_DRIVER=" << c.gallium_driver.value_or("(unset)") << " render node " << c.has_render_node;
  }
}

}  // namespace
}  // namespace korvane::shell
