// Fuzz target: the readers of JSON text stored in the database (kiosk look and screensaver, add-on
// selections, picture lists, and the text reader itself). Any text may be refused; none may crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "backend/repositories/kiosk_config.hpp"
#include "backend/services/checkout_service.hpp"
#include "lib/image_list.hpp"
#include "lib/json_text.hpp"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    JsonTextReader r(text);
    (void)r.read_any();
    r.end();
  } catch (const DecodeError&) {
  }
  (void)parse_kiosk_display_config(text);
  (void)parse_kiosk_screensaver_config(text);
  try {
    (void)parse_modifier_selection(text);
  } catch (const CommandError&) {
  }
  try {
    (void)check_image_list(text, "Item");
  } catch (const CommandError&) {
  }
  return 0;
}
