#pragma once
// The picture list check shared by the catalog and inventory saves: a text column `image_urls_json`
// holding a JSON array of at most 5 non-blank strings. The text itself is never rewritten.
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

inline constexpr std::size_t kMaxImages = 5;

// Passes when the value is absent or blank. Otherwise it must be a JSON array of strings ("Invalid JSON
// format for {label}."), of at most 5 entries ("You can upload up to 5 {label}."), none blank after
// trimming ("{label} cannot contain empty {entry_noun}."). Throws CommandError with the message.
void check_image_list(const std::optional<std::string>& value, std::string_view label, std::string_view entry_noun);

// The catalog's wording: "{label} cannot contain empty image URLs."
inline void validate_image_urls(const std::optional<std::string>& value, std::string_view label) {
  check_image_list(value, label, "image URLs");
}

}  // namespace korvane
