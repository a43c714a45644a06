/*
 * Turns the JSON text of a cart line's add-on choices into quantities keyed by group and option,
 * and writes selection snapshots as JSON. parse_modifier_selection first reads the text into plain
 * structs, where only the shape is checked, and then merges them while checking ids and
 * quantities. A wrong shape gives one fixed text. A quantity beyond the maximum has its own
 * exception type, which the reading of kiosk orders catches ahead of other CommandErrors.
 */
#include "backend/services/modifier_payload.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

#include "lib/numbers.hpp"
#include "lib/text.hpp"

namespace korvane {

// These strings are the JSON keys of the snapshots, so renaming one changes the text that
// serialize_modifier_snapshot produces.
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

// ---- payload shape ----

[[noreturn]] void payload_invalid() { throw CommandError(kPayloadInvalid); }

[[noreturn]] void addon_quantity_out_of_range() {
  throw AddonQuantityOutOfRange("Add-on quantity cannot be more than " +
                                std::to_string(static_cast<int>(kAddonMaxQuantity)) + ".");
}

struct OptionSelection {
  std::int64_t option_id = 0;
  // None when the quantity is absent or null; parse_modifier_selection then counts it as 1.
  std::optional<double> quantity;
};

// Options can be named in two ways, also together: bare `option_ids`, which count 1 each, and
// `selections`, which carry quantities.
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
  // Unsigned values are tested first, because the JSON library's is_number_integer is true for
  // them too. Without the range check, 9223372036854775808 would turn negative in the cast. A
  // number written as 1.0 is a float and is refused.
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
    // For a group, with three keys and one required, [7, [1, 2]] means modifier 7 with options 1
    // and 2; an empty array or one of four entries is refused.
    if (v.size() > N || v.size() < required) payload_invalid();
    for (std::size_t i = 0; i < v.size(); ++i) read(i, v[i]);
    return;
  }
  payload_invalid();
}

OptionSelection read_option_selection(const json& v) {
  OptionSelection s;
  // `i` is the key's place in the list, whether the record came as an object or an array, so one
  // reader serves both. Reordering the keys would change the meaning of array payloads.
  read_payload_record(v, std::array<const char*, 2>{"option_id", "quantity"}, 1, [&](std::size_t i, const json& f) {
    if (i == 0) {
      s.option_id = payload_int(f);
    } else if (f.is_null()) {
      s.quantity.reset();
    } else {
      // Fractions pass here; parse_modifier_selection refuses them later with a text of their own.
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
  // No field is required, so {} and [] are valid and choose nothing.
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

}  // namespace

NormalizedModifierSelection parse_modifier_selection(const std::optional<std::string>& payload) {
  NormalizedModifierSelection out;
  // No payload, or a blank one, is an empty selection and not an error.
  if (!payload) return out;
  const std::string text = text::trim(*payload);
  if (text.empty()) return out;
  if (text.front() != '{' && text.front() != '[') payload_invalid();
  Payload p;
  // Only the reading is covered, so parser failures get the fixed text while the quantity checks
  // below keep theirs.
  try {
    p = read_payload(parse_json_strict(text));
  } catch (const DecodeError&) {
    payload_invalid();
  } catch (const json::exception&) {
    payload_invalid();
  }
  out.notes = text::trim_to_option(p.notes);
  for (const auto& g : p.groups) {
    if (g.modifier_id <= 0) payload_invalid();
    // Creates the entry even if no option follows, so a group sent empty still appears in the
    // result. A group sent twice shares one entry.
    auto& chosen = out.groups[g.modifier_id];
    std::set<std::int64_t> selected;
    // Collected first so that an option in both lists takes only its selection's quantity: ids 5
    // and 6 with a selection of 3 for option 5 give 3 and 1, not 4 and 1. Ids of 0 or below are
    // refused in the last loop.
    for (const auto& s : g.selections)
      if (s.option_id > 0) selected.insert(s.option_id);
    for (std::int64_t id : g.option_ids) {
      // Bad or repeated bare ids are skipped without an error: 6 sent twice still counts 1.
      if (id <= 0 || selected.count(id) || chosen.count(id)) continue;
      chosen[id] = 1.0;
    }
    for (const auto& s : g.selections) {
      if (s.option_id <= 0) payload_invalid();
      const double q = s.quantity.value_or(1.0);
      // Tested before the sign and wholeness, so NaN and infinities also count as out of range.
      // What remains, such as 0, -1 or 1.5, gets the whole-number text.
      if (!std::isfinite(q) || q > kAddonMaxQuantity) addon_quantity_out_of_range();
      if (!(q > 0) || !is_whole_quantity(q)) throw CommandError("Add-on quantity must be a whole number.");
      // A new entry starts at 0 and repeated selections add up: 2 and then 3 give 5. The sum needs
      // its own check, since quantities within the limit can exceed it together.
      double& total = chosen[s.option_id];
      total += q;
      if (total > kAddonMaxQuantity) addon_quantity_out_of_range();
    }
  }
  return out;
}

std::string serialize_modifier_snapshot(const ModifierSelectionSnapshot& snapshot) {
  try {
    // The JSON library throws when a string is not valid UTF-8; callers get that as a CommandError
    // with the library's text.
    return to_ojson(snapshot).dump();
  } catch (const ojson::exception& e) {
    throw CommandError(e.what());
  }
}

}  // namespace korvane
