/*
 * Answers requests for the embedded UI out of a table of compressed files. A request path is cut
 * at its query or fragment, looked up exactly and, failing that, replaced by the /index.html
 * entry. The entry found is then typed by its extension and decompressed afresh for each request.
 */
#include "lib/assets.hpp"

#include <brotli/decode.h>

#include <stdexcept>

#include "lib/text.hpp"

namespace korvane {

namespace {

struct TypeByExtension {
  std::string_view extension;
  std::string_view type;
};

// Extensions are listed in lower case without the dot, because content_type_for lowers the ending
// before comparing; an upper-case row would not match.
constexpr TypeByExtension kContentTypes[] = {
    {"html", "text/html"},          {"htm", "text/html"},
    {"js", "text/javascript"},      {"mjs", "text/javascript"},
    {"css", "text/css"},            {"json", "application/json"},
    {"map", "application/json"},    {"webmanifest", "application/manifest+json"},
    {"svg", "image/svg+xml"},       {"png", "image/png"},
    {"jpg", "image/jpeg"},          {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},           {"webp", "image/webp"},
    {"avif", "image/avif"},         {"ico", "image/x-icon"},
    {"woff", "font/woff"},          {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},            {"otf", "font/otf"},
    {"wasm", "application/wasm"},   {"txt", "text/plain"},
    {"mp3", "audio/mpeg"},          {"wav", "audio/wav"},
    {"ogg", "audio/ogg"},           {"mp4", "video/mp4"},
    {"webm", "video/webm"},         {"pdf", "application/pdf"},
};

}  // namespace

std::string_view content_type_for(std::string_view path) {
  auto slash = path.rfind('/');
  // Only the last segment is searched for a dot, so "/v1.2/readme" has no extension and gets the
  // fallback type.
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string ext = text::to_lower_ascii(name.substr(dot + 1));
    for (const auto& t : kContentTypes)
      if (t.extension == ext) return t.type;
  }
  return "application/octet-stream";
}

// Compares whole paths, case included. The pointer refers into the table's own storage and is
// valid as long as that is.
const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> table, std::string_view path) {
  for (const auto& a : table)
    if (a.path == path) return &a;
  return nullptr;
}

std::string decompress_asset(const EmbeddedAsset& asset) {
  std::string out(asset.size, '\0');
  std::size_t decoded = out.size();
  auto* dest = reinterpret_cast<std::uint8_t*>(out.data());
  // `decoded` goes in as the room available and comes out as the bytes written. A stream longer
  // than asset.size fails for lack of room; a shorter one decodes successfully and is caught by
  // the size comparison.
  if (BrotliDecoderDecompress(asset.compressed_size, asset.data, &decoded, dest) != BROTLI_DECODER_RESULT_SUCCESS ||
      decoded != asset.size) {
    throw std::runtime_error("embedded asset " + std::string(asset.path) + " is damaged");
  }
  return out;
}

const EmbeddedAsset* resolve_asset(std::span<const EmbeddedAsset> table, std::string_view request_path) {
  // Without either character the search gives npos and substr keeps everything; "/a.js?v=2#x"
  // becomes "/a.js".
  std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
  const EmbeddedAsset* asset = path == "/" ? nullptr : find_asset(table, path);
  return asset ? asset : find_asset(table, "/index.html");
}

std::optional<ServedAsset> serve_asset(std::span<const EmbeddedAsset> table, std::string_view request_path) {
  const EmbeddedAsset* asset = resolve_asset(table, request_path);
  if (!asset) return std::nullopt;
  // The type follows the entry, not the request: a UI route such as "/orders/12" that falls back
  // to the page is served as text/html.
  return ServedAsset{std::string(asset->path), std::string(content_type_for(asset->path)), decompress_asset(*asset)};
}

}  // namespace korvane
