// Inventory items (inventory.hpp): pages and searches of them, their writes and the checks of their unique fields.
#include "backend/repositories/inventory.hpp"

#include <algorithm>
#include <stdexcept>

#include "backend/repositories/atomic_writes.hpp"
#include "backend/repositories/like_search.hpp"

namespace korvane {

// A page serialises under the keys items and total, in that order.
KORVANE_RECORD(ItemPage, field("items", &ItemPage::items), field("total", &ItemPage::total))

namespace {

// The SQL must take the id as ?1 and answer one integer. A COUNT without GROUP BY gives one row
// even when nothing matches, so an unknown id yields 0 and a missing row is thrown as a failure.
std::int64_t count_by_id(db::Connection& conn, const char* sql, std::int64_t id) {
  auto stmt = conn.prepare(sql);
  stmt.bind(1, id);
  if (!stmt.step()) throw db::DbError(db::kNoRows);
  return stmt.get_int(0);
}

// Expects a probe that is already prepared and bound. Those steps run in the callers, outside the
// try, so only a failure of the step itself becomes false.
bool row_exists(db::Statement& stmt) {
  // A failed probe counts as "no row": the unique index refuses a real duplicate at the write.
  try {
    return stmt.step();
  } catch (const db::DbError&) {
    return false;
  }
}

// Fills ?1 to ?18 by position, so this order must match the placeholders of both insert_item and
// update_item. Swapping two fields of the same type would compile and store them in each other's
// columns.
void bind_item_input(db::Statement& s, const InventoryItemInput& in) {
  s.bind_all(in.name, in.category, in.item_type, in.sku, in.barcode, in.machine_part_id, in.unit, in.allows_decimal,
             in.stock_qty, in.reorder_level, in.cost_price, in.price, in.allergens, in.details_json,
             in.image_urls_json, in.show_on_kiosk, in.hide_when_out_of_stock, in.is_active);
}

}  // namespace

// ---- items ----

// The item lists' statements: the list, or with KORVANE_ONLY_IDS(n) the same condition narrowed to
// the ids of the JSON array bound to ?n. The order is also given as kItemsMatchingOrder / kCatalogOrder.
#define KORVANE_ITEMS_MATCHING_WHERE                                                    \
  " WHERE (?1 = '' OR name LIKE ?2 OR COALESCE(sku, '') LIKE ?2"                        \
  " OR COALESCE(barcode, '') LIKE ?2 OR COALESCE(machine_part_id, '') LIKE ?2)"         \
  " AND (?3 = 1 OR is_active = 1)"

db::Statement select_items_matching(db::Connection& conn, const std::optional<std::string>& search,
                                    bool include_inactive, const std::string* only_ids) {
  // The text and the pattern are bound separately: an empty text satisfies ?1 = '' and lets every
  // name through, otherwise the pattern is tried on the four columns.
  const LikeSearch q = like_search(search);
  // Both variants are joined from literals at compile time. The narrowed one has no ORDER BY, so
  // its user has to order the rows by kItemsMatchingOrder and then id.
  auto stmt = only_ids ? conn.prepare(KORVANE_ITEM_SELECT KORVANE_ITEMS_MATCHING_WHERE KORVANE_ONLY_IDS(4))
                       : conn.prepare(KORVANE_ITEM_SELECT KORVANE_ITEMS_MATCHING_WHERE " ORDER BY name ASC, id ASC");
  // This covers ?1 to ?3. ?4 exists only in the narrowed statement and is bound on its own.
  stmt.bind_all(q.text, q.pattern, include_inactive);
  if (only_ids) stmt.bind(4, *only_ids);
  return stmt;
}

std::vector<InventoryItem> search_items(db::Connection& conn, const std::optional<std::string>& search,
                                        bool include_inactive) {
  // The count of all rows bounds any search result. It only sizes the reservation, so it does not
  // need to equal the number of matches.
  const std::size_t capacity = count_inventory_items(conn);
  auto stmt = select_items_matching(conn, search, include_inactive);
  return read_item_rows(stmt, capacity);
}

namespace {

// The sort keys of item pages and their SQL expressions: what the list screens compare (texts trimmed and
// lower-cased, numbers as numbers, the flag as 1 or 0). Only these fixed texts ever enter the statement.
struct ItemSortColumn {
  const char* key;
  const char* expression;
};
// An is_active of 1 sorts after 0, so ascending "status" puts archived items first.
constexpr ItemSortColumn kItemSortColumns[] = {
    {"name", "LOWER(TRIM(name))"},   {"category", "LOWER(TRIM(category))"}, {"unit", "LOWER(TRIM(unit))"},
    {"stock_qty", "stock_qty"},      {"cost_price", "cost_price"},          {"price", "price"},
    {"status", "is_active"},
};

// Keys compare exactly, so "Name" is unknown and gives nullptr.
const char* item_sort_expression(const std::string& key) {
  for (const auto& column : kItemSortColumns)
    if (key == column.key) return column.expression;
  return nullptr;
}

}  // namespace

bool is_item_sort_key(const std::string& key) { return item_sort_expression(key) != nullptr; }

// Runs two statements over the same condition, one for the total and one for the rows. With 25
// matches, offset 20 and limit 10, the page holds 5 items and total is 25.
ItemPage page_items_matching(db::Connection& conn, const std::optional<std::string>& search, bool include_inactive,
                             const std::optional<std::string>& sort_key, bool descending, std::int64_t offset,
                             std::int64_t limit) {
  const LikeSearch q = like_search(search);
  ItemPage page;
  auto count = conn.prepare("SELECT COUNT(1) FROM inventory_items" KORVANE_ITEMS_MATCHING_WHERE);
  // The same three values go to both statements; if they differed, the total would describe
  // another list than the rows.
  count.bind_all(q.text, q.pattern, include_inactive);
  if (count.step()) page.total = count.get_int(0);
  std::string sql = KORVANE_ITEM_SELECT KORVANE_ITEMS_MATCHING_WHERE " ORDER BY ";
  if (sort_key) {
    const char* expression = item_sort_expression(*sort_key);
    // The lookup is checked before its result is appended, because appending a null pointer to a
    // string is undefined. A key outside the table never reaches the SQL text.
    if (!expression) throw std::invalid_argument("unknown item sort key");
    sql += expression;
    // The direction applies to the chosen column alone. Prices A 5, B 5, C 9 in descending order
    // give C, A, B.
    sql += descending ? " DESC, " : " ASC, ";
  }
  // The unique id ends the ordering, so rows of equal value and name keep a fixed order and do not
  // repeat or drop out between pages of unchanged data.
  sql += "name ASC, id ASC LIMIT ?4 OFFSET ?5";
  auto stmt = conn.prepare(sql);
  stmt.bind_all(q.text, q.pattern, include_inactive, limit, offset);
  // Neither the limit nor the total can be exceeded, so the smaller one is reserved: limit 50 with
  // 12 matches reserves 12.
  page.items = read_item_rows(stmt, static_cast<std::size_t>(std::min<std::int64_t>(limit, page.total)));
  return page;
}

ItemPage items_with_ids(db::Connection& conn, const std::vector<std::int64_t>& ids, bool include_inactive) {
  // The ids travel as one bound JSON array of numbers.
  const std::string id_array = json(ids).dump();
  auto stmt = conn.prepare(KORVANE_ITEM_SELECT
                           " WHERE id IN (SELECT value FROM json_each(?1)) AND (?2 = 1 OR is_active = 1)"
                           " ORDER BY name ASC, id ASC");
  stmt.bind_all(id_array, include_inactive);
  ItemPage page;
  // Each id matches at most one row, so the number of ids bounds the result even when some are
  // repeated or missing.
  page.items = read_item_rows(stmt, ids.size());
  page.total = static_cast<std::int64_t>(page.items.size());
  return page;
}

// The input fills the first 18 columns and the database sets both time stamps, which is why the
// answer is read back instead of built from the input.
InventoryItem insert_item(db::Connection& conn, const InventoryItemInput& input) {
  auto stmt = conn.prepare(
      "INSERT INTO inventory_items (name, category, item_type, sku, barcode, machine_part_id, unit, allows_decimal, "
      "stock_qty, reorder_level, cost_price, price, allergens, details_json, image_urls_json, show_on_kiosk, "
      "hide_when_out_of_stock, is_active, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, "
      "CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)");
  bind_item_input(stmt, input);
  stmt.run();
  // The row id belongs to the connection's latest insert, so it must be read before another insert
  // runs there.
  auto item = get_inventory_item(conn, conn.last_insert_rowid());
  if (!item) throw db::DbError(db::kNoRows);
  return *item;
}

// Leaves created_at alone and renews updated_at even when the input equals the stored values.
std::optional<InventoryItem> update_item(db::Connection& conn, std::int64_t id, const InventoryItemInput& input) {
  auto stmt = conn.prepare(
      "UPDATE inventory_items SET name = ?1, category = ?2, item_type = ?3, sku = ?4, barcode = ?5, "
      "machine_part_id = ?6, unit = ?7, allows_decimal = ?8, stock_qty = ?9, reorder_level = ?10, "
      "cost_price = ?11, price = ?12, allergens = ?13, details_json = ?14, image_urls_json = ?15, "
      "show_on_kiosk = ?16, hide_when_out_of_stock = ?17, is_active = ?18, updated_at = CURRENT_TIMESTAMP "
      "WHERE id = ?19");
  bind_item_input(stmt, input);
  // The id takes the number after the 18 input columns; a new input column shifts it here and in
  // the WHERE clause.
  stmt.bind(19, id);
  stmt.run();
  // SQLite counts matched rows, changed in value or not, so 0 means that no row has the id.
  if (conn.changes() == 0) return std::nullopt;
  return get_inventory_item(conn, id);
}

bool delete_item_row(db::Connection& conn, std::int64_t id) {
  // The three writes share this scope and count only once commit() is reached; an exception on the
  // way skips it.
  AtomicWrites writes(conn);
  conn.prepare("DELETE FROM catalog_item_modifiers WHERE item_id = ?1").bind(1, id).run();
  // The options themselves stay and only lose their stock item.
  conn.prepare(
          "UPDATE catalog_modifier_options SET inventory_item_id = NULL, updated_at = CURRENT_TIMESTAMP "
          "WHERE inventory_item_id = ?1")
      .bind(1, id)
      .run();
  conn.prepare("DELETE FROM inventory_items WHERE id = ?1").bind(1, id).run();
  // changes() covers the latest statement alone. After removing 3 links, 2 option references and 1
  // item it is 1, so the answer depends on the item delete coming last.
  const bool deleted = conn.changes() > 0;
  writes.commit();
  return deleted;
}

// Items without a SKU hold NULL, which = does not match, so they do not clash.
bool sku_exists(db::Connection& conn, const std::string& sku) {
  auto stmt = conn.prepare("SELECT 1 FROM inventory_items WHERE sku = ?1 LIMIT 1");
  stmt.bind(1, sku);
  return row_exists(stmt);
}

// Leaves out the item being saved, which may keep its own SKU. If item 5 holds A1, asking for A1
// with id 5 gives false and with id 6 gives true.
bool sku_exists_elsewhere(db::Connection& conn, const std::string& sku, std::int64_t item_id) {
  auto stmt = conn.prepare("SELECT 1 FROM inventory_items WHERE sku = ?1 AND id <> ?2 LIMIT 1");
  stmt.bind_all(sku, item_id);
  return row_exists(stmt);
}

// Inactive items are probed too, so an archived item still occupies its barcode.
bool barcode_exists(db::Connection& conn, const std::string& barcode) {
  auto stmt = conn.prepare("SELECT 1 FROM inventory_items WHERE barcode = ?1 LIMIT 1");
  stmt.bind(1, barcode);
  return row_exists(stmt);
}

// The same exclusion as for SKUs: an item does not clash with its own barcode.
bool barcode_exists_elsewhere(db::Connection& conn, const std::string& barcode, std::int64_t item_id) {
  auto stmt = conn.prepare("SELECT 1 FROM inventory_items WHERE barcode = ?1 AND id <> ?2 LIMIT 1");
  stmt.bind_all(barcode, item_id);
  return row_exists(stmt);
}

// Counts ledger rows of every movement type, stock counts with a difference of 0 included.
std::int64_t count_item_movements(db::Connection& conn, std::int64_t item_id) {
  return count_by_id(conn, "SELECT COUNT(1) FROM inventory_stock_movements WHERE item_id = ?1", item_id);
}

std::int64_t count_item_purchase_lines(db::Connection& conn, std::int64_t item_id) {
  return count_by_id(conn, "SELECT COUNT(1) FROM purchase_order_lines WHERE item_id = ?1", item_id);
}

std::int64_t count_item_sale_lines(db::Connection& conn, std::int64_t item_id) {
  return count_by_id(conn, "SELECT COUNT(1) FROM sales_transaction_lines WHERE item_id = ?1", item_id);
}

// Writes both flags together, so a caller changing one must pass the current value of the other.
// True also when the row already held these values.
bool update_item_kiosk_flags(db::Connection& conn, std::int64_t id, bool show_on_kiosk, bool hide_when_out_of_stock) {
  conn.prepare(
          "UPDATE inventory_items SET show_on_kiosk = ?1, hide_when_out_of_stock = ?2, "
          "updated_at = CURRENT_TIMESTAMP WHERE id = ?3")
      .bind_all(show_on_kiosk, hide_when_out_of_stock, id)
      .run();
  return conn.changes() > 0;
}

// Archiving is this flag alone: the row, its stock and its history stay, and setting it again
// restores the item.
bool update_item_active(db::Connection& conn, std::int64_t id, bool is_active) {
  conn.prepare("UPDATE inventory_items SET is_active = ?1, updated_at = CURRENT_TIMESTAMP WHERE id = ?2")
      .bind_all(is_active, id)
      .run();
  return conn.changes() > 0;
}

}  // namespace korvane
