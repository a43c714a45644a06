/*
 * Prices a sale in two stages. First a cart line is checked against its item and stock, its add-on
 * payload is matched to the item's groups, and a unit price and subtotal come out; a broken rule
 * ends this with a CommandError. Then price_cart works on the priced lines in place: item
 * discounts, cart discounts, item charges, overall charges. That order matters, because both kinds
 * of charge are worked out on net_amount, which must already hold the final discount_total.
 */
#include "backend/services/sale_pricing.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

#include "lib/numbers.hpp"
#include "lib/text.hpp"

namespace korvane {

KORVANE_RECORD(CheckoutLineInput, field("item_id", &CheckoutLineInput::item_id),
               field("quantity", &CheckoutLineInput::quantity),
               field("modifiers_json", &CheckoutLineInput::modifiers_json))

namespace {

// Amount rules of the arithmetic: "not below 0" (a NaN counts as 0) and "at most x".
double not_below_zero(double v) { return (v < 0 || std::isnan(v)) ? 0.0 : v; }
// A NaN in v would pass through, since the comparison is false, so callers put v through
// not_below_zero first.
double at_most(double v, double x) { return v > x ? x : v; }

// Equal ignoring ASCII case: the same bytes once A-Z are folded (no trimming).
bool is_word(const std::string& value, const char* lower_word) { return text::to_lower_ascii(value) == lower_word; }

std::string in_quotes(const std::string& name) { return "'" + name + "'"; }

}  // namespace

CheckoutLineInput checkout_line_from_value(const json& value) { return read_record<CheckoutLineInput>(value); }

// ---- line pricing ----

AddonPricing price_line_addons(const std::optional<std::string>& payload, const std::vector<CatalogModifier>& groups,
                               double line_quantity) {
  // A malformed payload throws here, before any group is looked at.
  NormalizedModifierSelection selection = parse_modifier_selection(payload);
  ModifierSelectionSnapshot snapshot;
  snapshot.notes = selection.notes;
  AddonPricing out;
  std::set<std::int64_t> taken_groups;

  // Stands in for a group the payload does not name, so that such a group runs through the same
  // checks and a required one is still refused.
  static const std::map<std::int64_t, double> nothing_chosen;
  std::vector<const CatalogModifierOption*> active;
  for (const auto& group : groups) {
    const std::map<std::int64_t, double>* chosen_in_group = &nothing_chosen;
    if (auto it = selection.groups.find(group.id); it != selection.groups.end()) {
      chosen_in_group = &it->second;
      taken_groups.insert(group.id);
    }
    const std::map<std::int64_t, double>& chosen = *chosen_in_group;
    // Holds pointers into group.options, refilled for each group; they stay valid because groups
    // is not changed here.
    active.clear();
    for (const auto& o : group.options)
      if (o.is_active) active.push_back(&o);
    const auto group_name = [&group] { return in_quotes(group.name); };
    // An option that is inactive or belongs to another group is refused, not silently dropped.
    for (const auto& [option_id, quantity] : chosen) {
      bool found = false;
      for (const auto* o : active) found = found || o->id == option_id;
      if (!found) throw CommandError("Invalid add-on option selected for " + group_name() + ".");
    }

    const bool single = is_word(group.selection_type, "single");
    const bool addon = is_word(group.modifier_kind, "addon");
    // Two of the same option has only one map entry, so the size check further down would miss it;
    // the quantity is checked here.
    if (single) {
      for (const auto& [option_id, quantity] : chosen)
        if (quantity > 1) throw CommandError("Select only one option for " + group_name() + ".");
    }
    // Counts distinct options, except in a multiple-choice "addon" group, where units count: 2 of
    // one option and 1 of another give 3 there and 2 elsewhere.
    std::int64_t count = static_cast<std::int64_t>(chosen.size());
    if (!single && addon) {
      double sum = 0;
      for (const auto& [option_id, quantity] : chosen) sum += quantity;
      const double rounded = std::round(sum);
      // Casting a double of 2^63 or more to int64 is undefined, so such a sum is held at the
      // largest value.
      count = rounded >= 9223372036854775807.0 ? std::numeric_limits<std::int64_t>::max()
                                               : static_cast<std::int64_t>(rounded);
    }
    // is_required only raises the minimum to 1; a min_select of 2 holds even for a group that is
    // not required.
    const std::int64_t minimum = std::max<std::int64_t>(group.min_select, group.is_required ? 1 : 0);
    if (count < minimum) {
      throw CommandError("Select at least " + std::to_string(minimum) + " option(s) for " + group_name() + ".");
    }
    if (single && chosen.size() > 1) throw CommandError("Select only one option for " + group_name() + ".");
    // A max_select below 1 means no upper limit. Single groups never consult it, as they are held
    // to one option above.
    if (!single && group.max_select >= 1 && count > group.max_select) {
      throw CommandError("Select no more than " + std::to_string(group.max_select) + " option(s) for " +
                         group_name() + ".");
    }

    ModifierGroupSnapshot group_snapshot;
    group_snapshot.modifier_id = group.id;
    group_snapshot.modifier_name = group.name;
    group_snapshot.modifier_kind = group.modifier_kind;
    group_snapshot.selection_type = single ? "single" : "multiple";
    group_snapshot.is_required = group.is_required;
    // Walks the active options rather than the chosen map, so the snapshot follows the catalog's
    // order and not the order of ids.
    for (const auto* active_option : active) {
      const CatalogModifierOption& option = *active_option;
      auto c = chosen.find(option.id);
      if (c == chosen.end() || !(c->second > 0)) continue;
      const double quantity = c->second;
      // The need covers the whole line: 3 units with 2 of the option each take 6 from the linked
      // item. Unknown stock counts as 0, and the 1e-6 lets binary noise in the product pass.
      if (option.inventory_item_id) {
        const double need = not_below_zero(line_quantity) * quantity;
        const double available = option.linked_item_stock_qty.value_or(0.0);
        const std::string name = option.linked_item_name.value_or(option.name);
        if (need > available + 1e-6) {
          throw CommandError(in_quotes(name) + " does not have enough stock. Available: " + format_number(available) +
                             ".");
        }
        out.addon_stock_uses.push_back(AddonStockUse{name, *option.inventory_item_id, need});
      }
      SelectedOptionSnapshot s;
      s.id = option.id;
      s.modifier_id = option.modifier_id;
      s.modifier_name = group.name;
      s.modifier_kind = group.modifier_kind;
      s.name = option.name;
      s.quantity = quantity;
      s.price_delta = option.price_delta;
      // The option's own images win; the linked item's are the fallback.
      s.image_urls_json = option.image_urls_json ? option.image_urls_json : option.linked_item_image_urls_json;
      s.inventory_item_id = option.inventory_item_id;
      s.inventory_item_name = option.linked_item_name;
      group_snapshot.selected_option_ids.push_back(option.id);
      group_snapshot.selected_options.push_back(s);
      // The move must come after the copy into group_snapshot, since it empties s.
      snapshot.selected_options.push_back(std::move(s));
      // This is the extra for one unit of the line: 2 of an option at 15 add 30. A negative
      // price_delta adds 0 here, though the snapshot keeps it as it is.
      snapshot.extra_unit_price += quantity * not_below_zero(option.price_delta);
    }
    if (!group_snapshot.selected_options.empty()) snapshot.groups.push_back(std::move(group_snapshot));
  }

  // Catches groups the payload names that the item does not offer, even when they come without
  // options. Running after the loop, it lets the errors of the offered groups come first.
  for (const auto& [group_id, options] : selection.groups) {
    if (!taken_groups.count(group_id)) throw CommandError("One or more add-on groups are no longer available.");
  }
  // A note alone is enough to keep a snapshot. With neither note nor group there can be no stock
  // uses either, so an empty result loses nothing.
  if (!snapshot.notes && snapshot.groups.empty()) return AddonPricing{};
  out.extra_unit_price = snapshot.extra_unit_price;
  out.modifiers_json = serialize_modifier_snapshot(snapshot);
  return out;
}

ResolvedCartLine resolve_cart_line(const CheckoutLineInput& line, const ItemsById& items,
                                   const ItemModifierGroups& groups) {
  const double quantity = line.quantity;
  // Written as a negation so that a NaN is refused too.
  if (!(quantity > 0)) throw CommandError("Quantity must be greater than zero.");
  std::optional<InventoryItem> item = items.find(line.item_id);
  if (!item) throw CommandError("Item ID " + std::to_string(line.item_id) + " not found.");
  if (!item->is_active) throw CommandError("Item " + in_quotes(item->name) + " is archived and cannot be sold.");
  if (!item->allows_decimal && !is_whole_quantity(quantity)) {
    throw CommandError("Item " + in_quotes(item->name) + " allows whole quantity only.");
  }
  // Compared without a tolerance; selling exactly what is in stock is allowed.
  if (quantity > item->stock_qty) {
    throw CommandError("Insufficient stock for " + in_quotes(item->name) + ". Available: " +
                       format_number(item->stock_qty) + " " + item->unit + ".");
  }
  AddonPricing addons = price_line_addons(line.modifiers_json, groups.of(item->id), quantity);

  ResolvedCartLine out;
  double unit_price = item->price + addons.extra_unit_price;
  // Also turns a NaN into 0.
  if (!(unit_price > 0)) unit_price = 0;
  out.quantity = quantity;
  out.unit_price = unit_price;
  out.line_subtotal = quantity * unit_price;
  out.modifiers_json = std::move(addons.modifiers_json);
  out.addon_stock_uses = std::move(addons.addon_stock_uses);
  // Moved last because the price, id and name are read from item above.
  out.item = std::move(*item);
  return out;
}

ResolvedCartLine resolve_cart_lines(db::Connection& conn, const CheckoutLineInput& line) {
  const std::vector<std::int64_t> ids{line.item_id};
  return resolve_cart_line(line, load_items_by_id(conn, ids), load_active_item_modifiers(conn, ids));
}

// ---- sale arithmetic ----

namespace {
// Keeps the order of the rows, which price_cart relies on when it applies cart discounts one after
// another.
template <typename Row>
std::vector<Row> with_scope(const std::vector<Row>& rows, const char* scope) {
  std::vector<Row> out;
  for (const auto& r : rows)
    if (is_word(r.scope, scope)) out.push_back(r);
  return out;
}

// What is left of a line after its discounts. A leftover below a millionth of a peso is the binary noise of
// the discount arithmetic (19.99 - 19.989999999999995), not money: it counts as nothing left, so a fully
// discounted line prices the same whatever order its discounts were worked out in.
constexpr double kNothingLeft = 1e-6;
double net_amount(const PricedCartLine& l) {
  const double net = l.line_subtotal - l.discount_total;
  return net < kNothingLeft ? 0.0 : net;
}

// Shares `amount` out over the lines by their net amounts (`base` is their sum); the last line takes
// what is left. `cap` limits a share to the line's net amount.
template <typename Add>
void spread_over_lines(std::vector<PricedCartLine>& lines, double base, double amount, bool cap, Add add) {
  // The base must be above 0, as it is divided by; both callers check this. Nets of 60 and 30 with
  // an amount of 9 give 6, then 9 - 6 = 3. Taking the remainder keeps rounding noise from being
  // lost, and each net is read before add changes its line.
  double given = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const double net = net_amount(lines[i]);
    double share = i + 1 < lines.size() ? net / base * amount : amount - given;
    share = not_below_zero(share);
    if (cap) share = at_most(share, net);
    add(lines[i], share);
    given += share;
  }
}

// Every charge type other than "fee" is booked as tax.
void add_charge(PricedCartLine& line, const CatalogCharge& charge, double amount) {
  if (is_word(charge.charge_type, "fee")) line.fee_total += amount;
  else line.tax_total += amount;
}
}  // namespace

std::vector<CatalogDiscount> filter_item_discounts(const std::vector<CatalogDiscount>& d) { return with_scope(d, "item"); }
std::vector<CatalogDiscount> filter_cart_discounts(const std::vector<CatalogDiscount>& d) { return with_scope(d, "cart"); }
std::vector<CatalogCharge> filter_item_charges(const std::vector<CatalogCharge>& c) { return with_scope(c, "item"); }
std::vector<CatalogCharge> filter_overall_charges(const std::vector<CatalogCharge>& c) {
  return with_scope(c, "overall");
}

CartTotals price_cart(std::vector<PricedCartLine>& lines, const std::vector<CatalogDiscount>& discounts,
                      const std::vector<CatalogCharge>& charges) {
  CartTotals totals;

  // Item discounts: each computed on the line's gross subtotal, added, capped at the subtotal.
  const auto item_discounts = filter_item_discounts(discounts);
  // Discounts on one line do not compound: 10% and 20% on a subtotal of 100 take 30, not 28. A
  // fixed value is per unit, so 5 off at quantity 3 takes 15. A discount without a target item is
  // skipped.
  for (auto& line : lines) {
    double sum = 0;
    for (const auto& d : item_discounts) {
      if (!d.target_item_id || *d.target_item_id != line.item_id) continue;
      if (is_word(d.discount_type, "fixed")) sum += not_below_zero(d.value) * not_below_zero(line.quantity);
      else sum += not_below_zero(d.value) / 100.0 * not_below_zero(line.line_subtotal);
    }
    // This overwrites discount_total, whereas tax_total and fee_total are only added to later, so
    // lines must arrive with those two at 0.
    line.discount_total = at_most(not_below_zero(sum), line.line_subtotal);
  }

  double discount_base = 0;
  for (const auto& line : lines) {
    totals.subtotal += line.line_subtotal;
    discount_base += net_amount(line);
  }

  // Cart discounts, newest first, each on what the earlier ones left.
  double remaining = discount_base;
  // With 100 to start, 20% leaves 80; a discount with min_purchase 90 is then skipped, while a
  // fixed 10 leaves 70.
  for (const auto& d : filter_cart_discounts(discounts)) {
    if (d.min_purchase > remaining + 1e-6) continue;
    double amount = is_word(d.discount_type, "fixed") ? not_below_zero(d.value)
                                                        : not_below_zero(d.value) / 100.0 * not_below_zero(remaining);
    // Capped at what remains, so the cart discounts together cannot exceed the base apart from
    // rounding.
    amount = at_most(not_below_zero(amount), remaining);
    totals.cart_discount_total += amount;
    remaining = not_below_zero(remaining - amount);
  }
  // The base check guards the division in spread_over_lines. The cap keeps a line from being
  // discounted below 0.
  if (discount_base > 0 && totals.cart_discount_total > 0) {
    spread_over_lines(lines, discount_base, totals.cart_discount_total, true,
                      [](PricedCartLine& l, double share) { l.discount_total += share; });
  }

  // Item charges on each line's net amount after all discounts.
  const auto item_charges = filter_item_charges(charges);
  // Charges do not compound, because net leaves tax and fees out. A line with net 100 and quantity
  // 2, charged 5 fixed plus 12%, pays 10 + 12 = 22.
  for (auto& line : lines) {
    const double net = net_amount(line);
    for (const auto& c : item_charges) {
      if (!c.target_item_id || *c.target_item_id != line.item_id) continue;
      const double amount =
          not_below_zero(c.fixed_amount) * not_below_zero(line.quantity) + not_below_zero(c.rate_percent) / 100.0 * net;
      add_charge(line, c, amount);
    }
  }

  // Overall charges on the whole net amount, spread by the lines' shares of it.
  double charge_base = 0;
  // Summed anew because cart discounts have changed the nets; charges do not, so one sum serves
  // all overall charges.
  for (const auto& line : lines) charge_base += net_amount(line);
  for (const auto& c : filter_overall_charges(charges)) {
    // A fully discounted cart pays no overall charge, not even a fixed one.
    if (charge_base <= 0) continue;
    // The fixed amount applies once per sale here, not per unit as for item charges.
    const double amount = not_below_zero(c.fixed_amount) + not_below_zero(c.rate_percent) / 100.0 * charge_base;
    if (!(amount > 0)) continue;
    // Uncapped, since a charge may exceed the net: a fee of 50 on a cart of 20 is still spread in
    // full.
    spread_over_lines(lines, charge_base, amount, false,
                      [&c](PricedCartLine& l, double share) { add_charge(l, c, share); });
  }

  // Totals are summed from the lines, so they agree with them. The discount_total already includes
  // the cart discounts; cart_discount_total must not be added to it again.
  for (auto& line : lines) {
    line.line_total = not_below_zero(net_amount(line) + line.tax_total + line.fee_total);
    totals.discount_total += line.discount_total;
    totals.tax_total += line.tax_total;
    totals.fee_total += line.fee_total;
    totals.total += line.line_total;
  }
  return totals;
}

}  // namespace korvane
