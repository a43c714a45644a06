#pragma once
// Text helpers with Unicode rules (ICU) and ASCII rules, one home for every family.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::text {

// Removes leading and trailing characters with the Unicode White_Space property.
std::string trim(std::string_view s);
// A calendar day key written "YYYY-MM-DD" (digits in place; the date itself is not checked).
bool is_day_key(std::string_view s);
// Removes leading and trailing ASCII white space (space, \t, \n, \v, \f, \r).
std::string trim_ascii(std::string_view s);
// Full Unicode lower-casing (final sigma included), locale independent.
std::string to_lower(std::string_view s);
// Lower-cases A-Z only.
std::string to_lower_ascii(std::string_view s);
// Trimmed text, or none when nothing is left.
std::optional<std::string> trim_to_option(const std::optional<std::string>& s);
// Number of Unicode code points (invalid UTF-8 bytes count one each).
std::size_t code_point_count(std::string_view s);
// The first `n` code points.
std::string clip_code_points(std::string_view s, std::size_t n);
// Whether the text is empty after trimming.
bool is_blank(std::string_view s);
// Whether the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view s);
// The text with each ill-formed UTF-8 sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view s);

// The value of a hexadecimal digit of either case, or -1.
int hex_digit_value(char c);
// Decodes %XX escapes (a '%' not followed by two hexadecimal digits stays as it is); with
// plus_as_space, a '+' reads as a space (form encoding).
std::string percent_decode(std::string_view s, bool plus_as_space);
// Pairs of hexadecimal digits read as bytes; none for an odd length or anything that is no digit.
std::optional<std::string> hex_decode(std::string_view digits);

}  // namespace korvane::text
