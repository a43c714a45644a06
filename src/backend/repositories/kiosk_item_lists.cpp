/*
 * Selects the items that concern the kiosk, as a full list, as a set narrowed to given ids, or as
 * one page with a total. The three share one condition and one helper that binds its first four
 * parameters, so they agree on which items belong. Parameters from ?5 on belong to the single
 * statement: the ids in one, limit and offset in another.
 */
#include "backend/repositories/kiosk_item_lists.hpp"

#include <algorithm>

#include "backend/repositories/like_search.hpp"

namespace korvane {

// The whole list's search and archive filter (?1 text, ?2 pattern, ?3 include_inactive), then the kiosk's
// own condition: ?4 is 1 for the listed items. A flag counts as on only when it is exactly 1, as the
// record reads it.
#define KORVANE_KIOSK_FILTERED_WHERE                                                               \
  " WHERE (?1 = '' OR name LIKE ?2 OR COALESCE(sku, '') LIKE ?2"                                   \
  " OR COALESCE(barcode, '') LIKE ?2 OR COALESCE(machine_part_id, '') LIKE ?2)"                    \
  " AND (?3 = 1 OR is_active = 1)"                                                                 \
  " AND show_on_kiosk = 1"                                                                         \
  " AND (?4 = 0 OR (is_active = 1 AND (hide_when_out_of_stock IS NOT 1 OR stock_qty > 0)))"

namespace {

// Binds ?1 to ?4 in the order the shared condition numbers them. For kListed ?4 is 1 and demands
// an active item, so include_inactive then has no effect; for kShown it is 0 and that part is
// passed over.
db::Statement bound(db::Connection& conn, const char* sql, KioskItemFilter filter,
                    const std::optional<std::string>& search, bool include_inactive) {
  const LikeSearch q = like_search(search);
  auto stmt = conn.prepare(sql);
  stmt.bind_all(q.text, q.pattern, include_inactive, filter == KioskItemFilter::kListed);
  return stmt;
}

}  // namespace

db::Statement select_kiosk_filtered_items(db::Connection& conn, KioskItemFilter filter,
                                          const std::optional<std::string>& search, bool include_inactive,
                                          const std::string* only_ids) {
  if (!only_ids) {
    return bound(conn, KORVANE_ITEM_SELECT KORVANE_KIOSK_FILTERED_WHERE " ORDER BY name ASC, id ASC", filter, search,
                 include_inactive);
  }
  // json_each turns the array into rows, so "[3,7]" keeps only items 3 and 7, and only if they
  // also meet the condition.
  auto stmt = bound(conn, KORVANE_ITEM_SELECT KORVANE_KIOSK_FILTERED_WHERE " AND id IN (SELECT value FROM json_each(?5))",
                    filter, search, include_inactive);
  stmt.bind(5, *only_ids);
  return stmt;
}

std::vector<InventoryItem> list_kiosk_filtered_items(db::Connection& conn, KioskItemFilter filter,
                                                     const std::optional<std::string>& search, bool include_inactive) {
  const std::size_t capacity = count_inventory_items(conn);
  auto stmt = select_kiosk_filtered_items(conn, filter, search, include_inactive);
  return read_item_rows(stmt, capacity);
}

ItemPage page_kiosk_filtered_items(db::Connection& conn, KioskItemFilter filter,
                                   const std::optional<std::string>& search, bool include_inactive,
                                   std::int64_t offset, std::int64_t limit) {
  ItemPage page;
  // Counts with the same condition and bindings as the page, but without limit or offset, so the
  // total does not depend on the page asked for.
  auto count = bound(conn, "SELECT COUNT(1) FROM inventory_items" KORVANE_KIOSK_FILTERED_WHERE, filter, search,
                     include_inactive);
  if (count.step()) page.total = count.get_int(0);
  // Ordering by id after name gives items of equal name fixed places, so neighbouring pages of
  // unchanged data neither repeat nor skip one.
  auto stmt = bound(conn, KORVANE_ITEM_SELECT KORVANE_KIOSK_FILTERED_WHERE " ORDER BY name ASC, id ASC LIMIT ?5 OFFSET ?6",
                    filter, search, include_inactive);
  stmt.bind(5, limit);
  stmt.bind(6, offset);
  // The size passed is the smaller of limit and total: a limit of 50 over 12 items gives 12.
  page.items = read_item_rows(stmt, static_cast<std::size_t>(std::min<std::int64_t>(limit, page.total)));
  return page;
}

}  // namespace korvane
