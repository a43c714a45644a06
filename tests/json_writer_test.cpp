// The JSON text writer against the dump of the same values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lib/json.hpp"
#include "lib/json_writer.hpp"

using namespace korvane;

TEST(JsonWriter, StringsAsDumped) {
  // Two literals need care. A hex escape takes in every hex digit that follows, so "end" stands in
  // its own literal, and the text with a NUL passes its length of 12, without which it would stop
  // at the NUL.
  const std::string cases[] = {
      "",
      "plain",
      "quote \" and backslash \\ and slash /",
      "controls \b\f\n\r\t \x01 \x1f" "end",
      std::string("nul \0 inside", 12),
      "delete \x7f stays",
      "\xc3\x91" "and\xc3\xba \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8d\xb5",  // two-, three- and four-byte characters
      "\xef\xbf\xbf \xf4\x8f\xbf\xbf",                                  // U+FFFF, U+10FFFF
  };
  for (const auto& s : cases) {
    std::string out;
    append_json_string(out, s);
    EXPECT_EQ(out, ojson(s).dump()) << ojson(s).dump();
  }
}

TEST(JsonWriter, TextThatIsNotUtf8IsRefused) {
  const std::string cases[] = {
      "\x80",              // a lone continuation byte
      "\xc3",              // cut short at the end
      "\xc3(",             // cut short before ASCII
      "\xc0\xaf",          // overlong
      "\xe0\x80\xaf",      // overlong
      "\xed\xa0\x80",      // a surrogate
      "\xf4\x90\x80\x80",  // above U+10FFFF
      "\xff",
  };
  for (const auto& s : cases) {
    std::string out;
    // The valid prefix makes the writer meet the fault after it has begun, not at the first byte.
    EXPECT_THROW(append_json_string(out, "ok " + s), InvalidUtf8);
    EXPECT_THROW((void)ojson("ok " + s).dump(), ojson::type_error);
  }
}

TEST(JsonWriter, NumbersAsDumped) {
  // Covers the sign of zero, switches to exponents, both ends of the double range, and NaN and the
  // infinities, which JSON cannot express and the dump writes as null.
  const double reals[] = {0.0,   -0.0,    25.0,  -3.0,    0.1,     0.30000000000000004, 1.0 / 3, 12.5,
                          1e21,  1e-7,    1e15,  1e16,    -2.5e-5, 123456789.125,       5e-324,  1.7976931348623157e308,
                          NAN,   INFINITY, -INFINITY};
  for (double v : reals) {
    std::string out;
    append_json_number(out, v);
    EXPECT_EQ(out, ojson(v).dump());
  }
  // Both limits need the integer overload; a double could not hold the maximum exactly.
  const std::int64_t integers[] = {0, -1, 42, std::numeric_limits<std::int64_t>::min(),
                                   std::numeric_limits<std::int64_t>::max()};
  for (std::int64_t v : integers) {
    std::string out;
    append_json_number(out, v);
    EXPECT_EQ(out, ojson(v).dump());
  }
  // One string takes both calls, which shows that the writers append and do not overwrite.
  std::string out;
  append_json_bool(out, true);
  append_json_bool(out, false);
  EXPECT_EQ(out, "truefalse");
}
