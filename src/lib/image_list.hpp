#pragma once
// The check of a picture list text (`image_urls_json`): a JSON array of at most 5 non-blank strings.
// The text itself is never rewritten.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

inline constexpr std::size_t kMaxImageUrls = 5;

// Answers the refusal text for a picture list, or none when it passes. A list that is absent or
// blank is not checked. `label` names the list in the texts ("item images"); `entry_noun` names its
// entries in the blank-entry text ("{label} cannot contain empty {entry_noun}.").
std::optional<std::string> check_image_list(const std::optional<std::string>& text, std::string_view label,
                                            std::string_view entry_noun = "URLs");

// The catalog's form: throws CommandError with the refusal, whose blank-entry text reads
// "{label} cannot contain empty image URLs.".
void validate_image_urls(const std::optional<std::string>& text, std::string_view label);

}  // namespace korvane
