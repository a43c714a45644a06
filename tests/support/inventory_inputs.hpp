#pragma once
// Inputs and list views shared by the inventory tests.
#include <string>
#include <vector>

#include "lib/json.hpp"

namespace korvane::testing {

// A valid `InventoryItemInput` (whole units, stock 10, no reorder level); `changes` overrides fields.
inline json item_input(const std::string& name, const json& changes = json::object()) {
  json in = {{"name", name},
             {"category", "Drinks"},
             {"item_type", "retail"},
             {"unit", "pcs"},
             {"allows_decimal", false},
             {"stock_qty", 10},
             {"reorder_level", 0},
             {"cost_price", 10},
             {"price", 25},
             {"show_on_kiosk", true},
             {"hide_when_out_of_stock", false},
             {"is_active", true}};
  in.update(changes);
  return in;
}

// The `name` of every record of a list answer, in order.
inline std::vector<std::string> names_of(const ojson& list) {
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(e["name"].get<std::string>());
  return out;
}

// The keys of a record answer, in order.
}  // namespace korvane::testing
