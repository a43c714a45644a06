/*
 * Trims the optional search once; a missing one gives empty text and pattern "%%".
 */
#include "backend/repositories/like_search.hpp"

#include "lib/text.hpp"

namespace korvane {

LikeSearch like_search(const std::optional<std::string>& search) {
  LikeSearch s;
  s.text = search ? text::trim(*search) : std::string();
  s.pattern = "%" + s.text + "%";
  return s;
}

}  // namespace korvane
