#include "backend/repositories/checkout_catalog.hpp"

#include <algorithm>

#include "backend/repositories/inventory_item.hpp"
#include "backend/repositories/like_search.hpp"
#include "lib/json.hpp"

namespace korvane {

// The sellable items (active, not an add-on or variant), the category each shows under, and the catalog's order.
#define KORVANE_CHECKOUT_SELLABLE \
  " WHERE is_active = 1 AND LOWER(COALESCE(item_type, '')) NOT IN ('addon', 'variant')"
#define KORVANE_SHOWN_CATEGORY \
  "(CASE WHEN TRIM(category, char(32, 9, 10, 11, 12, 13)) = '' THEN 'General' ELSE category END)"
#define KORVANE_CHECKOUT_ORDER " ORDER BY category ASC, name ASC, id ASC"
// ?1 the trimmed search (empty: all), ?2 its LIKE pattern, ?3 the shown category (null: all).
#define KORVANE_CHECKOUT_PAGE_WHERE                                                                          \
  KORVANE_CHECKOUT_SELLABLE                                                                                  \
  " AND (?1 = '' OR name LIKE ?2 OR " KORVANE_SHOWN_CATEGORY " LIKE ?2 OR COALESCE(sku, '') LIKE ?2"         \
  " OR COALESCE(barcode, '') LIKE ?2 OR COALESCE(machine_part_id, '') LIKE ?2)"                             \
  " AND (?3 IS NULL OR " KORVANE_SHOWN_CATEGORY " = ?3)"

ItemPage page_sellable_items(db::Connection& conn, const std::optional<std::string>& search,
                             const std::optional<std::string>& category, std::int64_t offset, std::int64_t limit) {
  const LikeSearch q = like_search(search);
  // The whole catalog's pages walk the category index; a search or a category, which keeps few of its rows,
  // reads the table once and sorts what it keeps ("+category" leaves the index out).
  const bool narrowed = !q.text.empty() || category.has_value();
  auto stmt = narrowed ? conn.prepare(KORVANE_ITEM_SELECT KORVANE_CHECKOUT_PAGE_WHERE
                                      " ORDER BY +category ASC, name ASC, id ASC LIMIT ?4 OFFSET ?5")
                       : conn.prepare(KORVANE_ITEM_SELECT KORVANE_CHECKOUT_PAGE_WHERE KORVANE_CHECKOUT_ORDER
                                      " LIMIT ?4 OFFSET ?5");
  stmt.bind_all(q.text, q.pattern, category, limit, offset);
  ItemPage page;
  page.items = read_item_rows(stmt, static_cast<std::size_t>(limit));
  const auto rows = static_cast<std::int64_t>(page.items.size());
  if (rows < limit && (rows > 0 || offset == 0)) {
    // A page that is not full is the last one: the count is known without counting.
    page.total = offset + rows;
    return page;
  }
  auto count = conn.prepare("SELECT COUNT(1) FROM inventory_items" KORVANE_CHECKOUT_PAGE_WHERE);
  count.bind_all(q.text, q.pattern, category);
  if (count.step()) page.total = count.get_int(0);
  return page;
}

std::vector<std::string> sellable_item_categories(db::Connection& conn) {
  // The catalog runs in category order, so a shown category's first item is the one of its least category.
  auto stmt = conn.prepare("SELECT " KORVANE_SHOWN_CATEGORY " FROM inventory_items" KORVANE_CHECKOUT_SELLABLE
                           " GROUP BY 1 ORDER BY MIN(category) ASC");
  std::vector<std::string> out;
  while (stmt.step()) out.push_back(stmt.get_text(0));
  return out;
}

std::vector<InventoryItem> sellable_items_by_id(db::Connection& conn, const std::vector<std::int64_t>& ids) {
  // The ids travel as one bound JSON array.
  auto stmt = conn.prepare(KORVANE_ITEM_SELECT KORVANE_CHECKOUT_SELLABLE
                           " AND id IN (SELECT value FROM json_each(?1))" KORVANE_CHECKOUT_ORDER);
  stmt.bind(1, json(ids).dump());
  return read_item_rows(stmt, ids.size());
}

}  // namespace korvane
