#include "backend/services/checkout_service.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

#include "backend/repositories/inventory.hpp"
#include "backend/repositories/kiosk_orders.hpp"
#include "backend/repositories/kiosk_sessions.hpp"
#include "backend/repositories/payments.hpp"
#include "lib/json_fields.hpp"
#include "lib/numbers.hpp"
#include "lib/text.hpp"

namespace korvane {

KORVANE_RECORD(CheckoutLineInput, field("item_id", &CheckoutLineInput::item_id),
               field("quantity", &CheckoutLineInput::quantity),
               field("modifiers_json", &CheckoutLineInput::modifiers_json))

KORVANE_RECORD(CheckoutRequest, field("payment_method_code", &CheckoutRequest::payment_method_code),
               field("payment_reference", &CheckoutRequest::payment_reference),
               field("kiosk_session_id", &CheckoutRequest::kiosk_session_id),
               field("kiosk_order_id", &CheckoutRequest::kiosk_order_id),
               field("amount_paid", &CheckoutRequest::amount_paid), field("notes", &CheckoutRequest::notes),
               field("lines", &CheckoutRequest::lines))

KORVANE_RECORD(SelectedOptionSnapshot, field("id", &SelectedOptionSnapshot::id),
               field("modifier_id", &SelectedOptionSnapshot::modifier_id),
               field("modifier_name", &SelectedOptionSnapshot::modifier_name),
               field("modifier_kind", &SelectedOptionSnapshot::modifier_kind),
               field("name", &SelectedOptionSnapshot::name), field("quantity", &SelectedOptionSnapshot::quantity),
               field("price_delta", &SelectedOptionSnapshot::price_delta),
               field("image_urls_json", &SelectedOptionSnapshot::image_urls_json),
               field("inventory_item_id", &SelectedOptionSnapshot::inventory_item_id),
               field("inventory_item_name", &SelectedOptionSnapshot::inventory_item_name))

KORVANE_RECORD(ModifierGroupSnapshot, field("modifier_id", &ModifierGroupSnapshot::modifier_id),
               field("modifier_name", &ModifierGroupSnapshot::modifier_name),
               field("modifier_kind", &ModifierGroupSnapshot::modifier_kind),
               field("selection_type", &ModifierGroupSnapshot::selection_type),
               field("is_required", &ModifierGroupSnapshot::is_required),
               field("selected_option_ids", &ModifierGroupSnapshot::selected_option_ids),
               field("selected_options", &ModifierGroupSnapshot::selected_options))

KORVANE_RECORD(ModifierSelectionSnapshot, field("notes", &ModifierSelectionSnapshot::notes),
               field("groups", &ModifierSelectionSnapshot::groups),
               field("selected_options", &ModifierSelectionSnapshot::selected_options),
               field("extra_unit_price", &ModifierSelectionSnapshot::extra_unit_price))

namespace {

constexpr const char* kPayloadInvalid = "Modifier selection payload is invalid.";

// Amount rules of the arithmetic: "not below 0" (a NaN counts as 0) and "at most x".
double not_below_zero(double v) { return (v < 0 || std::isnan(v)) ? 0.0 : v; }
double at_most(double v, double x) { return v > x ? x : v; }

// Equal ignoring ASCII case: the same bytes once A-Z are folded (no trimming).
bool is_word(const std::string& value, const char* lower_word) { return text::to_lower_ascii(value) == lower_word; }

std::string in_quotes(const std::string& name) { return "'" + name + "'"; }

// ---- payload shape ----

[[noreturn]] void payload_invalid() { throw CommandError(kPayloadInvalid); }

struct OptionSelection {
  std::int64_t option_id = 0;
  std::optional<double> quantity;
};

struct GroupSelection {
  std::int64_t modifier_id = 0;
  std::vector<std::int64_t> option_ids;
  std::vector<OptionSelection> selections;
};

struct Payload {
  std::optional<std::string> notes;
  std::vector<GroupSelection> groups;
};

std::int64_t payload_int(const json& v) {
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) payload_invalid();
    return static_cast<std::int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  payload_invalid();
}

const json& payload_array(const json& v) {
  if (!v.is_array()) payload_invalid();
  return v;
}

// Reads a record given as an object (known keys, any order; unknown keys skipped) or as an array of
// its leading fields; the first `required` fields must be there.
template <std::size_t N, typename F>
void read_payload_record(const json& v, const std::array<const char*, N>& keys, std::size_t required, F&& read) {
  if (v.is_object()) {
    std::array<bool, N> seen{};
    for (auto it = v.begin(); it != v.end(); ++it) {
      for (std::size_t i = 0; i < N; ++i) {
        if (it.key() == keys[i]) {
          read(i, it.value());
          seen[i] = true;
        }
      }
    }
    for (std::size_t i = 0; i < required; ++i)
      if (!seen[i]) payload_invalid();
    return;
  }
  if (v.is_array()) {
    if (v.size() > N || v.size() < required) payload_invalid();
    for (std::size_t i = 0; i < v.size(); ++i) read(i, v[i]);
    return;
  }
  payload_invalid();
}

OptionSelection read_option_selection(const json& v) {
  OptionSelection s;
  read_payload_record(v, std::array<const char*, 2>{"option_id", "quantity"}, 1, [&](std::size_t i, const json& f) {
    if (i == 0) {
      s.option_id = payload_int(f);
    } else if (f.is_null()) {
      s.quantity.reset();
    } else {
      if (!f.is_number()) payload_invalid();
      s.quantity = f.get<double>();
    }
  });
  return s;
}

GroupSelection read_group_selection(const json& v) {
  GroupSelection g;
  read_payload_record(v, std::array<const char*, 3>{"modifier_id", "option_ids", "selections"}, 1,
                      [&](std::size_t i, const json& f) {
                        if (i == 0) {
                          g.modifier_id = payload_int(f);
                        } else if (i == 1) {
                          g.option_ids.clear();
                          for (const auto& e : payload_array(f)) g.option_ids.push_back(payload_int(e));
                        } else {
                          g.selections.clear();
                          for (const auto& e : payload_array(f)) g.selections.push_back(read_option_selection(e));
                        }
                      });
  return g;
}

Payload read_payload(const json& v) {
  Payload p;
  read_payload_record(v, std::array<const char*, 2>{"notes", "groups"}, 0, [&](std::size_t i, const json& f) {
    if (i == 0) {
      if (f.is_null()) p.notes.reset();
      else if (f.is_string()) p.notes = f.get<std::string>();
      else payload_invalid();
    } else {
      p.groups.clear();
      for (const auto& e : payload_array(f)) p.groups.push_back(read_group_selection(e));
    }
  });
  return p;
}

// ---- the common payload, read without a JSON tree ----

// Reads the payload when its text keeps to the plain form the screens send: an object of "notes" (text
// or null) and "groups", groups of "modifier_id", "option_ids" and "selections", selections of
// "option_id" and "quantity" (a whole number or null); texts of printable ASCII without escapes, numbers
// written as plain integers, JSON white space, no key twice. Anything else answers nothing and the
// payload goes through the full parser, which gives the same result for the plain form.
class PlainPayloadReader {
 public:
  explicit PlainPayloadReader(std::string_view text) : s_(text) {}

  std::optional<Payload> read() {
    Payload p;
    if (!payload(p)) return std::nullopt;
    skip_space();
    if (i_ != s_.size()) return std::nullopt;
    return p;
  }

 private:
  void skip_space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  bool take(char c) {
    skip_space();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  bool peek(char c) {
    skip_space();
    return i_ < s_.size() && s_[i_] == c;
  }
  bool take_null() {
    skip_space();
    if (s_.substr(i_, 4) != "null") return false;
    i_ += 4;
    return true;
  }
  bool text(std::string_view& out) {
    if (!take('"')) return false;
    const std::size_t start = i_;
    for (; i_ < s_.size() && s_[i_] != '"'; ++i_) {
      const auto c = static_cast<unsigned char>(s_[i_]);
      if (c < 0x20 || c >= 0x7f || c == '\\') return false;
    }
    if (i_ == s_.size()) return false;
    out = s_.substr(start, i_ - start);
    ++i_;
    return true;
  }
  bool integer(std::int64_t& out) {
    skip_space();
    const std::size_t start = i_;
    if (i_ < s_.size() && s_[i_] == '-') ++i_;
    const std::size_t digits = i_;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    const std::size_t n = i_ - digits;
    if (n == 0 || n > 18 || (n > 1 && s_[digits] == '0')) return false;
    if (i_ < s_.size() && (s_[i_] == '.' || s_[i_] == 'e' || s_[i_] == 'E')) return false;
    std::int64_t v = 0;
    for (std::size_t k = digits; k < i_; ++k) v = v * 10 + (s_[k] - '0');
    out = s_[start] == '-' ? -v : v;
    return true;
  }
  // Calls member(key) for each member of an object; a key seen twice or a failed member fails it.
  template <typename F>
  bool object(F&& member) {
    if (!take('{')) return false;
    std::vector<std::string_view> seen;
    if (take('}')) return true;
    do {
      std::string_view key;
      if (!text(key) || !take(':')) return false;
      for (auto k : seen)
        if (k == key) return false;
      seen.push_back(key);
      if (!member(key)) return false;
    } while (take(','));
    return take('}');
  }
  template <typename F>
  bool array(F&& element) {
    if (!take('[')) return false;
    if (take(']')) return true;
    do {
      if (!element()) return false;
    } while (take(','));
    return take(']');
  }
  bool selection(OptionSelection& out) {
    bool has_id = false;
    const bool ok = object([&](std::string_view key) {
      if (key == "option_id") return has_id = integer(out.option_id);
      if (key != "quantity") return false;
      if (take_null()) {
        out.quantity.reset();
        return true;
      }
      std::int64_t q = 0;
      if (!integer(q)) return false;
      out.quantity = static_cast<double>(q);
      return true;
    });
    return ok && has_id;
  }
  bool group(GroupSelection& out) {
    bool has_id = false;
    const bool ok = object([&](std::string_view key) {
      if (key == "modifier_id") return has_id = integer(out.modifier_id);
      if (key == "option_ids") {
        return array([&] {
          std::int64_t id = 0;
          if (!integer(id)) return false;
          out.option_ids.push_back(id);
          return true;
        });
      }
      if (key == "selections") {
        return array([&] {
          out.selections.emplace_back();
          return selection(out.selections.back());
        });
      }
      return false;
    });
    return ok && has_id;
  }
  bool payload(Payload& out) {
    if (!peek('{')) return false;
    return object([&](std::string_view key) {
      if (key == "notes") {
        if (take_null()) return true;
        std::string_view notes;
        if (!text(notes)) return false;
        out.notes = std::string(notes);
        return true;
      }
      if (key != "groups") return false;
      return array([&] {
        out.groups.emplace_back();
        return group(out.groups.back());
      });
    });
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

// ---- cart-wide stock ----

// What the cart takes of each item so far, lines and linked add-ons together.
class CartStockUse {
 public:
  explicit CartStockUse(db::Connection& conn) : conn_(conn) {}

  void take_line(const ResolvedCartLine& line) {
    Use& use = use_of(line.item.id, line.item.stock_qty);
    use.taken += line.quantity;
    if (use.taken > use.stock) {
      throw CommandError("Insufficient stock for " + in_quotes(line.item.name) + ". Available: " +
                         format_number(line.item.stock_qty) + " " + line.item.unit + ".");
    }
  }

  void take_addon(const AddonStockUse& addon) {
    auto it = uses_.find(addon.inventory_item_id);
    if (it == uses_.end()) {
      auto item = get_inventory_item(conn_, addon.inventory_item_id);
      it = uses_.emplace(addon.inventory_item_id, Use{item ? item->stock_qty : 0.0, 0.0}).first;
    }
    Use& use = it->second;
    use.taken += addon.quantity;
    if (use.taken > use.stock + 1e-6) {
      throw CommandError(in_quotes(addon.name) + " does not have enough stock. Available: " + format_number(use.stock) +
                         ".");
    }
  }

 private:
  struct Use {
    double stock = 0;
    double taken = 0;
  };
  Use& use_of(std::int64_t item_id, double stock) { return uses_.try_emplace(item_id, Use{stock, 0.0}).first->second; }

  db::Connection& conn_;
  std::map<std::int64_t, Use> uses_;
};

std::string dump_or_fail(const json& value) {
  try {
    return value.dump();
  } catch (const json::exception& e) {
    throw CommandError(e.what());
  }
}

}  // namespace

CheckoutRequest checkout_request_from_value(const json& value) { return read_record<CheckoutRequest>(value); }
CheckoutLineInput checkout_line_from_value(const json& value) { return read_record<CheckoutLineInput>(value); }

// ---- payload and snapshot ----

NormalizedModifierSelection parse_modifier_selection(const std::optional<std::string>& payload) {
  NormalizedModifierSelection out;
  if (!payload) return out;
  const std::string text = text::trim(*payload);
  if (text.empty()) return out;
  if (text.front() != '{' && text.front() != '[') payload_invalid();
  Payload p;
  if (auto plain = PlainPayloadReader(text).read()) {
    p = std::move(*plain);
  } else {
    try {
      p = read_payload(parse_json_strict(text));
    } catch (const DecodeError&) {
      payload_invalid();
    } catch (const json::exception&) {
      payload_invalid();
    }
  }
  out.notes = text::trim_to_option(p.notes);
  for (const auto& g : p.groups) {
    if (g.modifier_id <= 0) payload_invalid();
    auto& chosen = out.groups[g.modifier_id];
    std::set<std::int64_t> selected;
    for (const auto& s : g.selections)
      if (s.option_id > 0) selected.insert(s.option_id);
    for (std::int64_t id : g.option_ids) {
      if (id <= 0 || selected.count(id) || chosen.count(id)) continue;
      chosen[id] = 1.0;
    }
    for (const auto& s : g.selections) {
      if (s.option_id <= 0) payload_invalid();
      const double q = s.quantity.value_or(1.0);
      if (!(q > 0) || !is_whole_quantity(q)) throw CommandError("Add-on quantity must be a whole number.");
      chosen[s.option_id] += q;
    }
  }
  return out;
}

namespace {

void append_option_json(std::string& out, const SelectedOptionSnapshot& o) {
  JsonObjectText obj(out);
  obj.field("id", o.id)
      .field("modifier_id", o.modifier_id)
      .field("modifier_name", o.modifier_name)
      .field("modifier_kind", o.modifier_kind)
      .field("name", o.name)
      .field("quantity", o.quantity)
      .field("price_delta", o.price_delta)
      .field("image_urls_json", o.image_urls_json)
      .field("inventory_item_id", o.inventory_item_id)
      .field("inventory_item_name", o.inventory_item_name);
  obj.close();
}

void append_options_json(std::string& out, const std::vector<SelectedOptionSnapshot>& options) {
  out += '[';
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (i) out += ',';
    append_option_json(out, options[i]);
  }
  out += ']';
}

// The snapshot's text as to_ojson(snapshot).dump() writes it; throws InvalidUtf8.
std::string modifier_snapshot_text(const ModifierSelectionSnapshot& snapshot) {
  std::string out;
  out.reserve(1024);
  JsonObjectText obj(out);
  obj.field("notes", snapshot.notes);
  obj.key("groups") += '[';
  for (std::size_t i = 0; i < snapshot.groups.size(); ++i) {
    const ModifierGroupSnapshot& g = snapshot.groups[i];
    if (i) out += ',';
    JsonObjectText group(out);
    group.field("modifier_id", g.modifier_id)
        .field("modifier_name", g.modifier_name)
        .field("modifier_kind", g.modifier_kind)
        .field("selection_type", g.selection_type)
        .field("is_required", g.is_required)
        .field("selected_option_ids", g.selected_option_ids);
    append_options_json(group.key("selected_options"), g.selected_options);
    group.close();
  }
  out += ']';
  append_options_json(obj.key("selected_options"), snapshot.selected_options);
  obj.field("extra_unit_price", snapshot.extra_unit_price);
  obj.close();
  return out;
}

}  // namespace

std::string serialize_modifier_snapshot(const ModifierSelectionSnapshot& snapshot) {
  try {
    return modifier_snapshot_text(snapshot);
  } catch (const InvalidUtf8&) {
    // dump() refuses the same texts; its message is the answer.
  }
  try {
    return to_ojson(snapshot).dump();
  } catch (const ojson::exception& e) {
    throw CommandError(e.what());
  }
}

// ---- line pricing ----

std::vector<CatalogModifierOption> filter_active_options(const std::vector<CatalogModifierOption>& options) {
  std::vector<CatalogModifierOption> out;
  for (const auto& o : options)
    if (o.is_active) out.push_back(o);
  return out;
}

AddonPricing price_line_addons(const std::optional<std::string>& payload, const std::vector<CatalogModifier>& groups,
                               double line_quantity) {
  NormalizedModifierSelection selection = parse_modifier_selection(payload);
  ModifierSelectionSnapshot snapshot;
  snapshot.notes = selection.notes;
  AddonPricing out;
  std::set<std::int64_t> taken_groups;

  static const std::map<std::int64_t, double> nothing_chosen;
  std::vector<const CatalogModifierOption*> active;
  for (const auto& group : groups) {
    const std::map<std::int64_t, double>* chosen_in_group = &nothing_chosen;
    if (auto it = selection.groups.find(group.id); it != selection.groups.end()) {
      chosen_in_group = &it->second;
      taken_groups.insert(group.id);
    }
    const std::map<std::int64_t, double>& chosen = *chosen_in_group;
    active.clear();
    for (const auto& o : group.options)
      if (o.is_active) active.push_back(&o);
    const auto group_name = [&group] { return in_quotes(group.name); };
    for (const auto& [option_id, quantity] : chosen) {
      bool found = false;
      for (const auto* o : active) found = found || o->id == option_id;
      if (!found) throw CommandError("Invalid add-on option selected for " + group_name() + ".");
    }

    const bool single = is_word(group.selection_type, "single");
    const bool addon = is_word(group.modifier_kind, "addon");
    if (single) {
      for (const auto& [option_id, quantity] : chosen)
        if (quantity > 1) throw CommandError("Select only one option for " + group_name() + ".");
    }
    std::int64_t count = static_cast<std::int64_t>(chosen.size());
    if (!single && addon) {
      double sum = 0;
      for (const auto& [option_id, quantity] : chosen) sum += quantity;
      const double rounded = std::round(sum);
      count = rounded >= 9223372036854775807.0 ? std::numeric_limits<std::int64_t>::max()
                                               : static_cast<std::int64_t>(rounded);
    }
    const std::int64_t minimum = std::max<std::int64_t>(group.min_select, group.is_required ? 1 : 0);
    if (count < minimum) {
      throw CommandError("Select at least " + std::to_string(minimum) + " option(s) for " + group_name() + ".");
    }
    if (single && chosen.size() > 1) throw CommandError("Select only one option for " + group_name() + ".");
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
    for (const auto* active_option : active) {
      const CatalogModifierOption& option = *active_option;
      auto c = chosen.find(option.id);
      if (c == chosen.end() || !(c->second > 0)) continue;
      const double quantity = c->second;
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
      s.image_urls_json = option.image_urls_json ? option.image_urls_json : option.linked_item_image_urls_json;
      s.inventory_item_id = option.inventory_item_id;
      s.inventory_item_name = option.linked_item_name;
      group_snapshot.selected_option_ids.push_back(option.id);
      group_snapshot.selected_options.push_back(s);
      snapshot.selected_options.push_back(std::move(s));
      snapshot.extra_unit_price += quantity * not_below_zero(option.price_delta);
    }
    if (!group_snapshot.selected_options.empty()) snapshot.groups.push_back(std::move(group_snapshot));
  }

  for (const auto& [group_id, options] : selection.groups) {
    if (!taken_groups.count(group_id)) throw CommandError("One or more add-on groups are no longer available.");
  }
  if (!snapshot.notes && snapshot.groups.empty()) return AddonPricing{};
  out.extra_unit_price = snapshot.extra_unit_price;
  out.modifiers_json = serialize_modifier_snapshot(snapshot);
  return out;
}

namespace {

// One line checked and priced against items and add-on groups read beforehand.
ResolvedCartLine resolve_line(const CheckoutLineInput& line, const ItemsById& items, const ItemModifierGroups& groups) {
  const double quantity = line.quantity;
  if (!(quantity > 0)) throw CommandError("Quantity must be greater than zero.");
  std::optional<InventoryItem> item = items.find(line.item_id);
  if (!item) throw CommandError("Item ID " + std::to_string(line.item_id) + " not found.");
  if (!item->is_active) throw CommandError("Item " + in_quotes(item->name) + " is archived and cannot be sold.");
  if (!item->allows_decimal && !is_whole_quantity(quantity)) {
    throw CommandError("Item " + in_quotes(item->name) + " allows whole quantity only.");
  }
  if (quantity > item->stock_qty) {
    throw CommandError("Insufficient stock for " + in_quotes(item->name) + ". Available: " +
                       format_number(item->stock_qty) + " " + item->unit + ".");
  }
  AddonPricing addons = price_line_addons(line.modifiers_json, groups.of(item->id), quantity);

  ResolvedCartLine out;
  double unit_price = item->price + addons.extra_unit_price;
  if (!(unit_price > 0)) unit_price = 0;
  out.quantity = quantity;
  out.unit_price = unit_price;
  out.line_subtotal = quantity * unit_price;
  out.modifiers_json = std::move(addons.modifiers_json);
  out.addon_stock_uses = std::move(addons.addon_stock_uses);
  out.item = std::move(*item);
  return out;
}

}  // namespace

ResolvedCartLine resolve_cart_lines(db::Connection& conn, const CheckoutLineInput& line) {
  const std::vector<std::int64_t> ids{line.item_id};
  return resolve_line(line, load_items_by_id(conn, ids), load_active_item_modifiers(conn, ids));
}

// ---- sale arithmetic ----

namespace {
template <typename Row>
std::vector<Row> with_scope(const std::vector<Row>& rows, const char* scope) {
  std::vector<Row> out;
  for (const auto& r : rows)
    if (is_word(r.scope, scope)) out.push_back(r);
  return out;
}

double net_amount(const PricedCartLine& l) { return not_below_zero(l.line_subtotal - l.discount_total); }

// Shares `amount` out over the lines by their net amounts (`base` is their sum); the last line takes
// what is left. `cap` limits a share to the line's net amount.
template <typename Add>
void spread_over_lines(std::vector<PricedCartLine>& lines, double base, double amount, bool cap, Add add) {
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
  for (auto& line : lines) {
    double sum = 0;
    for (const auto& d : item_discounts) {
      if (!d.target_item_id || *d.target_item_id != line.item_id) continue;
      if (is_word(d.discount_type, "fixed")) sum += not_below_zero(d.value) * not_below_zero(line.quantity);
      else sum += not_below_zero(d.value) / 100.0 * not_below_zero(line.line_subtotal);
    }
    line.discount_total = at_most(not_below_zero(sum), line.line_subtotal);
  }

  double discount_base = 0;
  for (const auto& line : lines) {
    totals.subtotal += line.line_subtotal;
    discount_base += net_amount(line);
  }

  // Cart discounts, newest first, each on what the earlier ones left.
  double remaining = discount_base;
  for (const auto& d : filter_cart_discounts(discounts)) {
    if (d.min_purchase > remaining + 1e-6) continue;
    double amount = is_word(d.discount_type, "fixed") ? not_below_zero(d.value)
                                                        : not_below_zero(d.value) / 100.0 * not_below_zero(remaining);
    amount = at_most(not_below_zero(amount), remaining);
    totals.cart_discount_total += amount;
    remaining = not_below_zero(remaining - amount);
  }
  if (discount_base > 0 && totals.cart_discount_total > 0) {
    spread_over_lines(lines, discount_base, totals.cart_discount_total, true,
                      [](PricedCartLine& l, double share) { l.discount_total += share; });
  }

  // Item charges on each line's net amount after all discounts.
  const auto item_charges = filter_item_charges(charges);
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
  for (const auto& line : lines) charge_base += net_amount(line);
  for (const auto& c : filter_overall_charges(charges)) {
    if (charge_base <= 0) continue;
    const double amount = not_below_zero(c.fixed_amount) + not_below_zero(c.rate_percent) / 100.0 * charge_base;
    if (!(amount > 0)) continue;
    spread_over_lines(lines, charge_base, amount, false,
                      [&c](PricedCartLine& l, double share) { add_charge(l, c, share); });
  }

  for (auto& line : lines) {
    line.line_total = not_below_zero(line.line_subtotal - line.discount_total + line.tax_total + line.fee_total);
    totals.discount_total += line.discount_total;
    totals.tax_total += line.tax_total;
    totals.fee_total += line.fee_total;
    totals.total += line.line_total;
  }
  return totals;
}

// ---- the checkout ----

namespace {

// The members of each object in the order of their keys' bytes, as the breakdown has always been stored.
void append_charge_json(std::string& out, const CatalogCharge& c) {
  JsonObjectText obj(out);
  obj.field("charge_type", c.charge_type)
      .field("created_at", c.created_at)
      .field("fixed_amount", c.fixed_amount)
      .field("id", c.id)
      .field("is_active", c.is_active)
      .field("name", c.name)
      .field("notes", c.notes)
      .field("rate_percent", c.rate_percent)
      .field("scope", c.scope)
      .field("sort_order", c.sort_order)
      .field("target_item_id", c.target_item_id)
      .field("updated_at", c.updated_at);
  obj.close();
}

void append_discount_json(std::string& out, const CatalogDiscount& d) {
  JsonObjectText obj(out);
  obj.field("created_at", d.created_at)
      .field("discount_type", d.discount_type)
      .field("ends_at", d.ends_at)
      .field("id", d.id)
      .field("is_active", d.is_active)
      .field("min_purchase", d.min_purchase)
      .field("name", d.name)
      .field("notes", d.notes)
      .field("scope", d.scope)
      .field("starts_at", d.starts_at)
      .field("target_item_id", d.target_item_id)
      .field("updated_at", d.updated_at)
      .field("value", d.value);
  obj.close();
}

template <typename Row, typename Append>
void append_rows_json(std::string& out, const std::vector<Row>& rows, Append append) {
  out += '[';
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i) out += ',';
    append(out, rows[i]);
  }
  out += ']';
}

}  // namespace

std::optional<std::string> sale_breakdown_text(const std::vector<CatalogCharge>& charges,
                                               const std::vector<CatalogDiscount>& discounts,
                                               const CartTotals& totals,
                                               const std::optional<std::string>& payment_reference) {
  std::string out;
  out.reserve(512 * (charges.size() + discounts.size() + 1));
  try {
    JsonObjectText obj(out);
    append_rows_json(obj.key("applied_charges"), charges, append_charge_json);
    append_rows_json(obj.key("applied_discounts"), discounts, append_discount_json);
    obj.field("cart_discount_total", totals.cart_discount_total)
        .field("discount_total", totals.discount_total)
        .field("fee_total", totals.fee_total)
        .field("payment_reference", payment_reference)
        .field("subtotal", totals.subtotal)
        .field("tax_total", totals.tax_total);
    obj.close();
  } catch (const InvalidUtf8&) {
    return std::nullopt;  // the sale is stored without its breakdown
  }
  return out;
}

SaleDetail run_checkout(db::Connection& conn, const CheckoutRequest& request) {
  if (request.lines.empty()) throw CommandError("Cart is empty.");
  const std::string code = normalize_method_code(request.payment_method_code);
  if (code.empty()) throw CommandError("Payment method is required.");
  const std::optional<std::string> payment_reference = text::trim_to_option(request.payment_reference);
  const std::optional<std::string> kiosk_session_id = text::trim_to_option(request.kiosk_session_id);
  std::optional<std::int64_t> kiosk_order_id;
  if (request.kiosk_order_id && *request.kiosk_order_id > 0) kiosk_order_id = request.kiosk_order_id;

  db::Transaction tx(conn);  // rolled back on any failure below
  const std::vector<PaymentMethod> methods = load_enabled_payment_methods(conn);
  const PaymentMethod* method = nullptr;
  for (const auto& m : methods) {
    if (m.method_code == code) {
      method = &m;
      break;
    }
  }
  if (!method) throw CommandError("Selected payment method is disabled.");
  if (method->requires_reference && !payment_reference) {
    throw CommandError(method->display_name + " requires a payment reference number.");
  }

  const std::vector<CatalogDiscount> discounts = list_discounts(conn, false);
  const std::vector<CatalogCharge> charges = list_charges(conn, false);
  std::vector<std::int64_t> item_ids;
  item_ids.reserve(request.lines.size());
  for (const auto& input : request.lines) item_ids.push_back(input.item_id);
  const ItemsById items = load_items_by_id(conn, item_ids);
  const ItemModifierGroups groups = load_active_item_modifiers(conn, item_ids);

  std::vector<PricedCartLine> lines;
  lines.reserve(request.lines.size());
  CartStockUse stock(conn);
  for (const auto& input : request.lines) {
    ResolvedCartLine resolved = resolve_line(input, items, groups);
    stock.take_line(resolved);
    for (const auto& use : resolved.addon_stock_uses) stock.take_addon(use);
    PricedCartLine line;
    line.item_id = resolved.item.id;
    line.item_name = std::move(resolved.item.name);
    line.unit = std::move(resolved.item.unit);
    line.addon_stock_uses = std::move(resolved.addon_stock_uses);
    line.modifiers_json = std::move(resolved.modifiers_json);
    line.quantity = resolved.quantity;
    line.unit_price = resolved.unit_price;
    line.line_subtotal = resolved.line_subtotal;
    lines.push_back(std::move(line));
  }

  const CartTotals totals = price_cart(lines, discounts, charges);
  // Compared as the counter shows them, to the centavo: the shown total pays a total with a fraction of a centavo.
  if (centavos_of(totals.total) > centavos_of(request.amount_paid)) {
    throw CommandError("Amount paid (" + format_number(request.amount_paid) + " ) is less than total due (" +
                       format_number(totals.total) + ").");
  }

  const std::string note = "sale via " + method->display_name;
  std::vector<StockChange> stock_changes;
  stock_changes.reserve(lines.size() * 2);
  for (const auto& line : lines) stock_changes.push_back({line.item_id, "sale", -line.quantity, std::nullopt, note});
  for (const auto& line : lines) {
    for (const auto& use : line.addon_stock_uses) {
      stock_changes.push_back(
          {use.inventory_item_id, "sale-addon", -use.quantity, std::nullopt, note + " (" + use.name + ")"});
    }
  }
  record_stock_movements(conn, stock_changes);

  NewSale sale;
  sale.payment_method_code = code;
  sale.lines.reserve(lines.size());
  for (const auto& l : lines) {
    sale.lines.push_back(NewSaleLine{l.item_id, l.item_name, l.unit, l.quantity, l.unit_price, l.line_subtotal,
                                     l.discount_total, l.tax_total, l.fee_total, l.modifiers_json, l.line_total});
  }
  sale.payment_reference = payment_reference;
  sale.notes = request.notes;
  sale.breakdown_json = sale_breakdown_text(charges, discounts, totals, payment_reference);
  sale.amount_paid = request.amount_paid;
  sale.subtotal = totals.subtotal;
  sale.discount_total = totals.discount_total;
  sale.tax_total = totals.tax_total;
  sale.fee_total = totals.fee_total;
  sale.total = totals.total;

  SaleDetail detail = insert_sale(conn, sale);
  if (kiosk_session_id) insert_kiosk_session_receipt(conn, *kiosk_session_id, detail);
  if (kiosk_order_id) mark_kiosk_order_served(conn, *kiosk_order_id, detail.transaction.id);
  tx.commit();
  return detail;
}

void insert_kiosk_session_receipt(db::Connection& conn, const std::string& session_id, const SaleDetail& sale) {
  const SalesTransaction& t = sale.transaction;
  json payload = json::object();
  payload["created_at"] = t.created_at;
  payload["discount_total"] = t.discount_total;
  payload["fee_total"] = t.fee_total;
  payload["lines"] = json::array();
  for (const auto& line : sale.lines) payload["lines"].push_back(to_json_value(line));
  payload["payment_method_code"] = t.payment_method_code;
  payload["payment_reference"] = t.payment_reference ? json(*t.payment_reference) : json(nullptr);
  payload["receipt_qr_payload"] = t.reference;
  payload["reference"] = t.reference;
  payload["subtotal"] = t.subtotal;
  payload["tax_total"] = t.tax_total;
  payload["total"] = t.total;
  payload["transaction_id"] = t.id;
  insert_kiosk_session_receipt(conn, std::string_view(session_id), t.id, t.reference, dump_or_fail(payload));
}

// ---- sales history ----

std::vector<SalesTransaction> load_recent_sales(db::Connection& conn, std::optional<std::int64_t> limit) {
  std::int64_t n = limit.value_or(30);
  if (n <= 0) n = 30;
  if (n > 500) n = 500;
  return select_recent_sales(conn, n);
}

SaleDetail load_sale_transaction(db::Connection& conn, std::int64_t id) { return get_sale_with_lines(conn, id); }

SalesTransaction reprint_sale(db::Connection& conn, std::int64_t id) { return bump_reprint_count(conn, id); }

}  // namespace korvane
