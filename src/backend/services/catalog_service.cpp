/*
 * Cleans and tests what the owner enters for categories, discounts, charges and modifiers, then
 * hands it to the repository's save functions. Each save takes its input by value, corrects that
 * copy in place and passes the corrected copy on, so the order inside a save matters: words are
 * normalised before they are compared, and negative numbers that are merely raised to 0 are raised
 * before the amount limits are tested. Discounts and charges share one test of their target item.
 * Modifiers go further: their options and linked items are tested first, and their picture lists
 * are stored just before the modifier itself.
 */
#include "backend/services/catalog_service.hpp"

#include "backend/repositories/inventory_item.hpp"
#include "backend/repositories/picture_links.hpp"
#include "backend/repositories/pictures.hpp"
#include "lib/image_list.hpp"
#include "lib/numbers.hpp"
#include "lib/text.hpp"

namespace korvane {

namespace {

// Trimmed and lower-cased (Unicode rules), as scopes, types and kinds are compared.
std::string normalize_word(const std::string& s) { return text::to_lower(text::trim(s)); }

bool item_exists(db::Connection& conn, std::int64_t id) { return get_inventory_item(conn, id).has_value(); }

}  // namespace

// A rule's target item must exist when the target is chosen and whenever the rule is to be active. A rule
// saved archived with the target it already had is not refused for it: its item may have been deleted since,
// and archiving the rule must still work.
template <typename Rule>
void check_rule_target(db::Connection& conn, const std::optional<Rule>& stored, std::optional<std::int64_t> target,
                       bool active) {
  // No target passes here; the callers themselves refuse an item-scoped rule without one.
  if (!target || item_exists(conn, *target)) return;
  // With item 7 deleted, a stored rule on 7 can be saved with target 7 while inactive. Saving it
  // active, or moving it to another missing item, is refused. A new rule has nothing stored, so a
  // missing target refuses it even when inactive.
  const bool kept_while_archived = !active && stored && stored->target_item_id == target;
  if (!kept_while_archived) throw CommandError("Target item does not exist.");
}

// The argument becomes the subject of the sentence, so callers pass it capitalised and without a
// verb.
std::string amount_limit_refusal(const std::string& what) {
  return what + " must be less than " + kAmountLimitText + ".";
}

CatalogCategory validate_and_save_category(db::Connection& conn, CatalogCategoryInput in) {
  // Trimmed before the empty test, so a name of nothing but spaces counts as missing.
  in.name = text::trim(in.name);
  if (in.name.empty()) throw CommandError("Category name is required.");
  if (in.sort_order < 0) in.sort_order = 0;
  in.description = text::trim_to_option(in.description);
  return save_category(conn, in);
}

CatalogDiscount validate_and_save_discount(db::Connection& conn, CatalogDiscountInput in) {
  in.name = text::trim(in.name);
  if (in.name.empty()) throw CommandError("Discount name is required.");
  // The normalised word is also what gets saved, so " Cart " is accepted and stored as "cart".
  in.scope = normalize_word(in.scope);
  if (in.scope != "item" && in.scope != "cart") throw CommandError("Discount scope must be 'item' or 'cart'.");
  in.discount_type = normalize_word(in.discount_type);
  if (in.discount_type != "percentage" && in.discount_type != "fixed")
    throw CommandError("Discount type must be 'percentage' or 'fixed'.");
  if (in.value < 0) throw CommandError("Discount value cannot be negative.");
  // A negative minimum is read as no minimum, while a negative value above is refused.
  if (in.min_purchase < 0) in.min_purchase = 0;
  if (!within_amount_limit(in.value) || !within_amount_limit(in.min_purchase)) {
    throw CommandError(amount_limit_refusal("Discount value and minimum purchase"));
  }
  in.notes = text::trim_to_option(in.notes);
  in.starts_at = text::trim_to_option(in.starts_at);
  in.ends_at = text::trim_to_option(in.ends_at);
  if (in.scope == "item" && !in.target_item_id) throw CommandError("Item discounts require a target item.");
  // An input without an id is a new rule, so there is no stored one to compare with. A cart
  // discount needs no target, but one that names a target has it tested too.
  check_rule_target(conn, in.id ? get_discount(conn, *in.id) : std::nullopt, in.target_item_id, in.is_active);
  return save_discount(conn, in);
}

CatalogCharge validate_and_save_charge(db::Connection& conn, CatalogChargeInput in) {
  in.name = text::trim(in.name);
  if (in.name.empty()) throw CommandError("Tax/Fee name is required.");
  in.scope = normalize_word(in.scope);
  if (in.scope != "item" && in.scope != "overall") throw CommandError("Charge scope must be 'item' or 'overall'.");
  in.charge_type = normalize_word(in.charge_type);
  if (in.charge_type != "tax" && in.charge_type != "fee") throw CommandError("Charge type must be 'tax' or 'fee'.");
  // Both amounts are tested whatever the charge type, since an input carries the two side by side.
  if (in.rate_percent < 0 || in.fixed_amount < 0) throw CommandError("Rate and fixed amount cannot be negative.");
  if (!within_amount_limit(in.rate_percent) || !within_amount_limit(in.fixed_amount)) {
    throw CommandError(amount_limit_refusal("Rate and fixed amount"));
  }
  if (in.sort_order < 0) in.sort_order = 0;
  in.notes = text::trim_to_option(in.notes);
  if (in.scope == "item" && !in.target_item_id) throw CommandError("Item-level tax/fee requires a target item.");
  check_rule_target(conn, in.id ? get_charge(conn, *in.id) : std::nullopt, in.target_item_id, in.is_active);
  return save_charge(conn, in);
}

CatalogModifier validate_and_save_modifier(db::Connection& conn, CatalogModifierInput in) {
  in.name = text::trim(in.name);
  if (in.name.empty()) throw CommandError("Modifier name is required.");
  in.description = text::trim_to_option(in.description);
  if (in.min_select < 0) in.min_select = 0;
  // Relies on the minimum having been raised to 0 above. Minimum 3 with maximum 1 gives maximum 3;
  // minimum 0 with maximum -1 gives 1, so the group still allows a choice.
  if (in.max_select < in.min_select) in.max_select = in.min_select == 0 ? 1 : in.min_select;
  // An unknown selection type or kind falls back to a default here, where discounts and charges
  // refuse unknown words.
  if (in.selection_type != "single" && in.selection_type != "multiple") in.selection_type = "single";
  in.modifier_kind = normalize_word(in.modifier_kind);
  if (in.modifier_kind != "variant" && in.modifier_kind != "addon") in.modifier_kind = "addon";
  validate_image_urls(in.image_urls_json, "modifier images");

  // Options are taken by reference because the cleaned values must reach save_modifier.
  for (auto& o : in.options) {
    o.name = text::trim(o.name);
    if (o.name.empty()) throw CommandError("Modifier option name is required.");
    if (o.price_delta < 0) throw CommandError("Modifier option '" + o.name + "' cannot have a negative price.");
    if (!within_amount_limit(o.price_delta)) {
      throw CommandError(amount_limit_refusal("Modifier option '" + o.name + "' price"));
    }
    if (o.sort_order < 0) o.sort_order = 0;
    // An id of 0 or below means no link. It is cleared before the existence test below, which
    // would otherwise refuse the option.
    if (o.inventory_item_id && *o.inventory_item_id <= 0) o.inventory_item_id.reset();
    o.image_urls_json = text::trim_to_option(o.image_urls_json);
    validate_image_urls(o.image_urls_json, "modifier option images");
    if (o.inventory_item_id && !item_exists(conn, *o.inventory_item_id)) {
      throw CommandError("Linked inventory item " + std::to_string(*o.inventory_item_id) +
                         " does not exist for option '" + o.name + "'.");
    }
  }
  // Tested before the picture lists are stored, so a missing item stops the save before any
  // picture is written.
  for (std::int64_t item_id : in.item_ids) {
    if (!item_exists(conn, item_id)) throw CommandError("Item ID " + std::to_string(item_id) + " does not exist.");
  }
  // Pictures sent as data URLs are kept once in the picture table; the rows keep their addresses.
  in.image_urls_json = store_picture_list(conn, checked_picture_list(conn, in.image_urls_json, "modifier images"));
  for (auto& o : in.options) {
    o.image_urls_json =
        store_picture_list(conn, checked_picture_list(conn, o.image_urls_json, "modifier option images"));
  }
  return save_modifier(conn, in);
}

// Looks the id up first, so that an unknown id is answered with a refusal instead of reaching the
// delete.
void remove_modifier(db::Connection& conn, std::int64_t id) {
  bool found = false;
  for (const auto& g : list_modifiers(conn, true)) {
    if (g.id == id) {
      found = true;
      break;
    }
  }
  if (!found) throw CommandError("Modifier not found.");
  delete_modifier(conn, id);
}

}  // namespace korvane
