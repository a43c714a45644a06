// Received purchase orders (inventory.hpp): an order, its lines and the stock they bring in.
#include "backend/repositories/inventory.hpp"

#include <chrono>

#include "backend/repositories/atomic_writes.hpp"

namespace korvane {

// The quoted names are the record's keys and are independent of the column names in the SQL below.
// Renaming a member leaves the key alone, while changing a quoted name changes what readers and
// writers of the record must use.
KORVANE_RECORD(PurchaseOrderLineInput, field("item_id", &PurchaseOrderLineInput::item_id),
               field("quantity", &PurchaseOrderLineInput::quantity),
               field("unit_cost", &PurchaseOrderLineInput::unit_cost))

KORVANE_RECORD(PurchaseOrder, field("id", &PurchaseOrder::id), field("reference_no", &PurchaseOrder::reference_no),
               field("supplier_id", &PurchaseOrder::supplier_id),
               field("supplier_name", &PurchaseOrder::supplier_name), field("status", &PurchaseOrder::status),
               field("notes", &PurchaseOrder::notes), field("total_cost", &PurchaseOrder::total_cost),
               field("created_at", &PurchaseOrder::created_at))

namespace {

// The order with its supplier's name and the total of its lines.
#define KORVANE_PURCHASE_ORDER_SELECT                                                                   \
  "SELECT po.id, po.reference_no, po.supplier_id, s.name, po.status, po.notes, "                       \
  "COALESCE(SUM(pol.quantity * pol.unit_cost), 0) AS total_cost, po.created_at "                      \
  "FROM purchase_orders po "                                                                           \
  "LEFT JOIN suppliers s ON s.id = po.supplier_id "                                                    \
  "LEFT JOIN purchase_order_lines pol ON pol.purchase_order_id = po.id "
// The grouping folds the joined lines into one row per order and lists each plain column of the
// select. It starts with a space because it is glued straight after "?1" or after the joins. An
// order without lines still gives one row, with total 0; lines of 2 at 10.50 and 3 at 4.00 give
// 33.
#define KORVANE_PURCHASE_ORDER_GROUP \
  " GROUP BY po.id, po.reference_no, po.supplier_id, s.name, po.status, po.notes, po.created_at"

// Reads by position, so the numbers follow the column order of KORVANE_PURCHASE_ORDER_SELECT: a
// column added in the middle shifts every index after it. The supplier's id and name may be NULL
// and are read as optionals.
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
  // A clock set before 1970 gives a negative count, which would put a second minus sign into the
  // reference.
  if (ms < 0) ms = 0;
  auto probe = conn.prepare("SELECT 1 FROM purchase_orders WHERE reference_no = ?1 LIMIT 1");
  // If PO-1000 and PO-1001 are taken, the third pass answers PO-1002. The statement is prepared
  // once and reset before each new binding.
  for (;; ++ms) {
    std::string reference = "PO-" + std::to_string(ms);
    probe.reset();
    probe.bind(1, reference);
    if (!probe.step()) return reference;
  }
}

}  // namespace

// ---- received purchase orders ----

PurchaseOrder insert_received_purchase_order(db::Connection& conn, std::optional<std::int64_t> supplier_id,
                                             const std::optional<std::string>& notes,
                                             const std::vector<PurchaseOrderLineInput>& lines) {
  // Checked before anything is written, so a refused order leaves neither a row nor a used
  // reference.
  if (lines.empty()) throw CommandError("At least one purchase line is required.");
  // Spans the order row, its lines and the stock movements up to commit(); an exception on the way
  // skips that call.
  AtomicWrites writes(conn);
  const std::string reference = next_purchase_order_reference(conn);
  conn.prepare(
          "INSERT INTO purchase_orders (supplier_id, reference_no, status, notes, created_at) "
          "VALUES (?1, ?2, 'received', ?3, CURRENT_TIMESTAMP)")
      .bind_all(supplier_id, reference, notes)
      .run();
  // Taken before the lines are inserted, since each further insert on this connection changes
  // last_insert_rowid().
  const std::int64_t order_id = conn.last_insert_rowid();
  const std::string note = "PO " + reference;
  auto insert_line = conn.prepare(
      "INSERT INTO purchase_order_lines (purchase_order_id, item_id, quantity, unit_cost) VALUES (?1, ?2, ?3, ?4)");
  for (const auto& line : lines) {
    insert_line.reset();
    insert_line.bind_all(order_id, line.item_id, line.quantity, line.unit_cost);
    insert_line.run();
    // The movement gets the quantity and unit cost of the line just written, and its note ties it
    // to the order: reference PO-1000 gives the note "PO PO-1000". An item on two lines gets two
    // movements.
    apply_stock_movement(conn, line.item_id, kMovementPurchase, line.quantity, line.unit_cost, note);
  }
  // Read back rather than built from the arguments: the time stamp, the supplier's name and the
  // total come from the database.
  auto read = conn.prepare(KORVANE_PURCHASE_ORDER_SELECT "WHERE po.id = ?1" KORVANE_PURCHASE_ORDER_GROUP);
  read.bind(1, order_id);
  if (!read.step()) throw db::DbError(db::kNoRows);
  PurchaseOrder order = read_purchase_order_row(read);
  // Committed after the read-back, so an order that cannot be read is not kept.
  writes.commit();
  return order;
}

// Newest first by id. SQLite takes a negative limit as no limit, and 0 gives an empty list.
std::vector<PurchaseOrder> query_purchase_orders(db::Connection& conn, std::int64_t limit) {
  auto stmt = conn.prepare(KORVANE_PURCHASE_ORDER_SELECT KORVANE_PURCHASE_ORDER_GROUP " ORDER BY po.id DESC LIMIT ?1");
  stmt.bind(1, limit);
  std::vector<PurchaseOrder> out;
  while (stmt.step()) out.push_back(read_purchase_order_row(stmt));
  return out;
}

}  // namespace korvane
