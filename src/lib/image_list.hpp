#pragma once
// The check of a picture list text (`image_urls_json`): a JSON array of at most 5 non-blank strings.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

inline constexpr std::size_t kMaxImageUrls = 5;

// Answers the refusal text for a picture list, or none when it passes. A list that is absent or
// blank is not checked. `label` names the list in the texts ("item images").
std::optional<std::string> check_image_list(const std::optional<std::string>& text, std::string_view label);

}  // namespace korvane
