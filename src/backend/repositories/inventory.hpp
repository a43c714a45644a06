#pragma once
// SQL of the inventory: items, the stock movement ledger, low-stock alerts, received purchase orders
// and the checkout and kiosk item listings. Every function takes the open connection; the caller holds
// the state's locks. Failures are db::DbError (SQLite's text, "Query returned no rows", ...).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/database/sqlite.hpp"
#include "backend/repositories/inventory_item.hpp"
#include "lib/records.hpp"

namespace korvane {

// ---- records ----

// One ledger row with its item's current name.
struct StockMovement {
  std::int64_t id = 0;
  std::int64_t item_id = 0;
  std::string item_name;
  std::string movement_type;
  double quantity = 0;
  std::optional<double> unit_cost;
  std::optional<std::string> note;
  std::string created_at;
};
template <>
const RecordSpec<StockMovement>& record_spec<StockMovement>();

struct LowStockAlert {
  std::int64_t item_id = 0;
  std::string name;
  double stock_qty = 0;
  double reorder_level = 0;
  std::string unit;
};
template <>
const RecordSpec<LowStockAlert>& record_spec<LowStockAlert>();

struct PurchaseOrderLineInput {
  std::int64_t item_id = 0;
  double quantity = 0;
  double unit_cost = 0;
};
template <>
const RecordSpec<PurchaseOrderLineInput>& record_spec<PurchaseOrderLineInput>();

struct PurchaseOrder {
  std::int64_t id = 0;
  std::string reference_no;
  std::optional<std::int64_t> supplier_id;
  std::optional<std::string> supplier_name;
  std::string status;
  std::optional<std::string> notes;
  double total_cost = 0;
  std::string created_at;
};
template <>
const RecordSpec<PurchaseOrder>& record_spec<PurchaseOrder>();

// Movement types written by the program besides the free types of adjustments.
inline constexpr const char* kMovementStockCount = "stock_count";
inline constexpr const char* kMovementPurchase = "purchase";
inline constexpr const char* kMovementSale = "sale";
inline constexpr const char* kMovementSaleAddon = "sale-addon";

// ---- items ----

// Items whose name, SKU, barcode or machine part id contains the trimmed search (LIKE, see
// like_search.hpp); archived ones only with include_inactive. Name order.
std::vector<InventoryItem> search_items(db::Connection& conn, const std::optional<std::string>& search,
                                        bool include_inactive);
// The statement of search_items, bound and ready to step (the 21 item columns). With `only_ids` (a
// JSON array of item ids) it selects those of the list's items alone, in no particular order.
db::Statement select_items_matching(db::Connection& conn, const std::optional<std::string>& search,
                                    bool include_inactive, const std::string* only_ids = nullptr);
// The list's order: by these columns' texts (indexes in the 21 item columns: name), then by id.
inline constexpr int kItemsMatchingOrder[] = {1};
// One page of search_items' list sorted by a column, and how many items the whole list holds.
struct ItemPage {
  std::vector<InventoryItem> items;
  std::int64_t total = 0;
};
template <>
const RecordSpec<ItemPage>& record_spec<ItemPage>();
// The columns an item page sorts by: the lower-cased trimmed text of name, category or unit, the number
// of stock_qty, cost_price or price, or the active flag ("status"). Items of the same value keep the
// list's own order (name, then id), in either direction.
bool is_item_sort_key(const std::string& key);
// The items of search_items' list, sorted by `sort_key` (none: the list's own order), from `offset`, at
// most `limit` of them. `sort_key` must be one of is_item_sort_key's.
ItemPage page_items_matching(db::Connection& conn, const std::optional<std::string>& search, bool include_inactive,
                             const std::optional<std::string>& sort_key, bool descending, std::int64_t offset,
                             std::int64_t limit);
// The items of the given ids that exist (archived ones only with include_inactive), in the list's order
// (name, then id); an id given twice is answered once. `total` is how many were found.
ItemPage items_with_ids(db::Connection& conn, const std::vector<std::int64_t>& ids, bool include_inactive);
// Inserts a validated, normalised input and answers the row read back.
InventoryItem insert_item(db::Connection& conn, const InventoryItemInput& input);
// Overwrites all 18 input columns (stock included, without a movement); none when no row has the id.
std::optional<InventoryItem> update_item(db::Connection& conn, std::int64_t id, const InventoryItemInput& input);
// Removes the item's modifier links, unlinks the modifier options that drew stock from it and deletes
// the row, all or nothing. True when an item row was deleted.
bool delete_item_row(db::Connection& conn, std::int64_t id);

// Uniqueness probes (exact, case-sensitive text comparison).
bool sku_exists(db::Connection& conn, const std::string& sku);
bool sku_exists_elsewhere(db::Connection& conn, const std::string& sku, std::int64_t item_id);
bool barcode_exists(db::Connection& conn, const std::string& barcode);
bool barcode_exists_elsewhere(db::Connection& conn, const std::string& barcode, std::int64_t item_id);

// History that blocks an item delete.
std::int64_t count_item_movements(db::Connection& conn, std::int64_t item_id);
std::int64_t count_item_purchase_lines(db::Connection& conn, std::int64_t item_id);
std::int64_t count_item_sale_lines(db::Connection& conn, std::int64_t item_id);

// Single-column flag writes; false when no row has the id.
bool update_item_kiosk_flags(db::Connection& conn, std::int64_t id, bool show_on_kiosk, bool hide_when_out_of_stock);
bool update_item_active(db::Connection& conn, std::int64_t id, bool is_active);

// ---- stock ----

// The one operation that changes stock: adds `quantity` (signed) to the item's stock, writes one
// ledger row and answers it. Nothing is validated besides the item's existence ("Query returned no
// rows" when no item has the id, nothing written). The update and the ledger row are all or nothing:
// outside a transaction it opens its own; inside one (checkout, kiosk order, purchase order) it runs
// in the caller's, which must roll back when this throws.
StockMovement apply_stock_movement(db::Connection& conn, std::int64_t item_id, const std::string& movement_type,
                                   double quantity, std::optional<double> unit_cost,
                                   const std::optional<std::string>& note);
// apply_stock_movement without reading the ledger row back (its id is conn.last_insert_rowid()).
void record_stock_movement(db::Connection& conn, std::int64_t item_id, const std::string& movement_type,
                           double quantity, std::optional<double> unit_cost, const std::optional<std::string>& note);
// One change of a batch written by record_stock_movements.
struct StockChange {
  std::int64_t item_id = 0;
  std::string movement_type;
  double quantity = 0;
  std::optional<double> unit_cost;
  std::optional<std::string> note;
};
// record_stock_movement for each change in turn, in fewer statements: the same stock figures (each
// item's stock added to by each of its quantities in order), the same ledger rows in the same order,
// the same failure ("Query returned no rows" for a missing item). Runs in the caller's transaction when
// there is one, as record_stock_movement does.
void record_stock_movements(db::Connection& conn, const std::vector<StockChange>& changes);
// Sets the item's stock to a counted figure through a "stock_count" movement of the difference (written
// even when it is 0).
StockMovement set_stock_count(db::Connection& conn, std::int64_t item_id, double new_count,
                              const std::optional<std::string>& note);
// Newest first; `limit` rows at most.
std::vector<StockMovement> query_movements(db::Connection& conn, std::optional<std::int64_t> item_id,
                                           std::int64_t limit);
// Active items with a reorder level above 0 and stock at or below it; lowest stock first, then name.
std::vector<LowStockAlert> query_low_stock(db::Connection& conn);
// How many items query_low_stock answers.
std::int64_t count_low_stock(db::Connection& conn);

// ---- checkout and kiosk listings ----

// Every active item that is not an add-on or variant, narrowed by the search; category then name order.
std::vector<InventoryItem> list_sellable_items(db::Connection& conn, const std::optional<std::string>& search);
// `only_ids` as for select_items_matching.
db::Statement select_sellable_items(db::Connection& conn, const std::optional<std::string>& search,
                                    const std::string* only_ids = nullptr);
// The kiosk's items (shown on the kiosk, active, not add-on or variant, not hidden while sold out),
// without looking at the kiosk switch; category then name order.
std::vector<InventoryItem> list_kiosk_items(db::Connection& conn);
db::Statement select_kiosk_items(db::Connection& conn, const std::string* only_ids = nullptr);
// The order of both catalogs: by these columns' texts (category, name), then by id.
inline constexpr int kCatalogOrder[] = {2, 1};
// Whether the store's kiosk switch lets the kiosk list its items: false only when the stored switch
// reads as an integer other than 1; no store row yet, or a failed read, counts as switched on.
bool kiosk_listing_enabled(db::Connection& conn);
// list_kiosk_items behind the kiosk switch: empty while the kiosk is switched off.
std::vector<InventoryItem> list_kiosk_items_gated(db::Connection& conn);

// ---- received purchase orders ----

// Writes the order ("received"), its lines and one "purchase" movement per line, all or nothing, and
// answers the order read back. The lines must have passed the checks of receive_purchase_order.
PurchaseOrder insert_received_purchase_order(db::Connection& conn, std::optional<std::int64_t> supplier_id,
                                             const std::optional<std::string>& notes,
                                             const std::vector<PurchaseOrderLineInput>& lines);
// Newest first; `limit` orders at most.
std::vector<PurchaseOrder> query_purchase_orders(db::Connection& conn, std::int64_t limit);

}  // namespace korvane
