// The item lists of checkout and the kiosk (inventory.hpp).
#include "backend/repositories/inventory.hpp"

#include "backend/repositories/like_search.hpp"

namespace korvane {

// The checkout and kiosk lists' conditions (narrowed with KORVANE_ONLY_IDS(n)); the order is also given
// as kCatalogOrder.
#define KORVANE_SELLABLE_WHERE                                                          \
  " WHERE is_active = 1"                                                                \
  " AND LOWER(COALESCE(item_type, '')) NOT IN ('addon', 'variant')"                     \
  " AND (?1 = '' OR name LIKE ?2 OR COALESCE(sku, '') LIKE ?2"                          \
  " OR COALESCE(barcode, '') LIKE ?2 OR COALESCE(machine_part_id, '') LIKE ?2)"
// Takes no parameters of its own, so the ids of a narrowed read are bound as ?1; the sellable
// condition uses ?1 and ?2 and leaves ?3 for them.
#define KORVANE_KIOSK_WHERE                                                             \
  " WHERE is_active = 1"                                                                \
  " AND show_on_kiosk = 1"                                                              \
  " AND LOWER(COALESCE(item_type, '')) NOT IN ('addon', 'variant')"                     \
  " AND (hide_when_out_of_stock = 0 OR stock_qty > 0)"
// The id settles ties between items of equal category and name, so the order is total and a list
// can be mended item by item without ambiguity.
#define KORVANE_CATALOG_ORDER " ORDER BY category ASC, name ASC, id ASC"

// ---- checkout and kiosk listings ----

std::vector<InventoryItem> list_sellable_items(db::Connection& conn, const std::optional<std::string>& search) {
  const std::size_t capacity = count_inventory_items(conn);
  auto stmt = select_sellable_items(conn, search);
  return read_item_rows(stmt, capacity);
}

db::Statement select_sellable_items(db::Connection& conn, const std::optional<std::string>& search,
                                    const std::string* only_ids) {
  const LikeSearch q = like_search(search);
  // The narrowed form has no ORDER BY, so a caller that passes ids must sort the rows itself.
  auto stmt = only_ids ? conn.prepare(KORVANE_ITEM_SELECT KORVANE_SELLABLE_WHERE KORVANE_ONLY_IDS(3))
                       : conn.prepare(KORVANE_ITEM_SELECT KORVANE_SELLABLE_WHERE KORVANE_CATALOG_ORDER);
  // Fills ?1 and ?2; when the search text is empty, the test ?1 = '' holds for every row and the
  // LIKE tests no longer matter.
  stmt.bind_all(q.text, q.pattern);
  if (only_ids) stmt.bind(3, *only_ids);
  return stmt;
}

std::vector<InventoryItem> list_kiosk_items(db::Connection& conn) {
  const std::size_t capacity = count_inventory_items(conn);
  auto stmt = select_kiosk_items(conn);
  return read_item_rows(stmt, capacity);
}

db::Statement select_kiosk_items(db::Connection& conn, const std::string* only_ids) {
  if (!only_ids) return conn.prepare(KORVANE_ITEM_SELECT KORVANE_KIOSK_WHERE KORVANE_CATALOG_ORDER);
  auto stmt = conn.prepare(KORVANE_ITEM_SELECT KORVANE_KIOSK_WHERE KORVANE_ONLY_IDS(1));
  stmt.bind(1, *only_ids);
  return stmt;
}

bool kiosk_listing_enabled(db::Connection& conn) {
  try {
    auto stmt = conn.prepare("SELECT kiosk_enabled FROM store_settings LIMIT 1");
    // Without a store row the switch counts as on; only a row whose value does not read as 1 turns
    // the listing off.
    if (!stmt.step()) return true;
    return stmt.get_int(0) == 1;
  } catch (const db::DbError&) {
    // A failed read also counts as on, so a database error here does not empty the kiosk list by
    // itself.
    return true;
  }
}

std::vector<InventoryItem> list_kiosk_items_gated(db::Connection& conn) {
  // The switch is asked first, so while it is off no item is read.
  if (!kiosk_listing_enabled(conn)) return {};
  return list_kiosk_items(conn);
}

}  // namespace korvane
