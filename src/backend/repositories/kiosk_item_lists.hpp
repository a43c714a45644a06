#pragma once
// The item list narrowed to what the kiosk concerns: the items switched on for it, or the items it lists
// (what the owner's preview of the storefront shows). Search and archive filter as the whole list's.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/database/sqlite.hpp"
#include "backend/repositories/inventory.hpp"

namespace korvane {

enum class KioskItemFilter {
  // "Show on kiosk" on, active or not (archived ones only with include_inactive).
  kShown,
  // Active, shown on the kiosk, and not hidden for being out of stock (hide when out of stock off, or
  // stock above 0). Add-ons and variants are not left out here: the back end refuses to show them.
  kListed,
};

// search_items' statement narrowed by the filter, bound and ready to step (the 21 item columns, name
// then id order). With `only_ids` (a JSON array of item ids) it selects those of the list's items alone,
// in no particular order.
db::Statement select_kiosk_filtered_items(db::Connection& conn, KioskItemFilter filter,
                                          const std::optional<std::string>& search, bool include_inactive,
                                          const std::string* only_ids = nullptr);
std::vector<InventoryItem> list_kiosk_filtered_items(db::Connection& conn, KioskItemFilter filter,
                                                     const std::optional<std::string>& search, bool include_inactive);
// The list's items from `offset`, at most `limit` of them, and how many the whole list holds.
ItemPage page_kiosk_filtered_items(db::Connection& conn, KioskItemFilter filter,
                                   const std::optional<std::string>& search, bool include_inactive,
                                   std::int64_t offset, std::int64_t limit);

}  // namespace korvane
