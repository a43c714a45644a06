#pragma once
// The add-on selection payload a cart line carries (what the screens send in `modifiers_json`) and the
// snapshot of the chosen add-ons stored with a sale line.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lib/records.hpp"

namespace korvane {

// The reading of a payload: the trimmed note and, per group id, the chosen options with their
// quantities per unit (always above 0). A group named without options still has its entry.
struct NormalizedModifierSelection {
  std::optional<std::string> notes;
  std::map<std::int64_t, std::map<std::int64_t, double>> groups;
};

// The most of one add-on option a cart line may take per unit (the same option named twice counts
// together): as many as a line may hold, so that no sum or product of the line's figures runs out of range.
inline constexpr double kAddonMaxQuantity = 1000;

// An add-on quantity above kAddonMaxQuantity (or not a finite number).
class AddonQuantityOutOfRange : public CommandError {
 public:
  using CommandError::CommandError;
};

// Reads a line's payload. Absent or blank text is no selection. Throws CommandError with
// "Modifier selection payload is invalid." or "Add-on quantity must be a whole number.", and
// AddonQuantityOutOfRange with "Add-on quantity cannot be more than 1000.".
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

}  // namespace korvane
