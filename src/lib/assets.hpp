#pragma once
// The web UI embedded in the program: a table of Brotli-compressed files keyed by absolute path,
// decompressed when served. Used by the window's app:// scheme and by the kiosk page server.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvane {

struct EmbeddedAsset {
  std::string_view path;       // "/index.html", "/assets/index-1a2b3c.js", ...
  const unsigned char* data;   // Brotli stream
  std::size_t compressed_size;
  std::size_t size;            // bytes after decompression
};

// The files of the UI build (ui/dist), generated at build time.
std::span<const EmbeddedAsset> embedded_ui_assets();

struct ServedAsset {
  std::string path;          // the table entry that answers the request
  std::string content_type;  // from the entry's extension
  std::string body;          // the decompressed bytes
};

// The MIME type for a path's extension (case-insensitive); "application/octet-stream" when unknown.
std::string_view content_type_for(std::string_view path);

// The entry for exactly this path, or null.
const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> table, std::string_view path);

// Decompresses one entry; throws std::runtime_error when its bytes do not decode to its size.
std::string decompress_asset(const EmbeddedAsset& asset);

// The entry that answers a request path: "/" and any path not in the table get /index.html, a query
// or fragment is ignored. Null only when the table has no /index.html.
const EmbeddedAsset* resolve_asset(std::span<const EmbeddedAsset> table, std::string_view request_path);

// Answers a request path ("/" and any path not in the table get /index.html, so routes of the UI
// load the page; a query or fragment is ignored). None only when the table has no /index.html.
std::optional<ServedAsset> serve_asset(std::span<const EmbeddedAsset> table, std::string_view request_path);

}  // namespace korvane
