#pragma once
// Number rules shared by the families: the whole-quantity test, the largest amount a shop records and the
// number form used in messages.
#include <cstdint>
#include <string>

namespace korvane {

// True when |v - round(v)| < 1e-7, rounding halves away from zero. The value itself is never rounded.
bool is_whole_quantity(double v);

// Money and quantities a shop records stay below this size (in either sign): a price, stock, payment or count
// of 10^9 or more is a typing slip, never a real figure.
inline constexpr double kAmountLimit = 1e9;
inline constexpr const char* kAmountLimitText = "1,000,000,000";

// True when v is a finite number whose size is below kAmountLimit.
bool within_amount_limit(double v);

// The shortest decimal text that reads back as the same double, without an exponent and without a
// trailing ".0" (100, 12.5, -3, 0.1). Non-finite values give "NaN", "inf" or "-inf".
std::string format_number(double v);

// An amount in whole centavos: half a centavo or more goes away from zero as the amount reads in decimals
// (395.665 gives 39567 although it is held just below), after dropping binary noise below a millionth of a
// peso. The screens round every shown total, filled amount and change by the same rule. Not finite gives 0.
std::int64_t centavos_of(double amount);

// Money as the screens write it: two decimals by the centavo rule above (316.6496 gives "316.65", 400 gives
// "400.00", a negative amount its minus sign).
std::string money_text(double amount);

}  // namespace korvane
