/*
 * Trims, lowercases, counts, clips, checks and decodes UTF-8 and ASCII text. The trimming
 * functions with Unicode rules share trimmed_range, and the two UTF-8 checks step through the text
 * with code_point_at. Ill-formed bytes do not stop counting or clipping. The decoders at the end
 * work on single bytes and do not check that their result is UTF-8.
 */
#include "lib/text.hpp"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace korvane::text {

namespace {

// Byte offsets of the first and one-past-last non-White_Space code points.
std::pair<std::size_t, std::size_t> trimmed_range(std::string_view s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const int32_t len = static_cast<int32_t>(s.size());
  int32_t start = 0;
  while (start < len) {
    int32_t i = start;
    UChar32 c;
    U8_NEXT(p, i, len, c);
    // U8_NEXT gives a negative value for ill-formed bytes; these count as content, so trimming
    // stops there and keeps them.
    if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
    start = i;
  }
  int32_t end = len;
  // Going back stops at start, so text of white space alone yields an empty range, which is_blank
  // tests for.
  while (end > start) {
    int32_t i = end;
    UChar32 c;
    U8_PREV(p, start, i, c);
    if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
    end = i;
  }
  return {static_cast<std::size_t>(start), static_cast<std::size_t>(end)};
}

bool ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

std::string trim(std::string_view s) {
  auto [a, b] = trimmed_range(s);
  return std::string(s.substr(a, b - a));
}

bool is_blank(std::string_view s) {
  auto [a, b] = trimmed_range(s);
  return a == b;
}

// Works byte by byte without harm to UTF-8, since bytes of longer characters are 0x80 or above and
// match no ASCII space.
std::string trim_ascii(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && ascii_space(s[a])) ++a;
  while (b > a && ascii_space(s[b - 1])) --b;
  return std::string(s.substr(a, b - a));
}

std::string to_lower(std::string_view s) {
  // ASCII text lowers to ASCII, letter by letter: no need to go through UTF-16.
  if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return to_lower_ascii(s);
  }
  // Ill-formed bytes become U+FFFD on this path, and the result may differ in length from the
  // input: U+0130 takes two bytes, its lowercase form three.
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  // The root locale keeps "I" lowering to "i" even where the machine's locale is Turkish.
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::string to_lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// An absent text and a blank one give the same answer, so callers cannot tell them apart.
std::optional<std::string> trim_to_option(const std::optional<std::string>& s) {
  if (!s) return std::nullopt;
  std::string t = trim(*s);
  if (t.empty()) return std::nullopt;
  return t;
}

std::size_t code_point_count(std::string_view s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const int32_t len = static_cast<int32_t>(s.size());
  std::size_t n = 0;
  // U8_NEXT moves i past a whole code point while the loop header counts it, so a two-byte "ñ"
  // adds one.
  for (int32_t i = 0; i < len; ++n) {
    UChar32 c;
    U8_NEXT(p, i, len, c);
  }
  return n;
}

std::string clip_code_points(std::string_view s, std::size_t n) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const int32_t len = static_cast<int32_t>(s.size());
  int32_t i = 0;
  // The cut falls between code points: clipping "añb" to 2 moves i to 1, then 3, and returns three
  // bytes. A count beyond the end returns the whole text.
  for (std::size_t k = 0; k < n && i < len; ++k) {
    UChar32 c;
    U8_NEXT(p, i, len, c);
  }
  return std::string(s.substr(0, static_cast<std::size_t>(i)));
}

namespace {
// Decodes the code point at byte `pos`: its value (negative when ill-formed) and its length in bytes.
// At most four bytes form one code point, so decoding from a window of four works for any length.
std::pair<UChar32, std::size_t> code_point_at(std::string_view s, std::size_t pos) {
  // Needs pos below s.size(), which both calling loops ensure. At least one byte is then consumed,
  // even when ill-formed, so those loops end.
  const auto* p = reinterpret_cast<const uint8_t*>(s.data()) + pos;
  const int32_t window = static_cast<int32_t>(std::min<std::size_t>(4, s.size() - pos));
  int32_t i = 0;
  UChar32 c;
  U8_NEXT(p, i, window, c);
  return {c, static_cast<std::size_t>(i)};
}
}  // namespace

bool is_valid_utf8(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();) {
    const auto [c, len] = code_point_at(s, pos);
    if (c < 0) return false;
    pos += len;
  }
  return true;
}

std::string to_valid_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    const auto [c, len] = code_point_at(s, pos);
    // A lone 0xC3 before "b" is replaced by itself and "b" is kept. One byte can grow to three, so
    // the reserved size is only a starting point.
    if (c < 0) out += "\xEF\xBF\xBD";
    else out.append(s.substr(pos, len));
    pos += len;
  }
  return out;
}

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view s, bool plus_as_space) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (plus_as_space && c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < s.size() && hex_digit_value(s[i + 1]) >= 0 && hex_digit_value(s[i + 2]) >= 0) {
      // "%41" gives 4 * 16 + 1 = 65, the letter "A". The output is not read again, so "%2541"
      // becomes "%41" and stops there.
      out += static_cast<char>(hex_digit_value(s[i + 1]) * 16 + hex_digit_value(s[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// Empty input gives an empty string, not none; one bad digit discards everything decoded so far.
std::optional<std::string> hex_decode(std::string_view digits) {
  if (digits.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(digits.size() / 2);
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const int hi = hex_digit_value(digits[i]);
    const int lo = hex_digit_value(digits[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

bool is_day_key(std::string_view k) {
  // The size test must come first, as it keeps the fixed indexes here and below inside the text.
  if (k.size() != 10 || k[4] != '-' || k[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (k[i] < '0' || k[i] > '9') return false;
  }
  return true;
}

}  // namespace korvane::text
