#include "lib/image_list.hpp"

#include "lib/json.hpp"
#include "lib/text.hpp"

namespace korvane {

void check_image_list(const std::optional<std::string>& value, std::string_view label, std::string_view entry_noun) {
  if (!value || text::is_blank(*value)) return;
  const std::string label_text(label);
  json parsed;
  try {
    parsed = json::parse(*value);
  } catch (const json::exception&) {
    throw CommandError("Invalid JSON format for " + label_text + ".");
  }
  if (!parsed.is_array()) throw CommandError("Invalid JSON format for " + label_text + ".");
  for (const auto& e : parsed)
    if (!e.is_string()) throw CommandError("Invalid JSON format for " + label_text + ".");
  if (parsed.size() > kMaxImages)
    throw CommandError("You can upload up to " + std::to_string(kMaxImages) + " " + label_text + ".");
  for (const auto& e : parsed)
    if (text::is_blank(e.get_ref<const std::string&>()))
      throw CommandError(label_text + " cannot contain empty " + std::string(entry_noun) + ".");
}

}  // namespace korvane
