#pragma once
// The LAN HTTP API for kiosk browsers (port 1422) and the kiosk page server (port 1420).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "backend/lan/pin_throttle.hpp"
#include "lib/app_state.hpp"
#include "lib/assets.hpp"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace korvane::lan {

inline constexpr std::uint16_t kLanApiPort = 1422;
inline constexpr std::uint16_t kKioskPagePort = 1420;
inline constexpr std::size_t kOrderBodyLimit = 2 * 1024 * 1024;
// The origin under which the desktop window serves its own pages.
inline constexpr const char* kDesktopOrigin = "app://localhost";

// Whether a request's Origin is admitted by the cross-origin layer: the desktop window's own origin,
// or plain http on a loopback host or one of the PC's own addresses, any port.
bool origin_admitted(const std::string& origin, const std::vector<std::string>& own_addresses);
// The PC's own IPv4 and IPv6 addresses (text form), loopback included.
std::vector<std::string> own_addresses();

class LanApiServer {
 public:
  LanApiServer(std::shared_ptr<AppState> state, std::uint16_t port);
  ~LanApiServer();
  LanApiServer(const LanApiServer&) = delete;
  LanApiServer& operator=(const LanApiServer&) = delete;

  // Binds 0.0.0.0:port (or the given host) and records the outcome in the LAN status. On failure the
  // status and standard error get "Failed to bind LAN API server on port {}: {}".
  bool bind(const std::string& host = "0.0.0.0");
  // Serves until stop(); records "LAN API server stopped on port {}: {}" when serving fails.
  void serve();
  // Ends serve() from another thread, also when serve() has been entered but is not listening yet
  // (a serve() that starts after stop() returns at once).
  void stop();
  std::uint16_t port() const { return port_; }

 private:
  void set_status(bool online, std::optional<std::string> error);
  void install_routes();
  std::shared_ptr<AppState> state_;
  std::uint16_t port_;
  std::unique_ptr<httplib::Server> server_;
  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> serve_entered_{false};
  std::atomic<bool> serve_done_{false};
  std::vector<std::string> own_addresses_;
  PinThrottle throttle_;
};

// Starts the LAN API server on its own thread and watches it: a server that dies abnormally leaves
// "LAN API task crashed: {}" in the status and on standard error. Never restarts it.
void supervise_lan_api(std::shared_ptr<AppState> state, std::uint16_t port);

// Serves the embedded web UI (GET and HEAD only; unknown paths answer index.html) on 0.0.0.0:port so
// the kiosk page addresses handed to the owner work. A bind failure is written to standard error.
struct PageAsset {
  std::string body;
  std::string content_type;
};
using PageAssetLookup = std::function<std::optional<PageAsset>(const std::string& path)>;
// Answers from an embedded asset table (unknown paths give index.html).
PageAssetLookup page_asset_lookup(std::span<const EmbeddedAsset> assets);
void start_kiosk_page_server(std::uint16_t port, PageAssetLookup lookup);

}  // namespace korvane::lan
