/*
 * Tests a picture list in a fixed order, where the first broken rule gives the refusal: JSON
 * shape, number of entries, then blank entries. One function returns that text and the other
 * throws it.
 */
#include "lib/image_list.hpp"

#include "lib/json.hpp"
#include "lib/text.hpp"

namespace korvane {

std::optional<std::string> check_image_list(const std::optional<std::string>& text, std::string_view label,
                                            std::string_view entry_noun) {
  if (!text || text::is_blank(*text)) return std::nullopt;
  const std::string name(label);
  // The text as sent: one JSON array of strings with nothing but JSON white space around it.
  json parsed = json::parse(*text, nullptr, /*allow_exceptions=*/false);
  // With exceptions off, text that does not parse yields a discarded value, which is not an array,
  // so it shares the refusal for a wrong shape.
  bool valid = parsed.is_array();
  if (valid) {
    for (const auto& e : parsed) valid = valid && e.is_string();
  }
  if (!valid) return "Invalid JSON format for " + name + ".";
  // Five entries pass; six blank ones are refused for their number, as blanks are looked at later.
  if (parsed.size() > kMaxImageUrls) return "You can upload up to " + std::to_string(kMaxImageUrls) + " " + name + ".";
  for (const auto& e : parsed) {
    if (text::is_blank(e.get_ref<const std::string&>())) return name + " cannot contain empty " + std::string(entry_noun) + ".";
  }
  return std::nullopt;
}

void validate_image_urls(const std::optional<std::string>& text, std::string_view label) {
  if (auto refusal = check_image_list(text, label, "image URLs")) throw CommandError(*refusal);
}

}  // namespace korvane
