/*
 * Turns a filter's name into its enum value and checks a page request before the filtered query
 * runs.
 */
#include "backend/services/kiosk_item_lists.hpp"

#include "backend/services/inventory_service.hpp"
#include "lib/json.hpp"

namespace korvane {

KioskItemFilter kiosk_item_filter_named(const std::string& name) {
  if (name == "shown") return KioskItemFilter::kShown;
  if (name == "listed") return KioskItemFilter::kListed;
  throw CommandError("Unknown kiosk filter '" + name + "'.");
}

ItemPage load_kiosk_item_page(db::Connection& conn, KioskItemFilter filter, const std::optional<std::string>& search,
                              bool include_inactive, const std::optional<std::string>& sort_key, std::int64_t offset,
                              std::int64_t limit) {
  // Even a key valid for the item list is refused, because page_kiosk_filtered_items takes no sort
  // argument. This comes before the bounds, so its text wins.
  if (sort_key) throw CommandError("A kiosk filter lists the items in name order only.");
  check_item_page_bounds(offset, limit);
  return page_kiosk_filtered_items(conn, filter, search, include_inactive, offset, limit);
}

}  // namespace korvane
