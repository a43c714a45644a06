// LAN services started by the set-up hook.
#include "backend/lan/lan_server.hpp"
#include "lib/startup.hpp"

#include <cstdio>

namespace korvane {

lan::PageAssetLookup lan::page_asset_lookup(std::span<const EmbeddedAsset> assets) {
  return [assets](const std::string& path) -> std::optional<PageAsset> {
    try {
      auto served = serve_asset(assets, path);
      if (served) return PageAsset{std::move(served->body), std::move(served->content_type)};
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
