// The kiosk page server's lookup of the embedded web UI.
#include "backend/lan/lan_server.hpp"

#include <cstdio>
#include <map>
#include <mutex>

namespace korvane {

lan::PageAssetLookup lan::page_asset_lookup(std::span<const EmbeddedAsset> assets) {
  // Each file is decompressed the first time it is asked for and kept for the life of the server.
  struct Decoded {
    std::mutex mutex;
    std::map<const EmbeddedAsset*, PageAsset> files;
  };
  auto decoded = std::make_shared<Decoded>();
  return [assets, decoded](const std::string& path) -> std::optional<PageAsset> {
    const EmbeddedAsset* asset = resolve_asset(assets, path);
    if (!asset) return std::nullopt;
    std::lock_guard lock(decoded->mutex);
    auto it = decoded->files.find(asset);
    if (it != decoded->files.end()) return it->second;
    try {
      PageAsset page{std::make_shared<const std::string>(decompress_asset(*asset)),
                     std::string(content_type_for(asset->path)),
                     std::make_shared<const std::string>(reinterpret_cast<const char*>(asset->data),
                                                         asset->compressed_size)};
      return decoded->files.emplace(asset, std::move(page)).first->second;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
    }
    return std::nullopt;
  };
}

}  // namespace korvane
