// The catalog commands: categories, discounts, charges (taxes and fees) and modifier groups. The saves'
// rules are the catalog service's.
#include "commands/command_table.hpp"
#include "backend/services/catalog_service.hpp"

namespace korvane {

namespace {

template <typename T, typename W>
ojson write_list(const std::vector<T>& rows, W writer) {
  ojson out = ojson::array();
  for (const auto& r : rows) out.push_back(writer(r));
  return out;
}

// A list command with its `includeInactive` flag (absent or null: true).
template <typename List, typename Writer>
CommandSpec list_command(const char* name, List list, Writer writer) {
  return {name, {optional_arg("includeInactive", true)}, [list, writer](CommandContext& ctx, const Args& a) {
    const bool include_inactive = a.with_default<bool>("includeInactive");
    auto rows = with_db(ctx, [&](db::Connection& c) { return list(c, include_inactive); });
    return write_list(rows, writer);
  }};
}

// A save command: reads `input`, then validates and stores it under the locks.
template <typename Input, typename Save, typename Writer>
CommandSpec save_command(const char* name, Save save, Writer writer) {
  return {name, {required_arg("input")}, [save, writer](CommandContext& ctx, const Args& a) {
    auto in = a.required<Input>("input");
    auto saved = with_db(ctx, [&](db::Connection& c) { return save(c, std::move(in)); });
    return writer(saved);
  }};
}

// A delete command: reads the id under `key`, answers null.
template <typename Remove>
CommandSpec delete_command(const char* name, const char* key, Remove remove) {
  return {name, {required_arg(key)}, [key, remove](CommandContext& ctx, const Args& a) {
    const auto id = a.required<std::int64_t>(key);
    with_db(ctx, [&](db::Connection& c) { remove(c, id); });
    return ojson(nullptr);
  }};
}

// Deletes by id, or fails with `missing` when no row was deleted.
template <typename Delete>
auto remove_or(Delete del, const char* missing) {
  return [del, missing](db::Connection& c, std::int64_t id) {
    if (!del(c, id)) throw CommandError(missing);
  };
}

const CommandSpec kRows[] = {
  list_command("list_catalog_categories", list_categories, write_category_json),
  save_command<CatalogCategoryInput>("save_catalog_category", validate_and_save_category, write_category_json),
  delete_command("delete_catalog_category", "categoryId", remove_or(delete_category, "Category not found.")),

  list_command("list_catalog_discounts", list_discounts, write_discount_json),
  save_command<CatalogDiscountInput>("save_catalog_discount", validate_and_save_discount, write_discount_json),
  delete_command("delete_catalog_discount", "discountId", remove_or(delete_discount, "Discount not found.")),

  list_command("list_catalog_charges", list_charges, write_charge_json),
  save_command<CatalogChargeInput>("save_catalog_charge", validate_and_save_charge, write_charge_json),
  delete_command("delete_catalog_charge", "chargeId", remove_or(delete_charge, "Charge not found.")),

  list_command("list_catalog_modifiers", list_modifiers, write_modifier_json),
  {"list_item_modifiers", {required_arg("itemId"), optional_arg("includeInactive", false)},
   [](CommandContext& ctx, const Args& a) {
     const auto item_id = a.required<std::int64_t>("itemId");
     const bool include_inactive = a.with_default<bool>("includeInactive");
     auto rows = with_db(ctx, [&](db::Connection& c) { return list_item_modifier_rows(c, item_id, include_inactive); });
     return write_list(rows, write_modifier_json);
   }},
  save_command<CatalogModifierInput>("save_catalog_modifier", validate_and_save_modifier, write_modifier_json),
  delete_command("delete_catalog_modifier", "modifierId", remove_modifier),
};

}  // namespace

const CommandFamily kCatalogCommands = kRows;

}  // namespace korvane
