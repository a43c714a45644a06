#pragma once
// The checks of the kiosk-filtered item lists: the filter's name and the page it is asked in.
#include <cstdint>
#include <optional>
#include <string>

#include "backend/database/sqlite.hpp"
#include "backend/repositories/kiosk_item_lists.hpp"

namespace korvane {

// "shown" or "listed"; anything else is refused as "Unknown kiosk filter '<name>'.".
KioskItemFilter kiosk_item_filter_named(const std::string& name);
// A page of the filtered list (see page_kiosk_filtered_items), in the list's own order. Refuses a sort
// key, a negative offset and a limit outside 1..kMaxItemPageSize.
ItemPage load_kiosk_item_page(db::Connection& conn, KioskItemFilter filter, const std::optional<std::string>& search,
                              bool include_inactive, const std::optional<std::string>& sort_key, std::int64_t offset,
                              std::int64_t limit);

}  // namespace korvane
