// LAN services: started by the set-up hook. Filled in by the LAN API.
#include "lib/startup.hpp"

namespace korvane {

void start_lan_services(CommandContext& /*ctx*/, asio::thread_pool& /*pool*/, const LanOptions& /*lan*/) {}

}  // namespace korvane
