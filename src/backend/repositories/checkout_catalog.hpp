#pragma once
// The checkout catalog as the checkout screen reads it: one page at a time, its category chips, and the
// items a kiosk order names.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/database/sqlite.hpp"
#include "backend/repositories/inventory.hpp"

namespace korvane {

// The category an item shows under: its category, or "General" when that is empty or blank.
inline constexpr const char* kShownCategoryGeneral = "General";

// One page of the sellable items (list_sellable_items' items, in its category then name order) whose
// name, shown category, SKU, barcode or machine part id contains the trimmed search (LIKE, see
// like_search.hpp), narrowed to one shown category when given; from `offset`, at most `limit` of them,
// and how many items match.
ItemPage page_sellable_items(db::Connection& conn, const std::optional<std::string>& search,
                             const std::optional<std::string>& category, std::int64_t offset, std::int64_t limit);
// The shown categories of the sellable items, each once, in the order of its first item in the catalog.
std::vector<std::string> sellable_item_categories(db::Connection& conn);
// The sellable items among `ids` (unknown and unsellable ids are left out), in the catalog's order.
std::vector<InventoryItem> sellable_items_by_id(db::Connection& conn, const std::vector<std::int64_t>& ids);

}  // namespace korvane
