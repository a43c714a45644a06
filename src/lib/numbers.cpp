#include "lib/numbers.hpp"

#include <charconv>
#include <cmath>

namespace korvane {

bool is_whole_quantity(double v) { return std::fabs(v - std::round(v)) < 1e-7; }

bool within_amount_limit(double v) { return std::isfinite(v) && std::fabs(v) < kAmountLimit; }

std::string format_number(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

}  // namespace korvane
