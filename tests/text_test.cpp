// Unicode and ASCII text helpers.
#include "lib/text.hpp"

#include <gtest/gtest.h>

using namespace korvane::text;

TEST(Text, TrimAndCase) {
  struct Case {
    std::string in, trimmed, lower;
  } cases[] = {
      {"  Coffee \t\n", "Coffee", "  coffee \t\n"},
      {"\u00a0\u3000Kape\u2003", "Kape", "\u00a0\u3000kape\u2003"},  // no-break, ideographic and em spaces
      {"ΟΔΟΣ", "ΟΔΟΣ", "οδος"},                                      // final sigma
      {"", "", ""},
      {"   ", "", "   "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trim(c.in), c.trimmed) << c.in;
    EXPECT_EQ(to_lower(c.in), c.lower) << c.in;
  }
  EXPECT_EQ(trim_ascii("\u00a0x "), "\u00a0x");
  EXPECT_EQ(to_lower_ascii("ÀBc"), "Àbc");
  EXPECT_TRUE(is_blank(" \u2003 "));
  EXPECT_EQ(trim_to_option(std::string("  ")), std::nullopt);
  EXPECT_EQ(trim_to_option(std::string(" a ")), std::optional<std::string>("a"));
}

TEST(Text, CodePoints) {
  EXPECT_EQ(code_point_count("añ☕"), 3u);
  EXPECT_EQ(clip_code_points("añ☕x", 3), "añ☕");
  EXPECT_EQ(clip_code_points("ab", 5), "ab");
}
