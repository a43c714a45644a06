#pragma once
// How many rows a list command answers: what it takes when no count is asked, what a count of 0 or
// less becomes, and the most it gives (a larger count is cut to it, never refused).
#include <algorithm>
#include <cstdint>
#include <optional>

namespace korvane {

struct ListLimit {
  std::int64_t when_absent;
  std::int64_t when_not_positive;
  std::int64_t most;

  constexpr std::int64_t operator()(std::optional<std::int64_t> asked) const {
    if (!asked) return when_absent;
    if (*asked <= 0) return when_not_positive;
    return std::min(*asked, most);
  }
};

}  // namespace korvane
