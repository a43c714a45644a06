// Fuzz target: the body of a kiosk order sent to the LAN API's order route, placed against a real
// database with a small menu. Any body may be refused; none may crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "backend/lan/lan_routes.hpp"
#include "fuzz_support.hpp"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CommandContext& ctx = fuzzing::fuzz_context();
  static const bool seeded = [&] {
    ctx.state->with_db([](db::Connection& c) {
      c.execute(
          "INSERT INTO inventory_items (id, name, unit, allows_decimal, stock_qty, price) VALUES "
          "(1, 'Coffee', 'cup', 0, 1000000, 100), (2, 'Rice', 'kg', 1, 1000000, 20);"
          "INSERT INTO catalog_modifiers (id, name, modifier_kind, selection_type, max_select) "
          "VALUES (1, 'Extras', 'addon', 'multiple', 3);"
          "INSERT INTO catalog_modifier_options (id, modifier_id, name, price_delta) VALUES (11, 1, 'Shot', 25);"
          "INSERT INTO catalog_item_modifiers (item_id, modifier_id) VALUES (1, 1);");
    });
    return true;
  }();
  (void)seeded;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const lan::LanAnswer a = lan::lan_create_kiosk_order(*ctx.state, "application/json", body);
  if (a.status != 200 && a.status != 400 && a.status != 422) std::abort();
  return 0;
}
