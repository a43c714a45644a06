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

#include "backend/lan/http_server.hpp"
#include "backend/lan/http_types.hpp"
#include "backend/lan/lan_router.hpp"
#include "backend/lan/pin_throttle.hpp"
#include "backend/lan/shared_state.hpp"
#include "backend/lan/picture_cache.hpp"
#include "lib/assets.hpp"

namespace korvane::lan {

inline constexpr std::uint16_t kLanApiPort = 1422;
inline constexpr std::uint16_t kKioskPagePort = 1420;
inline constexpr std::size_t kOrderBodyLimit = 2 * 1024 * 1024;
// The kiosk page server takes no bodies worth the name.
inline constexpr std::size_t kPageBodyLimit = 64 * 1024;
// The origin under which the desktop window serves its own pages.
inline constexpr const char* kDesktopOrigin = "app://localhost";

// Whether a request's Origin is admitted by the cross-origin layer: the desktop window's own origin,
// or plain http on a loopback host or one of the PC's own addresses, any port.
bool origin_admitted(const std::string& origin, const std::vector<std::string>& own_addresses);
// The PC's own IPv4 and IPv6 addresses (text form), loopback included.
std::vector<std::string> own_addresses();

// The wait a refusal under load asks for before the next try (Retry-After).
inline constexpr int kBusyRetrySeconds = 1;
// Turns an answer into the refusal of a request that came while the server had no room for it: 503,
// Retry-After and a JSON body that says so ({"error", "retry_after_seconds"}). Nothing of the request ran.
void busy_refusal(Response& res);
// Whether a request asks for a picture address (served on threads of their own: see HttpService::bulky).
bool is_picture_request(const Request& req);

// The connection limits of the LAN API: bodies up to the order limit, the rest as the server's defaults.
HttpLimits lan_api_limits();

class LanApiServer {
 public:
  LanApiServer(std::shared_ptr<SharedState> state, std::uint16_t port, HttpLimits limits = lan_api_limits());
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
  // Connections open now.
  std::size_t open_connections() const { return http_->open_connections(); }

  // One request as the server answers it: the cross-origin layer around the routes.
  Response handle(Request& req) const;
  // The same answer, when it can be given without waiting: the kiosk's polled bodies while they are
  // kept for the database as it stands. False when the request must go to handle().
  bool answer_now(const Request& req, Response& res) const;
  // The answer to a request that the connection refused before it was whole (413, 431, 400).
  Response refuse(const Request& head, int status) const;

 private:
  void set_status(bool online, std::optional<std::string> error);
  // The cross-origin headers that every answer carries.
  void finish(const Request& req, Response& res) const;
  std::shared_ptr<SharedState> state_;
  std::uint16_t port_;
  std::vector<std::string> own_addresses_;
  PinThrottle throttle_;
  Routes routes_;
  std::unique_ptr<HttpServer> http_;
};

// Starts the LAN API server on its own thread and watches it: a server that dies abnormally leaves
// "LAN API task crashed: {}" in the status and on standard error. Never restarts it.
void supervise_lan_api(std::shared_ptr<SharedState> state, std::uint16_t port);

// Serves the embedded web UI (GET and HEAD only; unknown paths answer index.html) on 0.0.0.0:port so
// the kiosk page addresses handed to the owner work. A bind failure is written to standard error.
struct PageAsset {
  std::shared_ptr<const std::string> body;
  std::string content_type;
  std::shared_ptr<const std::string> brotli;  // the same body Brotli-compressed, or null
};
using PageAssetLookup = std::function<std::optional<PageAsset>(const std::string& path)>;
// Answers from an embedded asset table (unknown paths give index.html); each file is decompressed
// once, and its embedded Brotli bytes go as they are to browsers that take Brotli.
PageAssetLookup page_asset_lookup(std::span<const EmbeddedAsset> assets);
// The pictures that the page shows, by request path ("/pictures/{hash}"), as the LAN API serves them.
using PagePictureLookup = std::function<PictureReply(const std::string& path)>;
// One request to the kiosk page server: a picture address with `pictures`, else a page asset.
Response page_answer(const PageAssetLookup& lookup, const Request& req, const PagePictureLookup& pictures = {});
void start_kiosk_page_server(std::uint16_t port, PageAssetLookup lookup, PagePictureLookup pictures = {});

}  // namespace korvane::lan
