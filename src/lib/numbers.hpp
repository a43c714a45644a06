#pragma once
// Number rules shared by the families: the whole-quantity test and the number form used in messages.
#include <string>

namespace korvane {

// True when |v - round(v)| < 1e-7, rounding halves away from zero. The value itself is never rounded.
bool is_whole_quantity(double v);

// The shortest decimal text that reads back as the same double, without an exponent and without a
// trailing ".0" (100, 12.5, -3, 0.1). Non-finite values give "NaN", "inf" or "-inf".
std::string format_number(double v);

}  // namespace korvane
