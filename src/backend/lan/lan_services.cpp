// LAN services started by the set-up hook.
#include "backend/lan/lan_server.hpp"
#include "lib/startup.hpp"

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

void start_lan_services(CommandContext& ctx, asio::thread_pool& /*pool*/, const LanOptions& lan) {
  if (lan.api_port) lan::supervise_lan_api(ctx.state, *lan.api_port);
  if (lan.kiosk_page_port) {
    lan::start_kiosk_page_server(*lan.kiosk_page_port,
                                 lan.page_assets ? lan.page_assets : lan::page_asset_lookup(embedded_ui_assets()));
  }
}

}  // namespace korvane
