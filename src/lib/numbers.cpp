/*
 * Tests, rounds and prints doubles; money_text prints what centavos_of rounded, so shown text and
 * computed centavos agree.
 */
#include "lib/numbers.hpp"

#include <charconv>
#include <cmath>

namespace korvane {

bool is_whole_quantity(double v) { return std::fabs(v - std::round(v)) < 1e-7; }

bool within_amount_limit(double v) { return std::isfinite(v) && std::fabs(v) < kAmountLimit; }

std::string format_number(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  // The longest fixed forms, of the largest and the tiniest doubles, stay under 330 characters, so
  // to_chars has room.
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

std::int64_t centavos_of(double amount) {
  if (!std::isfinite(amount)) return 0;
  const double millionths = std::round(std::fabs(amount) * 1e6);
  // 395.665 is 395665000 millionths here; adding 5000 and dividing by 10000 floors to 39567.
  const auto centavos = static_cast<std::int64_t>(std::floor((millionths + 5000.0) / 10000.0));
  return amount < 0 ? -centavos : centavos;
}

std::string money_text(double amount) {
  const std::int64_t centavos = centavos_of(amount);
  // Negated as unsigned, because the lowest int64 has no positive counterpart.
  const std::uint64_t size = centavos < 0 ? 0 - static_cast<std::uint64_t>(centavos) : static_cast<std::uint64_t>(centavos);
  std::string fraction = std::to_string(size % 100);
  if (fraction.size() < 2) fraction.insert(0, "0");
  return (centavos < 0 ? "-" : "") + std::to_string(size / 100) + "." + fraction;
}

}  // namespace korvane
