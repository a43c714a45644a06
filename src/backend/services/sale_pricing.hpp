#pragma once
// Sale pricing: a cart line checked and priced against its item and add-on groups, and the money
// arithmetic of discounts and charges over the lines. Its twin for the screens is
// ui/src/shared/pricing.ts, which must give the same amounts (the pricing agreement test holds them
// together).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/database/sqlite.hpp"
#include "backend/repositories/catalog.hpp"
#include "backend/repositories/inventory_item.hpp"
#include "backend/services/modifier_payload.hpp"
#include "lib/records.hpp"

namespace korvane {

// One cart line as sent (checkout, kiosk orders). Prices always come from the database.
struct CheckoutLineInput {
  std::int64_t item_id = 0;
  double quantity = 0;
  std::optional<std::string> modifiers_json;  // the selection payload, read by parse_modifier_selection
};

template <>
const RecordSpec<CheckoutLineInput>& record_spec<CheckoutLineInput>();

// Reads a line from a JSON value (object or array form); throws DecodeError with the reader's text.
CheckoutLineInput checkout_line_from_value(const json& value);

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
// stock) and its add-ons, and prices it, from items and groups read beforehand.
ResolvedCartLine resolve_cart_line(const CheckoutLineInput& line, const ItemsById& items,
                                   const ItemModifierGroups& groups);

// The same for one line, reading its item and groups. Reads only; runs inside the caller's transaction.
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

}  // namespace korvane
