#pragma once
// The checkout: cart line records, the add-on selection payload and its snapshot, line pricing, the
// money arithmetic of discounts and charges, the sale transaction with its kiosk hand-off, and the
// bodies of the sales history commands.
//
// Errors: a refusal throws CommandError with its text; a database failure throws db::DbError with the
// database's text. Nothing here opens a transaction except run_checkout.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "backend/database/sqlite.hpp"
#include "backend/repositories/catalog.hpp"
#include "backend/repositories/inventory_item.hpp"
#include "backend/repositories/sales.hpp"
#include "lib/records.hpp"

namespace korvane {

// ---- request records ----

// One cart line as sent (checkout, kiosk orders). Prices always come from the database.
struct CheckoutLineInput {
  std::int64_t item_id = 0;
  double quantity = 0;
  std::optional<std::string> modifiers_json;  // the selection payload, read by parse_modifier_selection
};

struct CheckoutRequest {
  std::string payment_method_code;
  std::optional<std::string> payment_reference;
  std::optional<std::string> kiosk_session_id;
  std::optional<std::int64_t> kiosk_order_id;
  double amount_paid = 0;
  std::optional<std::string> notes;
  std::vector<CheckoutLineInput> lines;
};

template <>
const RecordSpec<CheckoutLineInput>& record_spec<CheckoutLineInput>();
template <>
const RecordSpec<CheckoutRequest>& record_spec<CheckoutRequest>();

// Read a record from a JSON value (object or array form); throw DecodeError with the reader's text.
CheckoutRequest checkout_request_from_value(const json& value);
CheckoutLineInput checkout_line_from_value(const json& value);

// ---- add-on selection payload and snapshot ----

// The reading of a payload: the trimmed note and, per group id, the chosen options with their
// quantities per unit (always above 0). A group named without options still has its entry.
struct NormalizedModifierSelection {
  std::optional<std::string> notes;
  std::map<std::int64_t, std::map<std::int64_t, double>> groups;
};

// Reads a line's payload. Absent or blank text is no selection. Throws CommandError with
// "Modifier selection payload is invalid." or "Add-on quantity must be a whole number.".
NormalizedModifierSelection parse_modifier_selection(const std::optional<std::string>& payload);

struct SelectedOptionSnapshot {
  std::int64_t id = 0;
  std::int64_t modifier_id = 0;
  std::string modifier_name;
  std::string modifier_kind;
  std::string name;
  double quantity = 0;
  double price_delta = 0;
  std::optional<std::string> image_urls_json;
  std::optional<std::int64_t> inventory_item_id;
  std::optional<std::string> inventory_item_name;
};

struct ModifierGroupSnapshot {
  std::int64_t modifier_id = 0;
  std::string modifier_name;
  std::string modifier_kind;
  std::string selection_type;  // "single" or "multiple"
  bool is_required = false;
  std::vector<std::int64_t> selected_option_ids;
  std::vector<SelectedOptionSnapshot> selected_options;
};

struct ModifierSelectionSnapshot {
  std::optional<std::string> notes;
  std::vector<ModifierGroupSnapshot> groups;
  std::vector<SelectedOptionSnapshot> selected_options;
  double extra_unit_price = 0;
};

// Compact JSON text with keys in the records' order; throws CommandError with the writer's text.
std::string serialize_modifier_snapshot(const ModifierSelectionSnapshot& snapshot);

// ---- line pricing ----

// One add-on's claim on the stock of the inventory item its option is linked to.
struct AddonStockUse {
  std::string name;  // the linked item's name, or the option's own name when that is unknown
  std::int64_t inventory_item_id = 0;
  double quantity = 0;  // line quantity times the option's quantity
};

struct AddonPricing {
  std::optional<std::string> modifiers_json;  // the snapshot text; none when nothing was chosen and no note
  double extra_unit_price = 0;
  std::vector<AddonStockUse> addon_stock_uses;
};

// The active options of a group, in their order.
std::vector<CatalogModifierOption> filter_active_options(const std::vector<CatalogModifierOption>& options);

// Checks a line's payload against the item's active groups (in list order) and prices it.
AddonPricing price_line_addons(const std::optional<std::string>& payload, const std::vector<CatalogModifier>& groups,
                               double line_quantity);

struct ResolvedCartLine {
  InventoryItem item;
  double quantity = 0;
  double unit_price = 0;     // item price plus the add-ons' extra, 0 when that is not above 0
  double line_subtotal = 0;  // quantity times unit_price
  std::optional<std::string> modifiers_json;
  std::vector<AddonStockUse> addon_stock_uses;
};

// Checks one line against its item (quantity, existence, archive flag, whole units, the item's own
// stock) and its add-ons, and prices it. Reads only; runs inside the caller's transaction.
ResolvedCartLine resolve_cart_lines(db::Connection& conn, const CheckoutLineInput& line);

// ---- sale arithmetic ----

struct PricedCartLine {
  std::int64_t item_id = 0;
  std::string item_name;
  std::string unit;
  std::vector<AddonStockUse> addon_stock_uses;
  std::optional<std::string> modifiers_json;
  double quantity = 0;
  double unit_price = 0;
  double line_subtotal = 0;
  double discount_total = 0;
  double tax_total = 0;
  double fee_total = 0;
  double line_total = 0;
};

struct CartTotals {
  double subtotal = 0;
  double discount_total = 0;
  double tax_total = 0;
  double fee_total = 0;
  double total = 0;
  double cart_discount_total = 0;
};

std::vector<CatalogDiscount> filter_item_discounts(const std::vector<CatalogDiscount>& discounts);
std::vector<CatalogDiscount> filter_cart_discounts(const std::vector<CatalogDiscount>& discounts);
std::vector<CatalogCharge> filter_item_charges(const std::vector<CatalogCharge>& charges);
std::vector<CatalogCharge> filter_overall_charges(const std::vector<CatalogCharge>& charges);

// Applies item discounts, cart discounts, item charges and overall charges to the lines (filling their
// four amounts) and answers the sale totals. Nothing is rounded.
CartTotals price_cart(std::vector<PricedCartLine>& lines, const std::vector<CatalogDiscount>& discounts,
                      const std::vector<CatalogCharge>& charges);

// The breakdown stored with a sale: every active charge and discount as read, the totals and the
// payment reference, as one JSON object with its members (and theirs) in the order of their keys.
// None when a text in it is not valid UTF-8 (the sale is then stored without a breakdown).
std::optional<std::string> sale_breakdown_text(const std::vector<CatalogCharge>& charges,
                                               const std::vector<CatalogDiscount>& discounts,
                                               const CartTotals& totals,
                                               const std::optional<std::string>& payment_reference);

// ---- the checkout and the sales history ----

// Rings up a sale in one immediate transaction and answers it as stored.
SaleDetail run_checkout(db::Connection& conn, const CheckoutRequest& request);

// Kiosk hand-off, inside the checkout's transaction: files the sale's receipt for the session (the
// serving of the kiosk order is mark_kiosk_order_served of the kiosk orders).
void insert_kiosk_session_receipt(db::Connection& conn, const std::string& session_id, const SaleDetail& sale);

// Newest first; a limit of none or 0 and below gives 30, above 500 gives 500. A search (the trimmed text,
// matched case-blind against the beginning of the reference) or a created_at bound looks through every sale
// instead of the newest ones.
std::vector<SalesTransaction> load_recent_sales(db::Connection& conn, std::optional<std::int64_t> limit,
                                                const std::optional<std::string>& search = std::nullopt,
                                                const std::optional<std::string>& created_from = std::nullopt,
                                                const std::optional<std::string>& created_before = std::nullopt);
SaleDetail load_sale_transaction(db::Connection& conn, std::int64_t id);
SalesTransaction reprint_sale(db::Connection& conn, std::int64_t id);

}  // namespace korvane
