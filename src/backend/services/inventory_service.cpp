/*
 * Checks what callers ask of items, stock, suppliers and received purchase orders, then hands the
 * work to repository functions on the caller's connection. Saving an item runs in a fixed order:
 * the raw input is validated, normalised, its pictures stored, and only then is its row written.
 * The last three steps share one transaction, opened here unless the caller already has one.
 * Deletions look up the row first, to name it in the refusal, and then count the records that
 * still refer to it. Nothing is kept between calls, so limits and checks depend only on the
 * arguments and the database.
 */
#include "backend/services/inventory_service.hpp"

#include "backend/repositories/picture_links.hpp"
#include "backend/repositories/pictures.hpp"
#include "lib/image_list.hpp"
#include "lib/list_limit.hpp"
#include "lib/numbers.hpp"
#include "lib/text.hpp"

namespace korvane {

namespace {

// A text of blanks alone counts as missing: "  " gives the fallback, while " Drinks " gives
// "Drinks".
std::string trimmed_or(const std::string& value, const char* fallback) {
  std::string t = text::trim(value);
  return t.empty() ? std::string(fallback) : t;
}

// The ledger and order lists: 0 or below falls back to 100, and 500 is the most.
constexpr ListLimit kMovementListLimit{kDefaultMovementLimit, 100, 500};
constexpr ListLimit kPurchaseOrderListLimit{kDefaultPurchaseOrderLimit, 100, 500};

}  // namespace

// ---- items ----

std::optional<std::string> validate_inventory_item_input(db::Connection& conn, const InventoryItemInput& in,
                                                         std::optional<std::int64_t> exclude_id) {
  // Only the first failure is answered, so the order decides which text the user sees. The checks
  // that need no database come before the SKU and barcode look-ups.
  if (text::is_blank(in.name)) return "Item name is required.";
  if (in.price < 0 || in.cost_price < 0) return "Price and cost cannot be negative.";
  if (in.reorder_level < 0 || in.stock_qty < 0) return "Stock and reorder level cannot be negative.";
  if (!within_amount_limit(in.price) || !within_amount_limit(in.cost_price)) {
    return std::string("Price and cost must be less than ") + kAmountLimitText + ".";
  }
  if (!within_amount_limit(in.reorder_level) || !within_amount_limit(in.stock_qty)) {
    return std::string("Stock and reorder level must be less than ") + kAmountLimitText + ".";
  }
  // Where decimals are not allowed, a stock of 2.5 or a reorder level of 0.5 is refused; with
  // `allows_decimal` set, both pass.
  if (!in.allows_decimal && (!is_whole_quantity(in.stock_qty) || !is_whole_quantity(in.reorder_level))) {
    return "This item uses whole units only.";
  }
  if (auto refusal = check_image_list(in.image_urls_json, "item images")) return refusal;
  // The input is not normalised yet, so the SKU is trimmed here to compare the value that will be
  // stored: " A1 " is looked up as "A1". A blank SKU is none and cannot clash.
  if (auto sku = text::trim_to_option(in.sku)) {
    // On an edit the item's own row must be left out, or saving an unchanged SKU would clash with
    // itself.
    const bool clash = exclude_id ? sku_exists_elsewhere(conn, *sku, *exclude_id) : sku_exists(conn, *sku);
    if (clash) return "SKU already exists.";
  }
  // Same rule as for the SKU; if both clash, the SKU is the one reported.
  if (auto barcode = text::trim_to_option(in.barcode)) {
    const bool clash =
        exclude_id ? barcode_exists_elsewhere(conn, *barcode, *exclude_id) : barcode_exists(conn, *barcode);
    if (clash) return "Barcode already exists.";
  }
  return std::nullopt;
}

// Works on its own copy, so the caller's input stays as it was. Numbers and flags pass through
// unchanged.
InventoryItemInput normalize_inventory_item_input(InventoryItemInput in) {
  in.name = text::trim(in.name);
  in.category = trimmed_or(in.category, "Uncategorized");
  in.item_type = trimmed_or(in.item_type, "retail");
  in.unit = trimmed_or(in.unit, "pcs");
  // The list holds pointers, so the assignment changes the fields of `in` themselves; a list of
  // values would only trim copies.
  for (auto* optional_text :
       {&in.sku, &in.barcode, &in.machine_part_id, &in.allergens, &in.details_json, &in.image_urls_json}) {
    *optional_text = text::trim_to_option(*optional_text);
  }
  return in;
}

namespace {

// The input as stored: normalised, its data URLs kept in the picture table and named by their addresses
// (an address sent back by a screen stays, in its one spelling; one of no stored picture is refused). The pictures and the row are written together.
InventoryItemInput stored_input(db::Connection& conn, const InventoryItemInput& input) {
  // Normalising comes first, so a blank picture list is already none when it is checked.
  InventoryItemInput in = normalize_inventory_item_input(input);
  // The inner call finishes before the outer one starts, so a refused list is never passed on to
  // be stored.
  in.image_urls_json = store_picture_list(conn, checked_picture_list(conn, in.image_urls_json, "item images"));
  return in;
}

}  // namespace

InventoryItem add_inventory_item(db::Connection& conn, const InventoryItemInput& input) {
  // A new item has no id of its own to leave out, so its SKU and barcode are compared with those
  // of all items.
  if (auto refusal = validate_inventory_item_input(conn, input, std::nullopt)) throw CommandError(*refusal);
  // SQLite does not allow a BEGIN inside an open transaction. If the caller has one, `tx` stays
  // empty and the commit is the caller's; otherwise this function opens and commits its own.
  std::optional<db::Transaction> tx;
  if (!conn.in_transaction()) tx.emplace(conn);
  InventoryItem item = insert_item(conn, stored_input(conn, input));
  if (tx) tx->commit();
  return item;
}

InventoryItem edit_inventory_item(db::Connection& conn, std::int64_t item_id, const InventoryItemInput& input) {
  if (auto refusal = validate_inventory_item_input(conn, input, item_id)) throw CommandError(*refusal);
  std::optional<db::Transaction> tx;
  if (!conn.in_transaction()) tx.emplace(conn);
  // The pictures are stored before it is known whether the row exists. If it does not, the throw
  // below skips the commit, and a transaction opened here rolls the pictures back. Inside a
  // caller's transaction, undoing them is left to the caller.
  auto stored = update_item(conn, item_id, stored_input(conn, input));
  if (!stored) throw CommandError("Item not found.");
  if (tx) tx->commit();
  return *stored;
}

void remove_inventory_item(db::Connection& conn, std::int64_t item_id) {
  // Read before the counts, both to tell a missing item from one in use and to have its name for
  // the texts.
  auto item = get_inventory_item(conn, item_id);
  if (!item) throw CommandError("Item not found.");
  if (count_item_movements(conn, item_id) > 0) {
    throw CommandError("Cannot delete '" + item->name + "'. It already has stock movement history.");
  }
  if (count_item_purchase_lines(conn, item_id) > 0) {
    throw CommandError("Cannot delete '" + item->name + "'. It is already used in purchase orders.");
  }
  if (count_item_sale_lines(conn, item_id) > 0) {
    throw CommandError("Cannot delete '" + item->name + "'. It is already used in transaction history.");
  }
  // The row can be gone by now although the look-up found it; that gets the same answer.
  if (!delete_item_row(conn, item_id)) throw CommandError("Item not found.");
}

void set_item_kiosk_visibility(db::Connection& conn, std::int64_t item_id, bool show_on_kiosk,
                               bool hide_when_out_of_stock) {
  auto item = get_inventory_item(conn, item_id);
  if (!item) throw CommandError("Item not found.");
  // Compared without regard to case or outer blanks, so " Addon " counts as "addon".
  const std::string type = text::to_lower(text::trim(item->item_type));
  // Only showing is refused. An add-on or variant can still be hidden, and its out-of-stock flag
  // set in the same call.
  if (show_on_kiosk && (type == "addon" || type == "variant")) {
    throw CommandError(
        "Add-ons and variants stay under their parent item and cannot be shown as standalone kiosk items.");
  }
  if (!update_item_kiosk_flags(conn, item_id, show_on_kiosk, hide_when_out_of_stock)) {
    throw CommandError("Item not found.");
  }
}

// Needs no look-up, as the update itself tells whether the item exists. History is not checked, so
// an item that remove_inventory_item refuses can still be made inactive.
void set_item_active(db::Connection& conn, std::int64_t item_id, bool is_active) {
  if (!update_item_active(conn, item_id, is_active)) throw CommandError("Item not found.");
}

// Values out of range are refused here, not clamped as in the movement and order lists: a limit of
// 0 is an error, while load_stock_movements turns it into 100. The kiosk lists use the same check.
void check_item_page_bounds(std::int64_t offset, std::int64_t limit) {
  if (offset < 0) throw CommandError("The offset cannot be negative.");
  if (limit < 1 || limit > kMaxItemPageSize) {
    throw CommandError("A page holds 1 to " + std::to_string(kMaxItemPageSize) + " items.");
  }
}

void check_item_lookup_size(const std::vector<std::int64_t>& ids) {
  // Ids are counted as given, repeats included: 500 pass and 501 are refused. An empty list
  // passes.
  if (static_cast<std::int64_t>(ids.size()) > kMaxItemLookupIds) {
    throw CommandError("At most " + std::to_string(kMaxItemLookupIds) + " item ids can be looked up at once.");
  }
}

ItemPage load_item_page(db::Connection& conn, const std::optional<std::string>& search, bool include_inactive,
                        const std::optional<std::string>& sort_key, bool descending, std::int64_t offset,
                        std::int64_t limit) {
  // Checked before the bounds, so a request wrong in both gets this text. No sort key at all is
  // accepted and passed on as none.
  if (sort_key && !is_item_sort_key(*sort_key)) throw CommandError("Unknown sort column '" + *sort_key + "'.");
  check_item_page_bounds(offset, limit);
  return page_items_matching(conn, search, include_inactive, sort_key, descending, offset, limit);
}

ItemPage load_items_with_ids(db::Connection& conn, const std::vector<std::int64_t>& ids, bool include_inactive) {
  check_item_lookup_size(ids);
  return items_with_ids(conn, ids, include_inactive);
}

// ---- stock ----

void ensure_whole_quantity(db::Connection& conn, std::int64_t item_id, double quantity) {
  auto item = get_inventory_item(conn, item_id);
  if (!item) throw CommandError("Item not found.");
  // An item that allows decimals takes 0.25; another takes 2 but not 0.25. Sign and size are not
  // judged here, so callers add their own checks.
  if (item->allows_decimal || is_whole_quantity(quantity)) return;
  throw CommandError("Item '" + item->name + "' only accepts whole quantities.");
}

StockMovement adjust_item_stock(db::Connection& conn, std::int64_t item_id, const std::string& movement_type,
                                double quantity, std::optional<double> unit_cost,
                                const std::optional<std::string>& note) {
  // Comes first, so an unknown item is reported as such even when the quantity is zero.
  ensure_whole_quantity(conn, item_id, quantity);
  if (quantity == 0) throw CommandError("Quantity cannot be zero.");
  if (!within_amount_limit(quantity)) throw CommandError(std::string("Quantity must be less than ") + kAmountLimitText + ".");
  // The cost is optional; without one there is nothing to check, and none is passed on.
  if (unit_cost && !within_amount_limit(*unit_cost)) {
    throw CommandError(std::string("Unit cost must be less than ") + kAmountLimitText + ".");
  }
  return apply_stock_movement(conn, item_id, movement_type, quantity, unit_cost, note);
}

// `new_count` is the stock as counted, not a change to it. There is no zero check as in
// adjust_item_stock, because an empty shelf is a valid count.
StockMovement set_item_stock_count(db::Connection& conn, std::int64_t item_id, double new_count,
                                   const std::optional<std::string>& note) {
  ensure_whole_quantity(conn, item_id, new_count);
  if (!within_amount_limit(new_count)) throw CommandError(std::string("Stock count must be less than ") + kAmountLimitText + ".");
  return set_stock_count(conn, item_id, new_count, note);
}

std::vector<StockMovement> load_stock_movements(db::Connection& conn, std::optional<std::int64_t> item_id,
                                                std::int64_t limit) {
  return query_movements(conn, item_id, kMovementListLimit(limit));
}

std::vector<LowStockAlert> load_low_stock_alerts(db::Connection& conn) { return query_low_stock(conn); }

// ---- suppliers ----

Supplier add_supplier(db::Connection& conn, const SupplierInput& input) {
  // The name is the only field checked; the input is then passed on as given.
  if (text::is_blank(input.name)) throw CommandError("Supplier name is required.");
  return insert_supplier(conn, input);
}

Supplier edit_supplier(db::Connection& conn, std::int64_t supplier_id, const SupplierInput& input) {
  if (text::is_blank(input.name)) throw CommandError("Supplier name is required.");
  if (!update_supplier_row(conn, supplier_id, input)) throw CommandError("Supplier not found.");
  // The update answers only whether it found the row, so the supplier is read back to return what
  // is stored.
  auto stored = get_supplier(conn, supplier_id);
  if (!stored) throw CommandError("Supplier not found.");
  return *stored;
}

void remove_supplier(db::Connection& conn, std::int64_t supplier_id) {
  auto supplier = get_supplier(conn, supplier_id);
  if (!supplier) throw CommandError("Supplier not found.");
  // Counted before the delete, so that a supplier in use is refused with its name and the reason.
  if (count_supplier_purchase_orders(conn, supplier_id) > 0) {
    throw CommandError("Cannot delete '" + supplier->name + "'. It is already used in purchase order history.");
  }
  if (!delete_supplier_row(conn, supplier_id)) throw CommandError("Supplier not found.");
}

// ---- received purchase orders ----

PurchaseOrder receive_purchase_order(db::Connection& conn, std::optional<std::int64_t> supplier_id,
                                     const std::optional<std::string>& notes,
                                     const std::vector<PurchaseOrderLineInput>& lines) {
  if (lines.empty()) throw CommandError("At least one purchase line is required.");
  // A separate pass over the lines: a fault in the third must be found before the first two have
  // changed any stock.
  for (const auto& line : lines) {
    if (line.quantity <= 0) throw CommandError("Purchase quantity must be greater than zero.");
    // A cost of zero is accepted, as for goods received free, whereas a quantity of zero is not.
    if (line.unit_cost < 0) throw CommandError("Unit cost cannot be negative.");
    if (!within_amount_limit(line.quantity) || !within_amount_limit(line.unit_cost)) {
      throw CommandError(std::string("Purchase quantity and unit cost must be less than ") + kAmountLimitText + ".");
    }
    // Also proves that the item exists. It reads the database, so it runs after the plain number
    // checks of its line.
    ensure_whole_quantity(conn, line.item_id, line.quantity);
  }
  return insert_received_purchase_order(conn, supplier_id, notes, lines);
}

std::vector<PurchaseOrder> load_purchase_orders(db::Connection& conn, std::int64_t limit) {
  return query_purchase_orders(conn, kPurchaseOrderListLimit(limit));
}

}  // namespace korvane
