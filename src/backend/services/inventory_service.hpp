#pragma once
// The bodies of the inventory commands: checks in a fixed order (the first failure is thrown as a
// CommandError with its text), normalisation, and the calls into the repositories. Database failures
// pass through as db::DbError, whose text is answered unchanged.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/database/sqlite.hpp"
#include "backend/repositories/inventory.hpp"
#include "backend/repositories/suppliers.hpp"

namespace korvane {

// Default row limits of the lists.
inline constexpr std::int64_t kDefaultMovementLimit = 200;
inline constexpr std::int64_t kDefaultPurchaseOrderLimit = 100;

// ---- items ----

// The first failing check's text, or none. `exclude_id` is the item's own id on update.
std::optional<std::string> validate_inventory_item_input(db::Connection& conn, const InventoryItemInput& input,
                                                         std::optional<std::int64_t> exclude_id);
// Trims the texts, fills the defaults of empty category, type and unit, and turns empty optional texts
// into none.
InventoryItemInput normalize_inventory_item_input(InventoryItemInput input);

InventoryItem add_inventory_item(db::Connection& conn, const InventoryItemInput& input);
InventoryItem edit_inventory_item(db::Connection& conn, std::int64_t item_id, const InventoryItemInput& input);
// Refuses an item with stock, purchase or sales history; otherwise deletes it with its catalog links.
void remove_inventory_item(db::Connection& conn, std::int64_t item_id);
void set_item_kiosk_visibility(db::Connection& conn, std::int64_t item_id, bool show_on_kiosk,
                               bool hide_when_out_of_stock);
void set_item_active(db::Connection& conn, std::int64_t item_id, bool is_active);

// The most items one page holds.
inline constexpr std::int64_t kMaxItemPageSize = 500;
// Refuses a negative offset and a limit outside 1..kMaxItemPageSize: the bounds of every page of items.
void check_item_page_bounds(std::int64_t offset, std::int64_t limit);
// A page of the item list (see page_items_matching). Refuses an unknown sort key, a negative offset and a
// limit outside 1..kMaxItemPageSize.
ItemPage load_item_page(db::Connection& conn, const std::optional<std::string>& search, bool include_inactive,
                        const std::optional<std::string>& sort_key, bool descending, std::int64_t offset,
                        std::int64_t limit);

// The most item ids one look-up names.
inline constexpr std::int64_t kMaxItemLookupIds = 500;
// Refuses a look-up of more than kMaxItemLookupIds ids.
void check_item_lookup_size(const std::vector<std::int64_t>& ids);
// The items of the given ids (see items_with_ids); refuses more than kMaxItemLookupIds ids.
ItemPage load_items_with_ids(db::Connection& conn, const std::vector<std::int64_t>& ids, bool include_inactive);

// ---- stock ----

// "Item not found." or "Item '{}' only accepts whole quantities." unless the item takes the quantity.
void ensure_whole_quantity(db::Connection& conn, std::int64_t item_id, double quantity);
StockMovement adjust_item_stock(db::Connection& conn, std::int64_t item_id, const std::string& movement_type,
                                double quantity, std::optional<double> unit_cost,
                                const std::optional<std::string>& note);
StockMovement set_item_stock_count(db::Connection& conn, std::int64_t item_id, double new_count,
                                   const std::optional<std::string>& note);
// `limit` as given by the caller (default 200), clamped: 0 or below gives 100, 500 or above gives 500.
std::vector<StockMovement> load_stock_movements(db::Connection& conn, std::optional<std::int64_t> item_id,
                                                std::int64_t limit);
std::vector<LowStockAlert> load_low_stock_alerts(db::Connection& conn);

// ---- suppliers ----

Supplier add_supplier(db::Connection& conn, const SupplierInput& input);
Supplier edit_supplier(db::Connection& conn, std::int64_t supplier_id, const SupplierInput& input);
// Refuses a supplier that a purchase order names.
void remove_supplier(db::Connection& conn, std::int64_t supplier_id);

// ---- received purchase orders ----

// Checks every line before anything is written, then books the order, its lines and their stock in
// one transaction.
PurchaseOrder receive_purchase_order(db::Connection& conn, std::optional<std::int64_t> supplier_id,
                                     const std::optional<std::string>& notes,
                                     const std::vector<PurchaseOrderLineInput>& lines);
// `limit` as given by the caller (default 100), clamped: 0 or below gives 100, 500 or above gives 500.
std::vector<PurchaseOrder> load_purchase_orders(db::Connection& conn, std::int64_t limit);

}  // namespace korvane
