// The embedded web UI: every file of the UI build is in the table and decompresses to its exact
// bytes; requests are answered by path with a content type, unknown paths with the page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "lib/assets.hpp"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, which the size comparison then shows.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(Assets, TableHoldsEveryFileOfTheBuildWithItsExactBytes) {
  const fs::path dist = KORVANE_UI_DIST_DIR;
  // Both sets hold paths as a request writes them, with a leading slash and forward slashes:
  // `assets/x.js` under the build folder becomes `/assets/x.js`.
  std::set<std::string> on_disk;
  for (const auto& entry : fs::recursive_directory_iterator(dist))
    if (entry.is_regular_file()) on_disk.insert("/" + entry.path().lexically_relative(dist).generic_string());

  std::set<std::string> in_table;
  for (const auto& asset : embedded_ui_assets()) {
    in_table.insert(std::string(asset.path));
    // The leading slash must be cut off first: joining a folder with an absolute path drops the
    // folder, and the file would be looked up at the root of the disk.
    std::string expected = read_file(dist / std::string(asset.path.substr(1)));
    EXPECT_EQ(asset.size, expected.size()) << asset.path;
    // Compared inside EXPECT_TRUE so that a difference prints the path and not the two whole
    // files.
    EXPECT_TRUE(decompress_asset(asset) == expected) << asset.path;
  }
  // Equality works both ways: a file left out of the table fails, and so does an entry whose file
  // is gone from the build.
  EXPECT_EQ(in_table, on_disk);
  EXPECT_TRUE(in_table.count("/index.html"));
}

// Query and fragment are cut off before the lookup. What is still unknown gets the page, which
// lets the UI handle its own routes such as `/owner-dashboard/03-inventory/01-items`.
TEST(Assets, RequestsAreAnsweredByPathAndUnknownPathsWithThePage) {
  const auto table = embedded_ui_assets();
  const std::string page = decompress_asset(*find_asset(table, "/index.html"));
  struct Case {
    std::string request;
    std::string served;
  };
  const std::vector<Case> cases = {
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/index.html?x=1#top", "/index.html"},
      {"/owner-dashboard/03-inventory/01-items", "/index.html"},
      {"/assets/", "/index.html"},
      {"/no-such-file.js", "/index.html"},
      {"", "/index.html"},
  };
  for (const auto& c : cases) {
    auto served = serve_asset(table, c.request);
    ASSERT_TRUE(served) << c.request;
    EXPECT_EQ(served->path, c.served) << c.request;
    // The type follows the entry served, not the request: `/no-such-file.js` is answered as
    // text/html.
    EXPECT_EQ(served->content_type, "text/html") << c.request;
    EXPECT_TRUE(served->body == page) << c.request;
  }
  // Every other entry is answered with itself, with or without a query.
  for (const auto& asset : table) {
    auto served = serve_asset(table, std::string(asset.path) + "?v=2");
    ASSERT_TRUE(served);
    EXPECT_EQ(served->path, asset.path);
    EXPECT_EQ(served->content_type, content_type_for(asset.path));
    EXPECT_EQ(served->body.size(), asset.size);
  }
}

// Only the last extension of the last path part counts, in either letter case. So `.JPG` is a
// JPEG, `.js.map` is JSON, and the dots in `/.hidden/file` and `/dir.d/file` give no type at all.
TEST(Assets, ContentTypesByExtension) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/index.html", "text/html"},
      {"/assets/index-C7qUfbiY.js", "text/javascript"},
      {"/assets/index-CwVL6ODS.css", "text/css"},
      {"/logo.svg", "image/svg+xml"},
      {"/icons/32x32.png", "image/png"},
      {"/photo.JPG", "image/jpeg"},
      {"/favicon.ico", "image/x-icon"},
      {"/fonts/inter.woff2", "font/woff2"},
      {"/assets/index.js.map", "application/json"},
      {"/manifest.webmanifest", "application/manifest+json"},
      {"/module.wasm", "application/wasm"},
      {"/README", "application/octet-stream"},
      {"/archive.tar.gz", "application/octet-stream"},
      {"/.hidden/file", "application/octet-stream"},
      {"/dir.d/file", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

// The declared size is a check on the stream: decompression must end with exactly that many bytes,
// or it throws.
TEST(Assets, DamagedOrMissingEntriesFail) {
  static const unsigned char garbage[] = {0xff, 0xff, 0xff, 0xff, 0x00, 0x01};
  const auto& real = *find_asset(embedded_ui_assets(), "/index.html");
  const EmbeddedAsset damaged[] = {
      {"/index.html", garbage, sizeof garbage, 10},
      // A stream that decodes to more bytes than the entry declares.
      {"/index.html", real.data, real.compressed_size, real.size - 1},
      // Fewer bytes than declared.
      {"/index.html", real.data, real.compressed_size, real.size + 1},
      // A cut stream.
      {"/index.html", real.data, real.compressed_size / 2, real.size},
  };
  for (const auto& asset : damaged) {
    EXPECT_THROW(decompress_asset(asset), std::runtime_error);
    // A damaged page is an error for the request too, not an empty or partial answer. The span
    // makes a table of this one entry.
    EXPECT_THROW(serve_asset(std::span(&asset, 1), "/"), std::runtime_error);
  }
  // Without `/index.html` there is nothing to fall back on, so unknown paths get no answer, while
  // an entry's own path still works.
  const EmbeddedAsset no_page[] = {{"/app.js", real.data, real.compressed_size, real.size}};
  EXPECT_FALSE(serve_asset(no_page, "/"));
  EXPECT_FALSE(serve_asset(no_page, "/missing"));
  EXPECT_EQ(serve_asset(no_page, "/app.js")->content_type, "text/javascript");
}
