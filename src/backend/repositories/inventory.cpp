#include "backend/repositories/inventory.hpp"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <unordered_map>

#include "backend/repositories/like_search.hpp"

namespace korvane {

KORVANE_RECORD(StockMovement, field("id", &StockMovement::id), field("item_id", &StockMovement::item_id),
               field("item_name", &StockMovement::item_name), field("movement_type", &StockMovement::movement_type),
               field("quantity", &StockMovement::quantity), field("unit_cost", &StockMovement::unit_cost),
               field("note", &StockMovement::note), field("created_at", &StockMovement::created_at))

KORVANE_RECORD(LowStockAlert, field("item_id", &LowStockAlert::item_id), field("name", &LowStockAlert::name),
               field("stock_qty", &LowStockAlert::stock_qty), field("reorder_level", &LowStockAlert::reorder_level),
               field("unit", &LowStockAlert::unit))

KORVANE_RECORD(PurchaseOrderLineInput, field("item_id", &PurchaseOrderLineInput::item_id),
               field("quantity", &PurchaseOrderLineInput::quantity),
               field("unit_cost", &PurchaseOrderLineInput::unit_cost))

KORVANE_RECORD(PurchaseOrder, field("id", &PurchaseOrder::id), field("reference_no", &PurchaseOrder::reference_no),
               field("supplier_id", &PurchaseOrder::supplier_id),
               field("supplier_name", &PurchaseOrder::supplier_name), field("status", &PurchaseOrder::status),
               field("notes", &PurchaseOrder::notes), field("total_cost", &PurchaseOrder::total_cost),
               field("created_at", &PurchaseOrder::created_at))

KORVANE_RECORD(ItemPage, field("items", &ItemPage::items), field("total", &ItemPage::total))

namespace {

// Makes a group of writes all or nothing: its own BEGIN IMMEDIATE transaction, or, when the caller
// already has one open, the caller's (which then rolls back as a whole when a write fails).
class AtomicWrites {
 public:
  explicit AtomicWrites(db::Connection& conn) {
    if (!conn.in_transaction()) tx_.emplace(conn);
  }
  void commit() {
    if (tx_) tx_->commit();
  }

 private:
  std::optional<db::Transaction> tx_;
};

std::int64_t count_by_id(db::Connection& conn, const char* sql, std::int64_t id) {
  auto stmt = conn.prepare(sql);
  stmt.bind(1, id);
  if (!stmt.step()) throw db::DbError(db::kNoRows);
  return stmt.get_int(0);
}

bool row_exists(db::Statement& stmt) {
  // A failed probe counts as "no row": the unique index refuses a real duplicate at the write.
  try {
    return stmt.step();
  } catch (const db::DbError&) {
    return false;
  }
}

void bind_item_input(db::Statement& s, const InventoryItemInput& in) {
  s.bind_all(in.name, in.category, in.item_type, in.sku, in.barcode, in.machine_part_id, in.unit, in.allows_decimal,
             in.stock_qty, in.reorder_level, in.cost_price, in.price, in.allergens, in.details_json,
             in.image_urls_json, in.show_on_kiosk, in.hide_when_out_of_stock, in.is_active);
}

#define KORVANE_MOVEMENT_SELECT                                                                     \
  "SELECT m.id, m.item_id, i.name, m.movement_type, m.quantity, m.unit_cost, m.note, m.created_at " \
  "FROM inventory_stock_movements m JOIN inventory_items i ON i.id = m.item_id"

StockMovement read_movement_row(const db::Statement& s) {
  StockMovement m;
  m.id = s.get_int(0);
  m.item_id = s.get_int(1);
  m.item_name = s.get_text(2);
  m.movement_type = s.get_text(3);
  m.quantity = s.get_double(4);
  m.unit_cost = s.get_opt_double(5);
  m.note = s.get_opt_text(6);
  m.created_at = s.get_text(7);
  return m;
}

// The order with its supplier's name and the total of its lines.
#define KORVANE_PURCHASE_ORDER_SELECT                                                                   \
  "SELECT po.id, po.reference_no, po.supplier_id, s.name, po.status, po.notes, "                       \
  "COALESCE(SUM(pol.quantity * pol.unit_cost), 0) AS total_cost, po.created_at "                      \
  "FROM purchase_orders po "                                                                           \
  "LEFT JOIN suppliers s ON s.id = po.supplier_id "                                                    \
  "LEFT JOIN purchase_order_lines pol ON pol.purchase_order_id = po.id "
#define KORVANE_PURCHASE_ORDER_GROUP \
  " GROUP BY po.id, po.reference_no, po.supplier_id, s.name, po.status, po.notes, po.created_at"

PurchaseOrder read_purchase_order_row(const db::Statement& s) {
  PurchaseOrder po;
  po.id = s.get_int(0);
  po.reference_no = s.get_text(1);
  po.supplier_id = s.get_opt_int(2);
  po.supplier_name = s.get_opt_text(3);
  po.status = s.get_text(4);
  po.notes = s.get_opt_text(5);
  po.total_cost = s.get_double(6);
  po.created_at = s.get_text(7);
  return po;
}

// "PO-" and the time in Unix milliseconds; a later millisecond when an order already has that
// reference, so that two orders written in the same millisecond stay apart.
std::string next_purchase_order_reference(db::Connection& conn) {
  using namespace std::chrono;
  std::int64_t ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  if (ms < 0) ms = 0;
  auto probe = conn.prepare("SELECT 1 FROM purchase_orders WHERE reference_no = ?1 LIMIT 1");
  for (;; ++ms) {
    std::string reference = "PO-" + std::to_string(ms);
    probe.reset();
    probe.bind(1, reference);
    if (!probe.step()) return reference;
  }
}

}  // namespace

// ---- items ----

// The item lists' statements: the list, or with ONLY_IDS(n) the same condition narrowed to the ids
// of the JSON array bound to ?n. The order is also given as kItemsMatchingOrder / kCatalogOrder.
#define KORVANE_ONLY_IDS(n) " AND id IN (SELECT value FROM json_each(?" #n "))"
#define KORVANE_ITEMS_MATCHING_WHERE                                                    \
  " WHERE (?1 = '' OR name LIKE ?2 OR COALESCE(sku, '') LIKE ?2"                        \
  " OR COALESCE(barcode, '') LIKE ?2 OR COALESCE(machine_part_id, '') LIKE ?2)"         \
  " AND (?3 = 1 OR is_active = 1)"
#define KORVANE_SELLABLE_WHERE                                                          \
  " WHERE is_active = 1"                                                                \
  " AND LOWER(COALESCE(item_type, '')) NOT IN ('addon', 'variant')"                     \
  " AND (?1 = '' OR name LIKE ?2 OR COALESCE(sku, '') LIKE ?2"                          \
  " OR COALESCE(barcode, '') LIKE ?2 OR COALESCE(machine_part_id, '') LIKE ?2)"
#define KORVANE_KIOSK_WHERE                                                             \
  " WHERE is_active = 1"                                                                \
  " AND show_on_kiosk = 1"                                                              \
  " AND LOWER(COALESCE(item_type, '')) NOT IN ('addon', 'variant')"                     \
  " AND (hide_when_out_of_stock = 0 OR stock_qty > 0)"
#define KORVANE_CATALOG_ORDER " ORDER BY category ASC, name ASC, id ASC"

db::Statement select_items_matching(db::Connection& conn, const std::optional<std::string>& search,
                                    bool include_inactive, const std::string* only_ids) {
  const LikeSearch q = like_search(search);
  auto stmt = only_ids ? conn.prepare(KORVANE_ITEM_SELECT KORVANE_ITEMS_MATCHING_WHERE KORVANE_ONLY_IDS(4))
                       : conn.prepare(KORVANE_ITEM_SELECT KORVANE_ITEMS_MATCHING_WHERE " ORDER BY name ASC, id ASC");
  stmt.bind_all(q.text, q.pattern, include_inactive);
  if (only_ids) stmt.bind(4, *only_ids);
  return stmt;
}

std::vector<InventoryItem> search_items(db::Connection& conn, const std::optional<std::string>& search,
                                        bool include_inactive) {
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
constexpr ItemSortColumn kItemSortColumns[] = {
    {"name", "LOWER(TRIM(name))"},   {"category", "LOWER(TRIM(category))"}, {"unit", "LOWER(TRIM(unit))"},
    {"stock_qty", "stock_qty"},      {"cost_price", "cost_price"},          {"price", "price"},
    {"status", "is_active"},
};

const char* item_sort_expression(const std::string& key) {
  for (const auto& column : kItemSortColumns)
    if (key == column.key) return column.expression;
  return nullptr;
}

}  // namespace

bool is_item_sort_key(const std::string& key) { return item_sort_expression(key) != nullptr; }

ItemPage page_items_matching(db::Connection& conn, const std::optional<std::string>& search, bool include_inactive,
                             const std::optional<std::string>& sort_key, bool descending, std::int64_t offset,
                             std::int64_t limit) {
  const LikeSearch q = like_search(search);
  ItemPage page;
  auto count = conn.prepare("SELECT COUNT(1) FROM inventory_items" KORVANE_ITEMS_MATCHING_WHERE);
  count.bind_all(q.text, q.pattern, include_inactive);
  if (count.step()) page.total = count.get_int(0);
  std::string sql = KORVANE_ITEM_SELECT KORVANE_ITEMS_MATCHING_WHERE " ORDER BY ";
  if (sort_key) {
    const char* expression = item_sort_expression(*sort_key);
    if (!expression) throw std::invalid_argument("unknown item sort key");
    sql += expression;
    sql += descending ? " DESC, " : " ASC, ";
  }
  sql += "name ASC, id ASC LIMIT ?4 OFFSET ?5";
  auto stmt = conn.prepare(sql);
  stmt.bind_all(q.text, q.pattern, include_inactive, limit, offset);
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
  page.items = read_item_rows(stmt, ids.size());
  page.total = static_cast<std::int64_t>(page.items.size());
  return page;
}

InventoryItem insert_item(db::Connection& conn, const InventoryItemInput& input) {
  auto stmt = conn.prepare(
      "INSERT INTO inventory_items (name, category, item_type, sku, barcode, machine_part_id, unit, allows_decimal, "
      "stock_qty, reorder_level, cost_price, price, allergens, details_json, image_urls_json, show_on_kiosk, "
      "hide_when_out_of_stock, is_active, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, "
      "CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)");
  bind_item_input(stmt, input);
  stmt.run();
  auto item = get_inventory_item(conn, conn.last_insert_rowid());
  if (!item) throw db::DbError(db::kNoRows);
  return *item;
}

std::optional<InventoryItem> update_item(db::Connection& conn, std::int64_t id, const InventoryItemInput& input) {
  auto stmt = conn.prepare(
      "UPDATE inventory_items SET name = ?1, category = ?2, item_type = ?3, sku = ?4, barcode = ?5, "
      "machine_part_id = ?6, unit = ?7, allows_decimal = ?8, stock_qty = ?9, reorder_level = ?10, "
      "cost_price = ?11, price = ?12, allergens = ?13, details_json = ?14, image_urls_json = ?15, "
      "show_on_kiosk = ?16, hide_when_out_of_stock = ?17, is_active = ?18, updated_at = CURRENT_TIMESTAMP "
      "WHERE id = ?19");
  bind_item_input(stmt, input);
  stmt.bind(19, id);
  stmt.run();
  if (conn.changes() == 0) return std::nullopt;
  return get_inventory_item(conn, id);
}

bool delete_item_row(db::Connection& conn, std::int64_t id) {
  AtomicWrites writes(conn);
  conn.prepare("DELETE FROM catalog_item_modifiers WHERE item_id = ?1").bind(1, id).run();
  conn.prepare(
          "UPDATE catalog_modifier_options SET inventory_item_id = NULL, updated_at = CURRENT_TIMESTAMP "
          "WHERE inventory_item_id = ?1")
      .bind(1, id)
      .run();
  conn.prepare("DELETE FROM inventory_items WHERE id = ?1").bind(1, id).run();
  const bool deleted = conn.changes() > 0;
  writes.commit();
  return deleted;
}

bool sku_exists(db::Connection& conn, const std::string& sku) {
  auto stmt = conn.prepare("SELECT 1 FROM inventory_items WHERE sku = ?1 LIMIT 1");
  stmt.bind(1, sku);
  return row_exists(stmt);
}

bool sku_exists_elsewhere(db::Connection& conn, const std::string& sku, std::int64_t item_id) {
  auto stmt = conn.prepare("SELECT 1 FROM inventory_items WHERE sku = ?1 AND id <> ?2 LIMIT 1");
  stmt.bind_all(sku, item_id);
  return row_exists(stmt);
}

bool barcode_exists(db::Connection& conn, const std::string& barcode) {
  auto stmt = conn.prepare("SELECT 1 FROM inventory_items WHERE barcode = ?1 LIMIT 1");
  stmt.bind(1, barcode);
  return row_exists(stmt);
}

bool barcode_exists_elsewhere(db::Connection& conn, const std::string& barcode, std::int64_t item_id) {
  auto stmt = conn.prepare("SELECT 1 FROM inventory_items WHERE barcode = ?1 AND id <> ?2 LIMIT 1");
  stmt.bind_all(barcode, item_id);
  return row_exists(stmt);
}

std::int64_t count_item_movements(db::Connection& conn, std::int64_t item_id) {
  return count_by_id(conn, "SELECT COUNT(1) FROM inventory_stock_movements WHERE item_id = ?1", item_id);
}

std::int64_t count_item_purchase_lines(db::Connection& conn, std::int64_t item_id) {
  return count_by_id(conn, "SELECT COUNT(1) FROM purchase_order_lines WHERE item_id = ?1", item_id);
}

std::int64_t count_item_sale_lines(db::Connection& conn, std::int64_t item_id) {
  return count_by_id(conn, "SELECT COUNT(1) FROM sales_transaction_lines WHERE item_id = ?1", item_id);
}

bool update_item_kiosk_flags(db::Connection& conn, std::int64_t id, bool show_on_kiosk, bool hide_when_out_of_stock) {
  conn.prepare(
          "UPDATE inventory_items SET show_on_kiosk = ?1, hide_when_out_of_stock = ?2, "
          "updated_at = CURRENT_TIMESTAMP WHERE id = ?3")
      .bind_all(show_on_kiosk, hide_when_out_of_stock, id)
      .run();
  return conn.changes() > 0;
}

bool update_item_active(db::Connection& conn, std::int64_t id, bool is_active) {
  conn.prepare("UPDATE inventory_items SET is_active = ?1, updated_at = CURRENT_TIMESTAMP WHERE id = ?2")
      .bind_all(is_active, id)
      .run();
  return conn.changes() > 0;
}

// ---- stock ----

void record_stock_movement(db::Connection& conn, std::int64_t item_id, const std::string& movement_type,
                           double quantity, std::optional<double> unit_cost, const std::optional<std::string>& note) {
  AtomicWrites writes(conn);
  conn.prepare(
          "UPDATE inventory_items SET stock_qty = COALESCE(stock_qty, 0) + ?1, updated_at = CURRENT_TIMESTAMP "
          "WHERE id = ?2")
      .bind_all(quantity, item_id)
      .run();
  if (conn.changes() == 0) throw db::DbError(db::kNoRows);
  conn.prepare(
          "INSERT INTO inventory_stock_movements (item_id, movement_type, quantity, unit_cost, note, created_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, CURRENT_TIMESTAMP)")
      .bind_all(item_id, movement_type, quantity, unit_cost, note)
      .run();
  writes.commit();
}

namespace {

// One UPDATE changes the stock of up to kMostSlots items, each by up to kMostTerms quantities:
// "stock_qty = CASE id WHEN ?1 THEN COALESCE(stock_qty, 0) + ?2 + ?3 ... WHEN ... END". SQL adds the
// quantities left to right, each to the sum so far, as that many updates one after another would. The
// slots and terms of a statement are padded to a power of two (an unused slot has no item id, an unused
// term adds 0.0, which leaves every sum as it is), so that few statement texts cover every cart.
constexpr std::size_t kMostSlots = 16;
constexpr std::size_t kMostTerms = 16;

std::size_t padded(std::size_t n) {
  std::size_t k = 1;
  while (k < n) k *= 2;
  return k;
}

const std::string& stock_update_sql(std::size_t slots, std::size_t terms) {
  static const std::vector<std::vector<std::string>> texts = [] {
    std::vector<std::vector<std::string>> v(kMostSlots + 1, std::vector<std::string>(kMostTerms + 1));
    for (std::size_t s = 1; s <= kMostSlots; s *= 2) {
      for (std::size_t t = 1; t <= kMostTerms; t *= 2) {
        std::string sql = "UPDATE inventory_items SET stock_qty = CASE id";
        std::string ids;
        std::size_t p = 0;
        for (std::size_t slot = 0; slot < s; ++slot) {
          const std::string id = "?" + std::to_string(++p);
          sql += " WHEN " + id + " THEN COALESCE(stock_qty, 0)";
          for (std::size_t k = 0; k < t; ++k) sql += " + ?" + std::to_string(++p);
          ids += (slot ? ", " : "") + id;
        }
        v[s][t] = sql + " END, updated_at = CURRENT_TIMESTAMP WHERE id IN (" + ids + ")";
      }
    }
    return v;
  }();
  return texts[slots][terms];
}

const std::string& movement_insert_sql(std::size_t rows) {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> v(db::kMostBatchRows + 1);
    for (std::size_t k = 1; k <= db::kMostBatchRows; ++k) {
      v[k] = "INSERT INTO inventory_stock_movements (item_id, movement_type, quantity, unit_cost, note, created_at) "
             "VALUES " + db::values_rows(k, 5, ", CURRENT_TIMESTAMP");
    }
    return v;
  }();
  return texts[rows];
}

// Each item's quantities in the order of the changes, the items in the order they first appear.
struct ItemTerms {
  std::int64_t item_id;
  std::vector<double> quantities;
};

std::vector<ItemTerms> terms_by_item(const std::vector<StockChange>& changes) {
  std::vector<ItemTerms> items;
  std::unordered_map<std::int64_t, std::size_t> index;
  for (const StockChange& c : changes) {
    auto [it, added] = index.try_emplace(c.item_id, items.size());
    if (added) items.push_back(ItemTerms{c.item_id, {}});
    items[it->second].quantities.push_back(c.quantity);
  }
  return items;
}

// Adds the quantities [from, from + kMostTerms) of each item that has any there, in statements of at
// most kMostSlots items; a missing item fails the update.
void update_stock_round(db::Connection& conn, const std::vector<ItemTerms>& items, std::size_t from) {
  std::vector<const ItemTerms*> pending;
  for (const ItemTerms& item : items)
    if (item.quantities.size() > from) pending.push_back(&item);
  for (std::size_t i = 0; i < pending.size(); i += kMostSlots) {
    const std::size_t count = std::min(kMostSlots, pending.size() - i);
    std::size_t most_terms = 1;
    for (std::size_t k = i; k < i + count; ++k)
      most_terms = std::max(most_terms, std::min(kMostTerms, pending[k]->quantities.size() - from));
    const std::size_t slots = padded(count), terms = padded(most_terms);
    auto update = conn.prepare(stock_update_sql(slots, terms));
    int p = 0;
    for (std::size_t slot = 0; slot < slots; ++slot) {
      const ItemTerms* item = slot < count ? pending[i + slot] : nullptr;
      if (item) update.bind(++p, item->item_id);
      else update.bind(++p, db::Null{});  // matches no row
      for (std::size_t k = 0; k < terms; ++k) {
        const std::size_t q = from + k;
        update.bind(++p, item && q < item->quantities.size() ? item->quantities[q] : 0.0);
      }
    }
    update.run();
    if (conn.changes() != static_cast<int>(count)) throw db::DbError(db::kNoRows);
  }
}

}  // namespace

void record_stock_movements(db::Connection& conn, const std::vector<StockChange>& changes) {
  AtomicWrites writes(conn);
  // Stock first: every item's changes added in order, as few statements as the slots and terms allow.
  const std::vector<ItemTerms> items = terms_by_item(changes);
  std::size_t most = 0;
  for (const ItemTerms& item : items) most = std::max(most, item.quantities.size());
  for (std::size_t from = 0; from < most; from += kMostTerms) update_stock_round(conn, items, from);
  // Then the ledger rows, in order, in batches.
  for (std::size_t i = 0; i < changes.size();) {
    const std::size_t rows = db::batch_rows(changes.size() - i);
    auto insert = conn.prepare(movement_insert_sql(rows));
    int p = 0;
    for (std::size_t k = i; k < i + rows; ++k) {
      const StockChange& c = changes[k];
      insert.bind(++p, c.item_id);
      insert.bind(++p, c.movement_type);
      insert.bind(++p, c.quantity);
      insert.bind(++p, c.unit_cost);
      insert.bind(++p, c.note);
    }
    insert.run();
    i += rows;
  }
  writes.commit();
}

StockMovement apply_stock_movement(db::Connection& conn, std::int64_t item_id, const std::string& movement_type,
                                   double quantity, std::optional<double> unit_cost,
                                   const std::optional<std::string>& note) {
  AtomicWrites writes(conn);
  record_stock_movement(conn, item_id, movement_type, quantity, unit_cost, note);
  const std::int64_t movement_id = conn.last_insert_rowid();
  auto read = conn.prepare(KORVANE_MOVEMENT_SELECT " WHERE m.id = ?1");
  read.bind(1, movement_id);
  if (!read.step()) throw db::DbError(db::kNoRows);
  StockMovement movement = read_movement_row(read);
  writes.commit();
  return movement;
}

StockMovement set_stock_count(db::Connection& conn, std::int64_t item_id, double new_count,
                              const std::optional<std::string>& note) {
  // The read and the movement are one unit, so the difference is taken from the stock it is added to.
  AtomicWrites writes(conn);
  auto read = conn.prepare("SELECT stock_qty FROM inventory_items WHERE id = ?1");
  read.bind(1, item_id);
  if (!read.step()) throw db::DbError(db::kNoRows);
  const double current = read.get_double(0);
  StockMovement movement =
      apply_stock_movement(conn, item_id, kMovementStockCount, new_count - current, std::nullopt, note);
  writes.commit();
  return movement;
}

std::vector<StockMovement> query_movements(db::Connection& conn, std::optional<std::int64_t> item_id,
                                           std::int64_t limit) {
  std::vector<StockMovement> out;
  auto stmt = item_id ? conn.prepare(KORVANE_MOVEMENT_SELECT " WHERE m.item_id = ?1 ORDER BY m.id DESC LIMIT ?2")
                      : conn.prepare(KORVANE_MOVEMENT_SELECT " ORDER BY m.id DESC LIMIT ?1");
  if (item_id) stmt.bind_all(*item_id, limit);
  else stmt.bind(1, limit);
  while (stmt.step()) out.push_back(read_movement_row(stmt));
  return out;
}

#define KORVANE_LOW_STOCK_WHERE "WHERE is_active = 1 AND reorder_level > 0 AND stock_qty <= reorder_level"

std::int64_t count_low_stock(db::Connection& conn) {
  auto stmt = conn.prepare("SELECT COUNT(*) FROM inventory_items " KORVANE_LOW_STOCK_WHERE);
  stmt.step();
  return stmt.get_int(0);
}

std::vector<LowStockAlert> query_low_stock(db::Connection& conn) {
  auto stmt = conn.prepare(
      "SELECT id, name, stock_qty, reorder_level, unit FROM inventory_items " KORVANE_LOW_STOCK_WHERE
      " ORDER BY stock_qty ASC, name ASC, id ASC");
  std::vector<LowStockAlert> out;
  while (stmt.step()) {
    LowStockAlert a;
    a.item_id = stmt.get_int(0);
    a.name = stmt.get_text(1);
    a.stock_qty = stmt.get_double(2);
    a.reorder_level = stmt.get_double(3);
    a.unit = stmt.get_text(4);
    out.push_back(std::move(a));
  }
  return out;
}

// ---- checkout and kiosk listings ----

std::vector<InventoryItem> list_sellable_items(db::Connection& conn, const std::optional<std::string>& search) {
  const std::size_t capacity = count_inventory_items(conn);
  auto stmt = select_sellable_items(conn, search);
  return read_item_rows(stmt, capacity);
}

db::Statement select_sellable_items(db::Connection& conn, const std::optional<std::string>& search,
                                    const std::string* only_ids) {
  const LikeSearch q = like_search(search);
  auto stmt = only_ids ? conn.prepare(KORVANE_ITEM_SELECT KORVANE_SELLABLE_WHERE KORVANE_ONLY_IDS(3))
                       : conn.prepare(KORVANE_ITEM_SELECT KORVANE_SELLABLE_WHERE KORVANE_CATALOG_ORDER);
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
    if (!stmt.step()) return true;
    return stmt.get_int(0) == 1;
  } catch (const db::DbError&) {
    return true;
  }
}

std::vector<InventoryItem> list_kiosk_items_gated(db::Connection& conn) {
  if (!kiosk_listing_enabled(conn)) return {};
  return list_kiosk_items(conn);
}

// ---- received purchase orders ----

PurchaseOrder insert_received_purchase_order(db::Connection& conn, std::optional<std::int64_t> supplier_id,
                                             const std::optional<std::string>& notes,
                                             const std::vector<PurchaseOrderLineInput>& lines) {
  if (lines.empty()) throw CommandError("At least one purchase line is required.");
  AtomicWrites writes(conn);
  const std::string reference = next_purchase_order_reference(conn);
  conn.prepare(
          "INSERT INTO purchase_orders (supplier_id, reference_no, status, notes, created_at) "
          "VALUES (?1, ?2, 'received', ?3, CURRENT_TIMESTAMP)")
      .bind_all(supplier_id, reference, notes)
      .run();
  const std::int64_t order_id = conn.last_insert_rowid();
  const std::string note = "PO " + reference;
  auto insert_line = conn.prepare(
      "INSERT INTO purchase_order_lines (purchase_order_id, item_id, quantity, unit_cost) VALUES (?1, ?2, ?3, ?4)");
  for (const auto& line : lines) {
    insert_line.reset();
    insert_line.bind_all(order_id, line.item_id, line.quantity, line.unit_cost);
    insert_line.run();
    apply_stock_movement(conn, line.item_id, kMovementPurchase, line.quantity, line.unit_cost, note);
  }
  auto read = conn.prepare(KORVANE_PURCHASE_ORDER_SELECT "WHERE po.id = ?1" KORVANE_PURCHASE_ORDER_GROUP);
  read.bind(1, order_id);
  if (!read.step()) throw db::DbError(db::kNoRows);
  PurchaseOrder order = read_purchase_order_row(read);
  writes.commit();
  return order;
}

std::vector<PurchaseOrder> query_purchase_orders(db::Connection& conn, std::int64_t limit) {
  auto stmt = conn.prepare(KORVANE_PURCHASE_ORDER_SELECT KORVANE_PURCHASE_ORDER_GROUP " ORDER BY po.id DESC LIMIT ?1");
  stmt.bind(1, limit);
  std::vector<PurchaseOrder> out;
  while (stmt.step()) out.push_back(read_purchase_order_row(stmt));
  return out;
}

}  // namespace korvane
