#pragma once
// The catalog: categories, discounts, charges (taxes and fees) and modifier groups with their options
// and item links. Records, their two JSON forms and the SQL that reads and writes them.
//
// Checkout, the kiosk and the LAN API read the catalog through list_discounts, list_charges and
// list_item_modifier_rows (always with include_inactive false) and embed the rows through the value
// forms (discount_to_value, charge_to_value, modifier_to_value). These take the open connection and
// lock nothing: callers run them inside their own locked section. Every function throws db::DbError
// with the database's text on failure.
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "backend/database/sqlite.hpp"
#include "lib/records.hpp"

namespace korvane {

// ---- stored records ----

struct CatalogCategory {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::string> description;
  std::int64_t sort_order = 0;
  bool is_active = true;
  bool show_on_kiosk = true;
  std::string created_at;
  std::string updated_at;
};

struct CatalogDiscount {
  std::int64_t id = 0;
  std::string name;
  std::string scope;  // "item" or "cart"
  std::optional<std::int64_t> target_item_id;
  std::string discount_type;  // "percentage" or "fixed"
  double value = 0;
  double min_purchase = 0;
  bool is_active = true;
  std::optional<std::string> starts_at;
  std::optional<std::string> ends_at;
  std::optional<std::string> notes;
  std::string created_at;
  std::string updated_at;
};

struct CatalogCharge {
  std::int64_t id = 0;
  std::string name;
  std::string charge_type;  // "tax" or "fee"
  std::string scope;        // "item" or "overall"
  std::optional<std::int64_t> target_item_id;
  double rate_percent = 0;
  double fixed_amount = 0;
  bool is_active = true;
  std::int64_t sort_order = 0;
  std::optional<std::string> notes;
  std::string created_at;
  std::string updated_at;
};

// One option of a modifier group, with the stock item it draws from (the linked_item_* members are
// none when the option has no link or the item row is gone).
struct CatalogModifierOption {
  std::int64_t id = 0;
  std::int64_t modifier_id = 0;
  std::string name;
  double price_delta = 0;
  bool is_default = false;
  std::int64_t sort_order = 0;
  std::optional<std::string> image_urls_json;
  std::optional<std::int64_t> inventory_item_id;
  std::optional<std::string> linked_item_name;
  std::optional<double> linked_item_stock_qty;
  std::optional<std::string> linked_item_image_urls_json;
  bool is_active = true;
  std::string created_at;
  std::string updated_at;
};

// One modifier group with all of its options (inactive ones included) and the ids of its items.
struct CatalogModifier {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::string> description;
  std::string modifier_kind;   // "addon" or "variant"
  std::string selection_type;  // "single" or "multiple"
  std::int64_t min_select = 0;
  std::int64_t max_select = 1;
  bool is_required = false;
  bool is_active = true;
  std::optional<std::string> image_urls_json;
  std::vector<CatalogModifierOption> options;
  std::vector<std::int64_t> item_ids;
  std::string created_at;
  std::string updated_at;
};

// ---- save inputs (the `input` argument of the save commands) ----

struct CatalogCategoryInput {
  std::optional<std::int64_t> id;
  std::string name;
  std::optional<std::string> description;
  std::int64_t sort_order = 0;
  bool is_active = true;
  bool show_on_kiosk = true;
};

struct CatalogChargeInput {
  std::optional<std::int64_t> id;
  std::string name;
  std::string charge_type;
  std::string scope;
  std::optional<std::int64_t> target_item_id;
  double rate_percent = 0;
  double fixed_amount = 0;
  bool is_active = true;
  std::int64_t sort_order = 0;
  std::optional<std::string> notes;
};

struct CatalogDiscountInput {
  std::optional<std::int64_t> id;
  std::string name;
  std::string scope;
  std::optional<std::int64_t> target_item_id;
  std::string discount_type;
  double value = 0;
  double min_purchase = 0;
  bool is_active = true;
  std::optional<std::string> starts_at;
  std::optional<std::string> ends_at;
  std::optional<std::string> notes;
};

struct CatalogModifierOptionInput {
  std::optional<std::int64_t> id;
  std::string name;
  double price_delta = 0;
  bool is_default = false;
  std::int64_t sort_order = 0;
  std::optional<std::string> image_urls_json;
  std::optional<std::int64_t> inventory_item_id;
  bool is_active = true;
};

struct CatalogModifierInput {
  std::optional<std::int64_t> id;
  std::string name;
  std::optional<std::string> description;
  std::string modifier_kind;
  std::string selection_type;
  std::int64_t min_select = 0;
  std::int64_t max_select = 1;
  bool is_required = false;
  bool is_active = true;
  std::optional<std::string> image_urls_json;
  std::vector<CatalogModifierOptionInput> options;
  std::vector<std::int64_t> item_ids;
};

template <> const RecordSpec<CatalogCategory>& record_spec<CatalogCategory>();
template <> const RecordSpec<CatalogDiscount>& record_spec<CatalogDiscount>();
template <> const RecordSpec<CatalogCharge>& record_spec<CatalogCharge>();
template <> const RecordSpec<CatalogModifierOption>& record_spec<CatalogModifierOption>();
template <> const RecordSpec<CatalogModifier>& record_spec<CatalogModifier>();
template <> const RecordSpec<CatalogCategoryInput>& record_spec<CatalogCategoryInput>();
template <> const RecordSpec<CatalogChargeInput>& record_spec<CatalogChargeInput>();
template <> const RecordSpec<CatalogDiscountInput>& record_spec<CatalogDiscountInput>();
template <> const RecordSpec<CatalogModifierOptionInput>& record_spec<CatalogModifierOptionInput>();
template <> const RecordSpec<CatalogModifierInput>& record_spec<CatalogModifierInput>();

// ---- JSON forms ----
// Text form: keys in declaration order (command answers). Value form: keys in ascending byte order
// at every level (the LAN API's answers, the sale breakdown). Whole doubles are written as 25.0 and
// non-finite ones as null in both.

ojson write_category_json(const CatalogCategory& c);
ojson write_discount_json(const CatalogDiscount& d);
json discount_to_value(const CatalogDiscount& d);
ojson write_charge_json(const CatalogCharge& c);
json charge_to_value(const CatalogCharge& c);
ojson write_modifier_json(const CatalogModifier& m);
json modifier_to_value(const CatalogModifier& m);
ojson write_modifier_option_json(const CatalogModifierOption& o);
json modifier_option_to_value(const CatalogModifierOption& o);

// ---- categories ----

// Ordered by sort_order, then name (byte order); include_inactive false keeps is_active = 1 only.
std::vector<CatalogCategory> list_categories(db::Connection& conn, bool include_inactive);
std::optional<CatalogCategory> get_category(db::Connection& conn, std::int64_t id);
// Writes a validated input (update by id, else insert) and answers the row read back;
// an id with no row fails with "Query returned no rows".
CatalogCategory save_category(db::Connection& conn, const CatalogCategoryInput& input);
// Answers whether a row was deleted.
bool delete_category(db::Connection& conn, std::int64_t id);

// ---- discounts ----

// Newest first (id descending). include_inactive false keeps the rows with is_active = 1 whose
// validity window (starts_at / ends_at, compared as text with CURRENT_TIMESTAMP) holds now.
std::vector<CatalogDiscount> list_discounts(db::Connection& conn, bool include_inactive);
std::optional<CatalogDiscount> get_discount(db::Connection& conn, std::int64_t id);
CatalogDiscount save_discount(db::Connection& conn, const CatalogDiscountInput& input);
bool delete_discount(db::Connection& conn, std::int64_t id);

// ---- charges ----

// Ordered by sort_order, then id; include_inactive false keeps is_active = 1 only.
std::vector<CatalogCharge> list_charges(db::Connection& conn, bool include_inactive);
std::optional<CatalogCharge> get_charge(db::Connection& conn, std::int64_t id);
CatalogCharge save_charge(db::Connection& conn, const CatalogChargeInput& input);
bool delete_charge(db::Connection& conn, std::int64_t id);

// ---- modifier groups ----

// Every group, newest first (id descending), with options and item ids; include_inactive false keeps
// the groups with is_active = 1.
std::vector<CatalogModifier> list_modifiers(db::Connection& conn, bool include_inactive);
// The groups linked to an item, in the order of the item's position in each group's item list, then
// group id. include_inactive false keeps active groups only; each group still carries all of its
// options (inactive ones too) and all of its item ids. An item without links gives an empty list.
std::vector<CatalogModifier> list_item_modifier_rows(db::Connection& conn, std::int64_t item_id,
                                                     bool include_inactive);
// Fills options and item_ids of each group.
void load_modifier_details(db::Connection& conn, std::vector<CatalogModifier>& groups);
// All options of a group, active or not, by sort_order then id.
std::vector<CatalogModifierOption> list_modifier_options(db::Connection& conn, std::int64_t modifier_id);
// The item ids linked to a group, in their list order.
std::vector<std::int64_t> list_modifier_item_ids(db::Connection& conn, std::int64_t modifier_id);
// Writes a validated group with its options and item links, all or nothing, and answers it read back.
// An id that names no group fails with "Query returned no rows" before anything is written.
CatalogModifier save_modifier(db::Connection& conn, const CatalogModifierInput& input);
// Removes the group's item links, its options and the group.
void delete_modifier(db::Connection& conn, std::int64_t id);

// The active add-on groups of several items, each with its options, read with one query for the
// groups and one for the options. of(id) answers what list_item_modifier_rows(conn, id, false) answers
// (without the groups' item lists), or throws the failure met while reading that item's rows.
class ItemModifierGroups {
 public:
  const std::vector<CatalogModifier>& of(std::int64_t item_id) const;

 private:
  friend ItemModifierGroups load_active_item_modifiers(db::Connection&, const std::vector<std::int64_t>&);
  struct Entry {
    std::vector<CatalogModifier> groups;
    std::exception_ptr failure;
  };
  std::map<std::int64_t, Entry> groups_;
};
ItemModifierGroups load_active_item_modifiers(db::Connection& conn, const std::vector<std::int64_t>& item_ids);

}  // namespace korvane
