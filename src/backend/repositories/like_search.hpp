#pragma once
// The search texts of the list queries: the trimmed search and its LIKE pattern.
#include <optional>
#include <string>

namespace korvane {

// Bound as ?1 (the trimmed text; empty matches everything) and ?2 (the text with "%" around it).
// Both are always bound parameters. "%" and "_" inside a search keep their LIKE meaning (any run of
// characters, any one character): LIKE without an ESCAPE clause has no escape character, so a
// backslash or a quote is an ordinary character and nothing in a search can change the statement.
struct LikeSearch {
  std::string text;
  std::string pattern;
};

LikeSearch like_search(const std::optional<std::string>& search);

}  // namespace korvane
