// LAN services started by the set-up hook.
#include "backend/lan/lan_server.hpp"
#include "lib/startup.hpp"

namespace korvane {

void start_lan_services(CommandContext& ctx, asio::thread_pool& /*pool*/, const LanOptions& lan) {
  if (lan.api_port) lan::supervise_lan_api(ctx.state, *lan.api_port);
  if (lan.kiosk_page_port && lan.page_assets) lan::start_kiosk_page_server(*lan.kiosk_page_port, lan.page_assets);
}

}  // namespace korvane
