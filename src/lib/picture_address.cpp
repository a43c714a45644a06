/*
 * Names a stored data URL by the hash of its text, and turns such a URL back into bytes and a type
 * to serve. hash_of and address_of_hash build an address; hash_in_address takes only the exact
 * spelling, while spelled_address first brings looser input to that spelling. decode_data_url
 * splits the URL at its first comma, lets served_type judge the part before it and decodes the
 * part after it. Malformed input gives none rather than an exception.
 */
#include "lib/picture_address.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>

#include "lib/text.hpp"

namespace korvane::pictures {

namespace {

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the text is folded, so the prefix must be passed in lowercase.
bool starts_with_folded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (lower_ascii(text[i]) != prefix[i]) return false;
  return true;
}

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

// Standard or URL-safe base64; white space is skipped, padding may be left out.
std::optional<std::string> decode_base64(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  std::uint32_t buffer = 0;
  int bits = 0;
  bool padding = false;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == '=') {
      padding = true;
      continue;
    }
    const int v = base64_value(c);
    if (v < 0 || padding) return std::nullopt;
    // Fewer than 8 bits are pending before each digit, so old bits shifted out of the top are
    // already written. For "TQ", 19 and 16 give 1232 with 12 bits; shifting right by 4 leaves 77,
    // the byte "M".
    buffer = (buffer << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xff);
    }
  }
  // Two or four bits left over are normal for unpadded text and are dropped; six mean a single
  // digit that cannot complete a byte.
  if (bits >= 6) return std::nullopt;  // a lone sixth of a byte
  return out;
}

// The type a picture is served with: the data URL's own type when it is an image type made of plain
// token characters (parameters dropped), else application/octet-stream. Nothing of the stored text
// reaches a header unchecked, and no stored text is served as a page.
std::string served_type(std::string_view meta) {
  std::string type(meta.substr(0, meta.find(';')));
  for (char& c : type) c = lower_ascii(c);
  const auto slash = type.find('/');
  const bool token = !type.empty() && std::all_of(type.begin(), type.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == '/';
  });
  // The only slash must sit at index 5 with something after it: "IMAGE/SVG+XML;charset=utf-8" is
  // served as "image/svg+xml", while "image/" and "image/a/b" fall back.
  if (!token || type.rfind("image/", 0) != 0 || slash != 5 || type.size() == 6 || type.find('/', 6) != std::string::npos)
    return "application/octet-stream";
  return type;
}

}  // namespace

bool is_data_url(std::string_view text) { return starts_with_folded(text, "data:"); }

// The text is hashed exactly as given, so two spellings of one picture, such as "data:" and
// "DATA:", get different hashes.
std::string hash_of(std::string_view data_url) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(data_url.data()), data_url.size());
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(kHashLength);
  for (unsigned char b : digest) {
    out += digits[b >> 4];
    out += digits[b & 0x0f];
  }
  return out;
}

std::string address_of_hash(std::string_view hash) {
  std::string out(kAddressPrefix);
  out += hash;
  return out;
}

std::optional<std::string> hash_in_address(std::string_view address) {
  if (!address.starts_with(kAddressPrefix)) return std::nullopt;
  const std::string_view hash = address.substr(kAddressPrefix.size());
  if (hash.size() != kHashLength) return std::nullopt;
  for (char c : hash)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  return std::string(hash);
}

std::optional<std::string> spelled_address(std::string_view text) {
  const std::string trimmed = text::trim_ascii(text);
  // The prefix must match in its own letter case; only the 64 digits after it are folded.
  if (!std::string_view(trimmed).starts_with(kAddressPrefix) || trimmed.size() != kAddressPrefix.size() + kHashLength)
    return std::nullopt;
  std::string out = trimmed;
  for (std::size_t i = kAddressPrefix.size(); i < out.size(); ++i) {
    const char c = lower_ascii(out[i]);
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    out[i] = c;
  }
  return out;
}

std::optional<DecodedPicture> decode_data_url(std::string_view url) {
  if (!is_data_url(url)) return std::nullopt;
  const std::string_view rest = url.substr(5);
  const auto comma = rest.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::string_view meta = rest.substr(0, comma);
  const std::string_view payload = rest.substr(comma + 1);
  bool base64 = false;
  // The marker counts only at the very end of the part before the comma. The size test comes first
  // because a shorter text would make the subtraction wrap and substr throw.
  if (meta.size() >= 7 && starts_with_folded(meta.substr(meta.size() - 7), ";base64")) {
    base64 = true;
    meta.remove_suffix(7);
  }
  DecodedPicture out;
  out.content_type = served_type(meta);
  if (base64) {
    // Escapes are undone first, since a base64 digit may arrive as "%2B". Passing false keeps a
    // bare "+" as the digit 62; read as a space it would be skipped and shift every later bit.
    auto bytes = decode_base64(text::percent_decode(payload, false));
    if (!bytes) return std::nullopt;
    out.bytes = std::move(*bytes);
  } else {
    out.bytes = text::percent_decode(payload, false);
  }
  return out;
}

}  // namespace korvane::pictures
