// The whole-quantity test and the number form of messages.
#include <gtest/gtest.h>

#include <limits>

#include "lib/numbers.hpp"

using namespace korvane;

TEST(NumbersTest, FormatNumberIsShortestWithoutExponent) {
  struct Case {
    double v;
    const char* text;
  };
  // The sum 0.1 + 0.2 is the double just above 0.3, so it takes 17 digits to read back as the same
  // value. 1e21 and 1.5e-7 are sizes at which printf's %g would turn to an exponent.
  const Case cases[] = {{100.0, "100"},        {12.5, "12.5"},       {-3.0, "-3"},          {0.1, "0.1"},
                        {0.1 + 0.2, "0.30000000000000004"},          {1e21, "1000000000000000000000"},
                        {1.5e-7, "0.00000015"}, {100.5, "100.5"},    {0.0, "0"},            {-0.25, "-0.25"}};
  for (const auto& c : cases) EXPECT_EQ(format_number(c.v), c.text) << c.v;
  EXPECT_EQ(format_number(std::numeric_limits<double>::infinity()), "inf");
}

TEST(NumbersTest, WholeQuantityTolerance) {
  struct Case {
    double v;
    bool whole;
  };
  // The tolerance ends just short of 1e-7: -3.00000009 is 9e-8 away from -3 and passes, while
  // 1.9999999 is about 1e-7 away from 2 and fails.
  const Case cases[] = {{2.0, true},         {2.00000005, true}, {1.9999999, false}, {2.5, false},
                        {-3.00000009, true}, {0.5, false},       {1e15, true},       {2.0000002, false}};
  for (const auto& c : cases) EXPECT_EQ(is_whole_quantity(c.v), c.whole) << c.v;
}

TEST(NumbersTest, MoneyTextHasTwoDecimalsByTheCentavoRule) {
  struct Case {
    double v;
    const char* text;
  };
  // A half centavo rounds up, so 395.665 gives 395.67. -0.004 rounds to zero and must not keep its
  // minus sign.
  const Case cases[] = {{316.6496, "316.65"}, {400.0, "400.00"},  {299.85, "299.85"}, {395.665, "395.67"},
                        {0.1 + 0.2, "0.30"},  {0.004, "0.00"},    {-12.5, "-12.50"},  {-0.004, "0.00"},
                        {0.05, "0.05"},       {999999999.99, "999999999.99"}};
  for (const auto& c : cases) EXPECT_EQ(money_text(c.v), c.text) << c.v;
  // NaN does not reach the text; it reads as zero.
  EXPECT_EQ(money_text(std::numeric_limits<double>::quiet_NaN()), "0.00");
}
