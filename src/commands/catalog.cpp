// The catalog commands: categories, discounts, charges (taxes and fees) and modifier groups.
// Each save normalises and tests its whole input before the first write and answers the row read back.
#include "app/commands.hpp"
#include "backend/repositories/catalog.hpp"
#include "backend/repositories/inventory_item.hpp"
#include "backend/repositories/pictures.hpp"
#include "lib/image_list.hpp"
#include "lib/text.hpp"

namespace korvane {

namespace {

// Trimmed and lower-cased (Unicode rules), as scopes, types and kinds are compared.
std::string normalize_word(const std::string& s) { return text::to_lower(text::trim(s)); }

bool item_exists(db::Connection& conn, std::int64_t id) { return get_inventory_item(conn, id).has_value(); }

CatalogCategory validate_and_save_category(db::Connection& conn, CatalogCategoryInput in) {
  in.name = text::trim(in.name);
  if (in.name.empty()) throw CommandError("Category name is required.");
  if (in.sort_order < 0) in.sort_order = 0;
  in.description = text::trim_to_option(in.description);
  return save_category(conn, in);
}

CatalogDiscount validate_and_save_discount(db::Connection& conn, CatalogDiscountInput in) {
  in.name = text::trim(in.name);
  if (in.name.empty()) throw CommandError("Discount name is required.");
  in.scope = normalize_word(in.scope);
  if (in.scope != "item" && in.scope != "cart") throw CommandError("Discount scope must be 'item' or 'cart'.");
  in.discount_type = normalize_word(in.discount_type);
  if (in.discount_type != "percentage" && in.discount_type != "fixed")
    throw CommandError("Discount type must be 'percentage' or 'fixed'.");
  if (in.value < 0) throw CommandError("Discount value cannot be negative.");
  if (in.min_purchase < 0) in.min_purchase = 0;
  in.notes = text::trim_to_option(in.notes);
  in.starts_at = text::trim_to_option(in.starts_at);
  in.ends_at = text::trim_to_option(in.ends_at);
  if (in.scope == "item" && !in.target_item_id) throw CommandError("Item discounts require a target item.");
  if (in.target_item_id && !item_exists(conn, *in.target_item_id)) throw CommandError("Target item does not exist.");
  return save_discount(conn, in);
}

CatalogCharge validate_and_save_charge(db::Connection& conn, CatalogChargeInput in) {
  in.name = text::trim(in.name);
  if (in.name.empty()) throw CommandError("Tax/Fee name is required.");
  in.scope = normalize_word(in.scope);
  if (in.scope != "item" && in.scope != "overall") throw CommandError("Charge scope must be 'item' or 'overall'.");
  in.charge_type = normalize_word(in.charge_type);
  if (in.charge_type != "tax" && in.charge_type != "fee") throw CommandError("Charge type must be 'tax' or 'fee'.");
  if (in.rate_percent < 0 || in.fixed_amount < 0) throw CommandError("Rate and fixed amount cannot be negative.");
  if (in.sort_order < 0) in.sort_order = 0;
  in.notes = text::trim_to_option(in.notes);
  if (in.scope == "item" && !in.target_item_id) throw CommandError("Item-level tax/fee requires a target item.");
  if (in.target_item_id && !item_exists(conn, *in.target_item_id)) throw CommandError("Target item does not exist.");
  return save_charge(conn, in);
}

CatalogModifier validate_and_save_modifier(db::Connection& conn, CatalogModifierInput in) {
  in.name = text::trim(in.name);
  if (in.name.empty()) throw CommandError("Modifier name is required.");
  in.description = text::trim_to_option(in.description);
  if (in.min_select < 0) in.min_select = 0;
  if (in.max_select < in.min_select) in.max_select = in.min_select == 0 ? 1 : in.min_select;
  if (in.selection_type != "single" && in.selection_type != "multiple") in.selection_type = "single";
  in.modifier_kind = normalize_word(in.modifier_kind);
  if (in.modifier_kind != "variant" && in.modifier_kind != "addon") in.modifier_kind = "addon";
  validate_image_urls(in.image_urls_json, "modifier images");

  for (auto& o : in.options) {
    o.name = text::trim(o.name);
    if (o.name.empty()) throw CommandError("Modifier option name is required.");
    if (o.price_delta < 0) throw CommandError("Modifier option '" + o.name + "' cannot have a negative price.");
    if (o.sort_order < 0) o.sort_order = 0;
    if (o.inventory_item_id && *o.inventory_item_id <= 0) o.inventory_item_id.reset();
    o.image_urls_json = text::trim_to_option(o.image_urls_json);
    validate_image_urls(o.image_urls_json, "modifier option images");
    if (o.inventory_item_id && !item_exists(conn, *o.inventory_item_id)) {
      throw CommandError("Linked inventory item " + std::to_string(*o.inventory_item_id) +
                         " does not exist for option '" + o.name + "'.");
    }
  }
  for (std::int64_t item_id : in.item_ids) {
    if (!item_exists(conn, item_id)) throw CommandError("Item ID " + std::to_string(item_id) + " does not exist.");
  }
  // Pictures sent as data URLs are kept once in the picture table; the rows keep their addresses.
  in.image_urls_json = store_picture_list(conn, in.image_urls_json);
  for (auto& o : in.options) o.image_urls_json = store_picture_list(conn, o.image_urls_json);
  return save_modifier(conn, in);
}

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

template <typename T, typename W>
ojson write_list(const std::vector<T>& rows, W writer) {
  ojson out = ojson::array();
  for (const auto& r : rows) out.push_back(writer(r));
  return out;
}

// A list command with its `includeInactive` flag (absent or null: true).
template <typename List, typename Writer>
void add_list(CommandTable& t, const char* name, List list, Writer writer) {
  t.add(name, [list, writer](CommandContext& ctx, const Args& a) {
    const bool include_inactive = a.optional<bool>("includeInactive").value_or(true);
    auto rows = with_db(ctx, [&](db::Connection& c) { return list(c, include_inactive); });
    return write_list(rows, writer);
  });
}

// A save command: reads `input`, then validates and stores it under the locks.
template <typename Input, typename Save, typename Writer>
void add_save(CommandTable& t, const char* name, Save save, Writer writer) {
  t.add(name, [save, writer](CommandContext& ctx, const Args& a) {
    auto in = a.required<Input>("input");
    auto saved = with_db(ctx, [&](db::Connection& c) { return save(c, std::move(in)); });
    return writer(saved);
  });
}

// A delete command: reads the id under `key`, answers null.
template <typename Remove>
void add_delete(CommandTable& t, const char* name, const char* key, Remove remove) {
  t.add(name, [key, remove](CommandContext& ctx, const Args& a) {
    const auto id = a.required<std::int64_t>(key);
    with_db(ctx, [&](db::Connection& c) { remove(c, id); });
    return ojson(nullptr);
  });
}

// Deletes by id, or fails with `missing` when no row was deleted.
template <typename Delete>
auto remove_or(Delete del, const char* missing) {
  return [del, missing](db::Connection& c, std::int64_t id) {
    if (!del(c, id)) throw CommandError(missing);
  };
}

}  // namespace

void register_catalog_commands(CommandTable& t) {
  add_list(t, "list_catalog_categories", list_categories, write_category_json);
  add_save<CatalogCategoryInput>(t, "save_catalog_category", validate_and_save_category, write_category_json);
  add_delete(t, "delete_catalog_category", "categoryId", remove_or(delete_category, "Category not found."));

  add_list(t, "list_catalog_discounts", list_discounts, write_discount_json);
  add_save<CatalogDiscountInput>(t, "save_catalog_discount", validate_and_save_discount, write_discount_json);
  add_delete(t, "delete_catalog_discount", "discountId", remove_or(delete_discount, "Discount not found."));

  add_list(t, "list_catalog_charges", list_charges, write_charge_json);
  add_save<CatalogChargeInput>(t, "save_catalog_charge", validate_and_save_charge, write_charge_json);
  add_delete(t, "delete_catalog_charge", "chargeId", remove_or(delete_charge, "Charge not found."));

  add_list(t, "list_catalog_modifiers", list_modifiers, write_modifier_json);
  t.add("list_item_modifiers", [](CommandContext& ctx, const Args& a) {
    const auto item_id = a.required<std::int64_t>("itemId");
    const bool include_inactive = a.optional<bool>("includeInactive").value_or(false);
    auto rows = with_db(ctx, [&](db::Connection& c) { return list_item_modifier_rows(c, item_id, include_inactive); });
    return write_list(rows, write_modifier_json);
  });
  add_save<CatalogModifierInput>(t, "save_catalog_modifier", validate_and_save_modifier, write_modifier_json);
  add_delete(t, "delete_catalog_modifier", "modifierId", remove_modifier);
}

}  // namespace korvane
