// The stock ledger of the inventory (inventory.hpp): stock changes with their movement rows, and low stock.
#include "backend/repositories/inventory.hpp"

#include <algorithm>
#include <unordered_map>

#include "backend/repositories/atomic_writes.hpp"

namespace korvane {

KORVANE_RECORD(StockMovement, field("id", &StockMovement::id), field("item_id", &StockMovement::item_id),
               field("item_name", &StockMovement::item_name), field("movement_type", &StockMovement::movement_type),
               field("quantity", &StockMovement::quantity), field("unit_cost", &StockMovement::unit_cost),
               field("note", &StockMovement::note), field("created_at", &StockMovement::created_at))

KORVANE_RECORD(LowStockAlert, field("item_id", &LowStockAlert::item_id), field("name", &LowStockAlert::name),
               field("stock_qty", &LowStockAlert::stock_qty), field("reorder_level", &LowStockAlert::reorder_level),
               field("unit", &LowStockAlert::unit))

namespace {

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

}  // namespace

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

}  // namespace korvane
