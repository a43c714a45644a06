#pragma once
// Pictures by reference: a picture kept as a data URL is named by the SHA-256 of that text, and travels
// in answers as its address "/pictures/{hash}" (64 lowercase hexadecimal digits). The page resolves the
// address against its own origin: app://localhost in the window, the LAN servers on a kiosk browser.
#include <optional>
#include <string>
#include <string_view>

namespace korvane::pictures {

inline constexpr std::string_view kAddressPrefix = "/pictures/";
inline constexpr std::size_t kHashLength = 64;
// Caching of a served picture: its address names its bytes, so they never change.
inline constexpr const char* kCacheControl = "public, max-age=31536000, immutable";
// A picture opened as a document (an SVG with a script, say) runs nothing and loads nothing.
inline constexpr const char* kContentSecurityPolicy = "sandbox; default-src 'none'";

// Whether the text is a data URL ("data:" in any letter case).
bool is_data_url(std::string_view text);
// The hash of a data URL's text and its address.
std::string hash_of(std::string_view data_url);
std::string address_of_hash(std::string_view hash);
// The hash an address (or a request path) names, or none when it is not "/pictures/" and 64 lowercase
// hexadecimal digits.
std::optional<std::string> hash_in_address(std::string_view address);
// An address in its one spelling: the text, without white space at either end, when it is "/pictures/" and 64
// hexadecimal digits in either letter case, with its digits in lowercase; none for any other text.
std::optional<std::string> spelled_address(std::string_view text);

// The bytes and type of a data URL: base64 ("data:image/png;base64,...") or percent-encoded text;
// none when it is not a well-formed data URL. The type is the URL's image type (without parameters), or
// application/octet-stream for anything else.
struct DecodedPicture {
  std::string content_type;
  std::string bytes;
};
std::optional<DecodedPicture> decode_data_url(std::string_view data_url);

}  // namespace korvane::pictures
