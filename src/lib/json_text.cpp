/*
 * Reads JSON text in one forward pass with an index that all its methods share. A typed reader
 * skips white space, branches on the next character and consumes its value; containers go through
 * run_container, which keeps the depth count and the first-member flags that next_key and
 * next_element rely on. Inside a map callback the order is next_key, object_colon, then one value
 * read or skipped; inside a sequence callback it is next_element, then one value. Failures travel
 * as exceptions, and positioned adds a line and column to a DecodeError that has none.
 */
#include "lib/json_text.hpp"

#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <system_error>

namespace korvane {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Encodes one code point as a lead byte with the top bits, then six bits per continuation byte:
// 0x20AC takes the three-byte branch and gives E2 82 AC. The range is not checked here;
// parse_escape passes no lone surrogate and nothing above 0x10FFFF.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Whether a decimal number text whose conversion left the double range is above it (rather than
// below the smallest subnormal): its decimal exponent decides.
bool number_text_overflows(std::string_view t) {
  // A rough power of ten is enough, since the conversion has already failed: 1e400 gives 1 + 400,
  // which is above zero and so too large, while 1e-400 gives 1 - 400.
  long long exponent = 0;
  std::size_t i = 0;
  std::size_t e = t.find_first_of("eE");
  std::string_view mantissa = t.substr(0, e);
  if (e != std::string_view::npos) {
    std::string_view ex = t.substr(e + 1);
    bool negative = !ex.empty() && ex[0] == '-';
    if (!ex.empty() && (ex[0] == '-' || ex[0] == '+')) ex.remove_prefix(1);
    for (char c : ex) {
      // Digits stop counting once the exponent reaches 100000, so it stays below 1000000 and a
      // very long exponent text cannot overflow it.
      if (exponent < 100000) exponent = exponent * 10 + (c - '0');
    }
    if (negative) exponent = -exponent;
  }
  // Digits before the point (without leading zeros), or minus the zeros after the point.
  std::size_t point = mantissa.find('.');
  std::string_view whole = mantissa.substr(0, point);
  while (i < whole.size() && whole[i] == '0') ++i;
  long long magnitude = static_cast<long long>(whole.size() - i);
  if (magnitude == 0 && point != std::string_view::npos) {
    std::string_view frac = mantissa.substr(point + 1);
    std::size_t zeros = 0;
    while (zeros < frac.size() && frac[zeros] == '0') ++zeros;
    // 0.00012 has three zeros after the point and gets magnitude -3.
    magnitude = -static_cast<long long>(zeros);
  }
  return magnitude + exponent > 0;
}

}  // namespace

JsonTextError::JsonTextError(const std::string& reason, std::size_t line, std::size_t column)
    : DecodeError(reason + " at line " + std::to_string(line) + " column " + std::to_string(column)),
      reason_(reason),
      line_(line),
      column_(column) {}

// Keeps the number's kind, because describe_value words integers and floats differently.
json JsonTextReader::Number::as_json() const {
  switch (kind) {
    case kUnsigned: return json(u);
    case kSigned: return json(i);
    default: return json(f);
  }
}

// ---- positions and failures ----

JsonTextError JsonTextReader::error_at(std::size_t index, const std::string& reason) const {
  if (index > text_.size()) index = text_.size();
  std::string_view before = text_.substr(0, index);
  std::size_t nl = before.rfind('\n');
  std::size_t start_of_line = nl == std::string_view::npos ? 0 : nl + 1;
  std::size_t line = 1;
  for (std::size_t k = 0; k < start_of_line; ++k) {
    if (text_[k] == '\n') ++line;
  }
  return JsonTextError(reason, line, index - start_of_line);
}

JsonTextError JsonTextReader::error(const std::string& reason) const { return error_at(index_, reason); }

// One past the current index makes the column that of the character not yet consumed: in `[x` the
// x at index 1 is reported at column 2. The clamp keeps the index inside a text that has ended.
JsonTextError JsonTextReader::peek_error(const std::string& reason) const {
  return error_at(std::min(index_ + 1, text_.size()), reason);
}

// The order of the handlers matters: JsonTextError derives from DecodeError and must pass
// unchanged, or an inner failure would get a second position appended by each enclosing reader.
template <typename F>
auto JsonTextReader::positioned(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const JsonTextError&) {
    throw;
  } catch (const DecodeError& e) {
    throw error(e.what());
  }
}

// A scalar is consumed first, so the message can quote it and the position falls after it; for a
// bracket or brace the position stays just before it. A malformed scalar fails with its own syntax
// text instead: `nulx` gives "expected ident".
void JsonTextReader::fail_peek_invalid_type(std::string_view expected) {
  std::string found;
  switch (peek_or_null()) {
    case 'n':
      eat();
      parse_ident("ull");
      found = "null";
      break;
    case 't':
      eat();
      parse_ident("rue");
      found = "boolean `true`";
      break;
    case 'f':
      eat();
      parse_ident("alse");
      found = "boolean `false`";
      break;
    case '-':
      eat();
      found = describe_value(parse_number(false).as_json());
      break;
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
      found = describe_value(parse_number(true).as_json());
      break;
    case '"':
      eat();
      found = "string " + quote_text(parse_str());
      break;
    case '[':
      found = "sequence";
      break;
    case '{':
      found = "map";
      break;
    default:
      throw peek_error("expected value");
  }
  throw error("invalid type: " + found + ", expected " + std::string(expected));
}

// ---- characters ----

std::optional<char> JsonTextReader::peek() const {
  if (index_ < text_.size()) return text_[index_];
  return std::nullopt;
}

char JsonTextReader::peek_or_null() const { return index_ < text_.size() ? text_[index_] : '\0'; }

std::optional<char> JsonTextReader::next_char() {
  if (index_ < text_.size()) return text_[index_++];
  return std::nullopt;
}

// Returns the next significant character without consuming it, so callers choose a branch by it
// and then eat() it themselves.
std::optional<char> JsonTextReader::parse_whitespace() {
  while (index_ < text_.size()) {
    char c = text_[index_];
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return c;
    ++index_;
  }
  return std::nullopt;
}

// The first letter is already consumed, hence arguments such as "ull". What follows the word is
// not examined: in `nullx` the x is left for the next separator or end check.
void JsonTextReader::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    auto c = next_char();
    if (!c) throw error("EOF while parsing a value");
    if (*c != expected) throw error("expected ident");
  }
}

// ---- numbers ----

bool JsonTextReader::scan_number() {
  auto c = next_char();
  if (!c) throw error("EOF while parsing a value");
  bool is_float = false;
  // A leading zero must stand alone in the whole part: 0 and 0.5 pass, 01 fails at the 1.
  if (*c == '0') {
    if (is_digit(peek_or_null())) throw peek_error("invalid number");
  } else if (is_digit(*c)) {
    while (is_digit(peek_or_null())) eat();
  } else {
    throw error("invalid number");
  }
  if (peek_or_null() == '.') {
    is_float = true;
    eat();
    if (!is_digit(peek_or_null())) {
      if (peek()) throw peek_error("invalid number");
      throw peek_error("EOF while parsing a value");
    }
    while (is_digit(peek_or_null())) eat();
  }
  char e = peek_or_null();
  if (e == 'e' || e == 'E') {
    is_float = true;
    eat();
    char sign = peek_or_null();
    if (sign == '+' || sign == '-') eat();
    auto d = next_char();
    if (!d) throw error("EOF while parsing a value");
    if (!is_digit(*d)) throw error("invalid number");
    while (is_digit(peek_or_null())) eat();
  }
  return is_float;
}

// Converts exactly the characters that scan_number accepted; the sign is already consumed and
// comes in as `positive`. Integers that fit 64 bits stay exact, and longer ones fall through to
// double: 18446744073709551616 is one above the unsigned limit and becomes a float.
JsonTextReader::Number JsonTextReader::parse_number(bool positive) {
  const std::size_t start = index_;
  const bool is_float = scan_number();
  const std::string_view digits = text_.substr(start, index_ - start);
  Number n;
  if (!is_float) {
    std::uint64_t u = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), u);
    if (ec == std::errc() && ptr == digits.data() + digits.size()) {
      // This is 2^63, the magnitude of the smallest int64. No positive int64 holds it, so it is
      // mapped to min() directly instead of being cast and negated; -9223372036854775809 goes to
      // the float branch.
      constexpr std::uint64_t kMinMagnitude = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
      if (positive) {
        n.kind = Number::kUnsigned;
        n.u = u;
      } else if (u == 0) {
        // Minus zero is no integer: it reads as the float -0.0.
        n.kind = Number::kFloat;
        n.f = -0.0;
      } else if (u <= kMinMagnitude) {
        n.kind = Number::kSigned;
        n.i = u == kMinMagnitude ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(u);
      } else {
        n.kind = Number::kFloat;
        n.f = -static_cast<double>(u);
      }
      return n;
    }
    // Longer than 64 bits: read as a float.
  }
  double f = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), f);
  // from_chars reports overflow and underflow with the same code, but only overflow is a failure:
  // 1e-400 becomes zero, or -0.0 after a minus sign.
  if (ec == std::errc::result_out_of_range) {
    if (number_text_overflows(digits)) throw error("number out of range");
    f = 0;
  } else if (ec != std::errc() || !std::isfinite(f)) {
    throw error("number out of range");
  }
  n.kind = Number::kFloat;
  n.f = positive ? f : -f;
  return n;
}

// ---- strings ----

std::uint16_t JsonTextReader::decode_hex_escape() {
  if (index_ + 4 > text_.size()) {
    index_ = text_.size();
    throw error("EOF while parsing a string");
  }
  int value = 0;
  bool valid = true;
  for (int k = 0; k < 4; ++k) {
    int d = hex_digit(text_[index_ + k]);
    if (d < 0) valid = false;
    value = value * 16 + (d < 0 ? 0 : d);
  }
  // The index passes all four characters before the validity check, so a bad digit is reported at
  // the end of its group.
  index_ += 4;
  if (!valid) throw error("invalid escape");
  return static_cast<std::uint16_t>(value);
}

void JsonTextReader::parse_escape(std::string& out) {
  auto c = next_char();
  if (!c) throw error("EOF while parsing a string");
  switch (*c) {
    case '"': out.push_back('"'); return;
    case '\\': out.push_back('\\'); return;
    case '/': out.push_back('/'); return;
    case 'b': out.push_back('\b'); return;
    case 'f': out.push_back('\f'); return;
    case 'n': out.push_back('\n'); return;
    case 'r': out.push_back('\r'); return;
    case 't': out.push_back('\t'); return;
    case 'u': break;
    default: throw error("invalid escape");
  }
  std::uint16_t n = decode_hex_escape();
  if (n >= 0xDC00 && n <= 0xDFFF) throw error("lone leading surrogate in hex escape");
  if (n < 0xD800 || n > 0xDBFF) {
    append_utf8(out, n);
    return;
  }
  // A leading surrogate: a trailing one must follow as its own escape.
  for (char expected : {'\\', 'u'}) {
    auto p = peek();
    if (!p) throw error("EOF while parsing a string");
    eat();
    if (*p != expected) throw error("unexpected end of hex escape");
  }
  std::uint16_t n2 = decode_hex_escape();
  if (n2 < 0xDC00 || n2 > 0xDFFF) throw error("lone leading surrogate in hex escape");
  append_utf8(out, ((static_cast<std::uint32_t>(n - 0xD800) << 10) | static_cast<std::uint32_t>(n2 - 0xDC00)) + 0x10000);
}

// Starts after the opening quote and consumes the closing one. Bytes from 0x80 up are copied as
// they stand, while control characters below 0x20 are accepted only as escapes.
std::string JsonTextReader::parse_str() {
  std::string out;
  for (;;) {
    if (index_ >= text_.size()) throw error_at(text_.size(), "EOF while parsing a string");
    const unsigned char ch = static_cast<unsigned char>(text_[index_]);
    if (ch == '"') {
      ++index_;
      return out;
    }
    ++index_;
    if (ch == '\\') {
      parse_escape(out);
    } else if (ch < 0x20) {
      throw error("control character (\\u0000-\\u001F) found while parsing a string");
    } else {
      out.push_back(static_cast<char>(ch));
    }
  }
}

// ---- values ----

std::int64_t JsonTextReader::read_i64() {
  auto c = parse_whitespace();
  if (!c) throw peek_error("EOF while parsing a value");
  return positioned([&]() -> std::int64_t {
    Number n;
    if (*c == '-') {
      eat();
      n = parse_number(false);
    } else if (is_digit(*c)) {
      n = parse_number(true);
    } else {
      fail_peek_invalid_type("i64");
    }
    switch (n.kind) {
      case Number::kUnsigned:
        if (n.u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
          throw DecodeError("invalid value: " + describe_value(n.as_json()) + ", expected i64");
        }
        return static_cast<std::int64_t>(n.u);
      case Number::kSigned:
        return n.i;
      default:
        throw DecodeError("invalid type: " + describe_value(n.as_json()) + ", expected i64");
    }
  });
}

// Integers are accepted too, but those beyond a double's precision are rounded: 9007199254740993
// becomes 9007199254740992.
double JsonTextReader::read_f64() {
  auto c = parse_whitespace();
  if (!c) throw peek_error("EOF while parsing a value");
  return positioned([&]() -> double {
    Number n;
    if (*c == '-') {
      eat();
      n = parse_number(false);
    } else if (is_digit(*c)) {
      n = parse_number(true);
    } else {
      fail_peek_invalid_type("f64");
    }
    switch (n.kind) {
      case Number::kUnsigned: return static_cast<double>(n.u);
      case Number::kSigned: return static_cast<double>(n.i);
      default: return n.f;
    }
  });
}

bool JsonTextReader::read_bool() {
  auto c = parse_whitespace();
  if (!c) throw peek_error("EOF while parsing a value");
  return positioned([&]() -> bool {
    if (*c == 't') {
      eat();
      parse_ident("rue");
      return true;
    }
    if (*c == 'f') {
      eat();
      parse_ident("alse");
      return false;
    }
    fail_peek_invalid_type("a boolean");
  });
}

std::string JsonTextReader::read_string() {
  auto c = parse_whitespace();
  if (!c) throw peek_error("EOF while parsing a value");
  return positioned([&]() -> std::string {
    if (*c == '"') {
      eat();
      return parse_str();
    }
    fail_peek_invalid_type("a string");
  });
}

// White space is consumed even when the answer is false. The end of the text also answers false,
// which leaves the reader called next to report it.
bool JsonTextReader::read_null() {
  if (parse_whitespace() != 'n') return false;
  eat();
  parse_ident("ull");
  return true;
}

// Nested containers recurse through run_container, so its depth limit also bounds this recursion.
json JsonTextReader::read_any() {
  auto c = parse_whitespace();
  if (!c) throw peek_error("EOF while parsing a value");
  return positioned([&]() -> json {
    switch (*c) {
      case 'n': eat(); parse_ident("ull"); return nullptr;
      case 't': eat(); parse_ident("rue"); return true;
      case 'f': eat(); parse_ident("alse"); return false;
      case '-': eat(); return parse_number(false).as_json();
      case '"': eat(); return parse_str();
      case '[': {
        json out = json::array();
        run_container([&] {
          while (next_element()) out.push_back(read_any());
        }, &JsonTextReader::end_seq);
        return out;
      }
      case '{': {
        json out = json::object();
        run_container([&] {
          while (auto key = next_key()) {
            object_colon();
            out[*key] = read_any();
          }
        }, &JsonTextReader::end_map);
        return out;
      }
      default:
        if (is_digit(*c)) return parse_number(true).as_json();
        throw peek_error("expected value");
    }
  });
}

// ---- containers ----

void JsonTextReader::run_container(const Visit& visit, void (JsonTextReader::*close)()) {
  // The counter starts at 128 and fails on reaching zero, so 127 containers may be open at once
  // and one more is refused.
  if (--remaining_depth_ == 0) throw peek_error("recursion limit exceeded");
  eat();
  first_.push_back(true);
  std::exception_ptr failure;
  try {
    visit();
  } catch (const DecodeError&) {
    // Held back so that the flag and depth are restored and the closing check can still consume
    // the bracket. If a callback reports a missing field for `{}` without a position, end_map
    // first consumes the brace, and positioned then gives it column 2.
    failure = std::current_exception();
  }
  first_.pop_back();
  ++remaining_depth_;
  try {
    (this->*close)();
  } catch (const DecodeError&) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

void JsonTextReader::read_struct(std::string_view type_text, const Visit& visit_map, const Visit& visit_seq) {
  auto c = parse_whitespace();
  if (!c) throw peek_error("EOF while parsing a value");
  positioned([&] {
    if (*c == '[') run_container(visit_seq, &JsonTextReader::end_seq);
    else if (*c == '{') run_container(visit_map, &JsonTextReader::end_map);
    else fail_peek_invalid_type(type_text);
  });
}

void JsonTextReader::read_seq(std::string_view expected, const Visit& visit_seq) {
  auto c = parse_whitespace();
  if (!c) throw peek_error("EOF while parsing a value");
  positioned([&] {
    if (*c == '[') run_container(visit_seq, &JsonTextReader::end_seq);
    else fail_peek_invalid_type(expected);
  });
}

// The flag in first_ tells whether a comma is due: the first key comes without one, later keys
// need one. A comma before the first key falls into the second branch and fails because it is no
// string. The closing brace is left for end_map.
std::optional<std::string> JsonTextReader::next_key() {
  auto c = parse_whitespace();
  if (!c) throw peek_error("EOF while parsing an object");
  if (*c == '}') return std::nullopt;
  if (*c == ',' && !first_.back()) {
    eat();
    c = parse_whitespace();
  } else if (first_.back()) {
    first_.back() = false;
  } else {
    throw peek_error("expected `,` or `}`");
  }
  if (!c) throw peek_error("EOF while parsing a value");
  if (*c == '"') {
    eat();
    return parse_str();
  }
  if (*c == '}') throw peek_error("trailing comma");
  throw peek_error("key must be a string");
}

void JsonTextReader::object_colon() {
  auto c = parse_whitespace();
  if (!c) throw peek_error("EOF while parsing an object");
  if (*c != ':') throw peek_error("expected `:`");
  eat();
}

// True means that something other than a closing bracket comes next, not that it begins a value:
// for `[,1]` the answer is true and the reader called next fails on the comma. The closing bracket
// is left for end_seq.
bool JsonTextReader::next_element() {
  auto c = parse_whitespace();
  if (!c) throw peek_error("EOF while parsing a list");
  if (*c == ']') return false;
  if (*c == ',' && !first_.back()) {
    eat();
    c = parse_whitespace();
  } else if (first_.back()) {
    first_.back() = false;
  } else {
    throw peek_error("expected `,` or `]`");
  }
  if (!c) throw peek_error("EOF while parsing a value");
  if (*c == ']') throw peek_error("trailing comma");
  return true;
}

void JsonTextReader::end_seq() {
  auto c = parse_whitespace();
  if (!c) throw peek_error("EOF while parsing a list");
  if (*c == ']') {
    eat();
    return;
  }
  // Reached when the callback stopped early. With two elements read from `[1,2,3]`, the comma is
  // consumed and the 3 gives "trailing characters"; in `[1,2,]` the bracket after the comma gives
  // "trailing comma".
  if (*c == ',') {
    eat();
    if (parse_whitespace() == ']') throw peek_error("trailing comma");
  }
  throw peek_error("trailing characters");
}

void JsonTextReader::end_map() {
  auto c = parse_whitespace();
  if (!c) throw peek_error("EOF while parsing an object");
  if (*c == '}') {
    eat();
    return;
  }
  if (*c == ',') throw peek_error("trailing comma");
  throw peek_error("trailing characters");
}

// Skips one value without keeping it; containers are followed with a stack of open brackets, so
// deep nesting costs no recursion.
void JsonTextReader::skip_value() {
  // Holds the containers around the value being read. The innermost is taken off into `current`
  // while separators are handled, and pushed back before its next value.
  std::vector<char> open;
  for (;;) {
    auto c = parse_whitespace();
    if (!c) throw peek_error("EOF while parsing a value");
    std::optional<char> frame;
    switch (*c) {
      case 'n': eat(); parse_ident("ull"); break;
      case 't': eat(); parse_ident("rue"); break;
      case 'f': eat(); parse_ident("alse"); break;
      // Numbers are scanned but not converted, so 1e400 can be skipped although parse_number
      // refuses it.
      case '-': eat(); scan_number(); break;
      case '"': eat(); parse_str(); break;
      case '[':
      case '{':
        eat();
        frame = *c;
        break;
      default:
        if (!is_digit(*c)) throw peek_error("expected value");
        scan_number();
    }
    // A container just opened may close at once but not begin with a comma; after a finished
    // value, a comma or a closing bracket is required.
    bool accept_comma = !frame;
    char current = 0;
    if (frame) {
      current = *frame;
    } else if (open.empty()) {
      return;
    } else {
      current = open.back();
      open.pop_back();
    }
    // Close every container that ends here; stop at the next value.
    for (;;) {
      auto n = parse_whitespace();
      if (!n) throw peek_error(current == '[' ? "EOF while parsing a list" : "EOF while parsing an object");
      if (*n == ',' && accept_comma) {
        eat();
        break;
      }
      if ((*n == ']' && current == '[') || (*n == '}' && current == '{')) {
        eat();
        if (open.empty()) return;
        current = open.back();
        open.pop_back();
        // The container just closed is a finished value of the one around it, so a comma may
        // follow. In `[[1],2]` the inner bracket closes, the comma is consumed and the outer loop
        // reads 2.
        accept_comma = true;
        continue;
      }
      if (accept_comma) throw peek_error(current == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
      break;
    }
    // A map's value comes after its key, so key and colon are consumed here. This also catches a
    // comma before the brace: `{"a":1,}` fails with "key must be a string".
    if (current == '{') {
      auto k = parse_whitespace();
      if (!k) throw peek_error("EOF while parsing an object");
      if (*k != '"') throw peek_error("key must be a string");
      eat();
      parse_str();
      auto colon = parse_whitespace();
      if (!colon) throw peek_error("EOF while parsing an object");
      if (*colon != ':') throw peek_error("expected `:`");
      eat();
    }
    open.push_back(current);
  }
}

// Call this after the outermost value; without it, `1 2` would be read as 1.
void JsonTextReader::end() {
  if (parse_whitespace()) throw peek_error("trailing characters");
}

}  // namespace korvane
