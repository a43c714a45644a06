// Unicode and ASCII text helpers.
#include "lib/text.hpp"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

using namespace korvane::text;

// Both functions get the same raw input, so the lower column keeps its spaces. The Greek row needs
// context: sigma lowers to a different letter at the end of a word.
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
  // The ASCII variants leave other characters alone: the no-break space survives and À keeps its
  // case while B is lowered.
  EXPECT_EQ(trim_ascii("\u00a0x "), "\u00a0x");
  EXPECT_EQ(to_lower_ascii("ÀBc"), "Àbc");
  EXPECT_TRUE(is_blank(" \u2003 "));
  EXPECT_EQ(trim_to_option(std::string("  ")), std::nullopt);
  EXPECT_EQ(trim_to_option(std::string(" a ")), std::optional<std::string>("a"));
}

// Every ASCII character lowers as the full Unicode mapping lowers it, alone and among others.
TEST(Text, LowerOfAsciiIsTheUnicodeLower) {
  const auto unicode_lower = [](const std::string& s) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
  };
  std::string all;
  for (int c = 0; c < 0x80; ++c) {
    const std::string one(1, static_cast<char>(c));
    EXPECT_EQ(to_lower(one), unicode_lower(one)) << c;
    all += one;
  }
  EXPECT_EQ(to_lower(all), unicode_lower(all));
  // İ lowers to i plus a combining dot, so this letter grows from two bytes to three.
  EXPECT_EQ(to_lower("GCash İ"), unicode_lower("GCash İ"));
}

TEST(Text, CodePoints) {
  EXPECT_EQ(code_point_count("añ☕"), 3u);
  EXPECT_EQ(clip_code_points("añ☕x", 3), "añ☕");
  EXPECT_EQ(clip_code_points("ab", 5), "ab");
}

TEST(TextUtf8, ValidityAndReplacement) {
  struct Case {
    std::string in;
    bool valid;
    std::string replaced;
  };
  // A sequence that is valid until it breaks off, such as e2 82, becomes one U+FFFD. In ed a0 80
  // the second byte cannot follow the first, so each byte is replaced by itself. The split
  // literals keep the hex escape from taking in the b.
  const std::vector<Case> cases = {
      {"", true, ""},
      {"plain ñ € 😀", true, "plain ñ € 😀"},
      {"caf\xe9", false, "caf\xEF\xBF\xBD"},
      {"a\xff\xfe" "b", false, "a\xEF\xBF\xBD\xEF\xBF\xBD" "b"},
      {"\xe2\x82", false, "\xEF\xBF\xBD"},           // cut short at the end
      {"\xed\xa0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xc0\xaf", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
  };
  for (const auto& c : cases) {
    EXPECT_EQ(korvane::text::is_valid_utf8(c.in), c.valid) << c.in;
    EXPECT_EQ(korvane::text::to_valid_utf8(c.in), c.replaced) << c.in;
  }
}

TEST(TextEscapes, PercentAndHexDecoding) {
  struct Case {
    std::string in, path, form;
  } cases[] = {
      {"a%20b+c", "a b+c", "a b c"},
      {"%2f%2F%41", "//A", "//A"},
      {"%00", std::string(1, '\0'), std::string(1, '\0')},
      {"100%", "100%", "100%"},        // no digits after the sign
      {"%4", "%4", "%4"},              // one digit only
      {"%zz%4g", "%zz%4g", "%zz%4g"},  // no hexadecimal digits
      {"%E2%82%B1", "\u20b1", "\u20b1"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    // The flag decides whether + becomes a space, as in form data; malformed escapes pass through
    // unchanged either way.
    EXPECT_EQ(percent_decode(c.in, false), c.path) << c.in;
    EXPECT_EQ(percent_decode(c.in, true), c.form) << c.in;
  }
  // The length is given because the first byte is zero and would otherwise end the string.
  EXPECT_EQ(hex_decode("000FabfF"), std::string("\x00\x0f\xab\xff", 4));
  EXPECT_EQ(hex_decode(""), std::string());
  // Odd lengths and non-hex characters give no value, unlike empty input, which decodes to an
  // empty string.
  EXPECT_EQ(hex_decode("abc"), std::nullopt);
  EXPECT_EQ(hex_decode("0g"), std::nullopt);
  EXPECT_EQ(hex_decode("0 "), std::nullopt);
}
