#include "backend/lan/lan_server.hpp"

#include <arpa/inet.h>
#include <httplib.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <regex>
#include <thread>

#include "backend/lan/lan_routes.hpp"

namespace korvane::lan {

// ---- cross-origin rule ----

std::vector<std::string> own_addresses() {
  std::vector<std::string> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr) continue;
    char buf[INET6_ADDRSTRLEN] = {};
    if (a->ifa_addr->sa_family == AF_INET) {
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, buf, sizeof buf);
    } else if (a->ifa_addr->sa_family == AF_INET6) {
      inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(a->ifa_addr)->sin6_addr, buf, sizeof buf);
    } else {
      continue;
    }
    out.emplace_back(buf);
  }
  freeifaddrs(list);
  return out;
}

bool origin_admitted(const std::string& origin, const std::vector<std::string>& own) {
  if (origin == kDesktopOrigin) return true;
  static const std::regex http_origin(R"(^http://(\[[0-9A-Fa-f:.]+\]|[^/:\[\]]+)(:[0-9]{1,5})?$)");
  std::smatch m;
  if (!std::regex_match(origin, m, http_origin)) return false;
  std::string host = m[1].str();
  if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  if (host == "127.0.0.1" || host == "localhost") return true;
  for (const auto& a : own)
    if (a == host) return true;
  return false;
}

// ---- server ----

LanApiServer::LanApiServer(std::shared_ptr<AppState> state, std::uint16_t port)
    : state_(std::move(state)), port_(port), server_(std::make_unique<httplib::Server>()),
      own_addresses_(own_addresses()) {
  install_routes();
}

LanApiServer::~LanApiServer() { stop(); }

void LanApiServer::set_status(bool online, std::optional<std::string> error) {
  state_->with_lan_status([&](LanApiStatus& s) {
    s.online = online;
    s.port = port_;
    s.error = std::move(error);
  });
}

namespace {

struct RoutePattern {
  const char* method;
  std::regex path;
};

const std::vector<RoutePattern>& route_patterns() {
  static const std::vector<RoutePattern> routes = {
      {"GET", std::regex(R"(/api/store-info)")},
      {"GET", std::regex(R"(/api/ping)")},
      {"GET", std::regex(R"(/api/kiosk/catalog)")},
      {"GET", std::regex(R"(/api/kiosk/availability)")},
      {"GET", std::regex(R"(/api/kiosk/item/([^/]+)/modifiers)")},
      {"GET", std::regex(R"(/api/kiosk/charges)")},
      {"POST", std::regex(R"(/api/kiosk/orders)")},
      {"GET", std::regex(R"(/api/kiosk/session/next)")},
      {"GET", std::regex(R"(/api/kiosk/settings/display)")},
      {"GET", std::regex(R"(/api/kiosk/settings/screensaver)")},
      {"GET", std::regex(R"(/api/receipt-settings)")},
      {"GET", std::regex(R"(/api/kiosk/session/([^/]+)/receipt)")},
      {"GET", std::regex(R"(/api/kiosk/session/([^/]+)/receipt/ack)")},
      {"GET", std::regex(R"(/api/kiosk/security/verify)")},
  };
  return routes;
}

}  // namespace

// SO_REUSEADDR only: the library's default also sets SO_REUSEPORT, which would let a second program
// bind the same port and silently take half of the kiosks' requests.
static void exclusive_socket_options(int sock) {
  int yes = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

void LanApiServer::install_routes() {
  auto& svr = *server_;
  svr.set_socket_options(exclusive_socket_options);
  svr.set_payload_max_length(kOrderBodyLimit);

  // Preflights are answered by the cross-origin layer; a known path with another method is 405.
  svr.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    if (req.method == "OPTIONS" && req.has_header("Access-Control-Request-Method")) {
      res.status = 200;
      res.set_header("Access-Control-Allow-Methods", "*");
      res.set_header("Access-Control-Allow-Headers", "*");
      return httplib::Server::HandlerResponse::Handled;
    }
    bool path_known = false;
    for (const auto& r : route_patterns()) {
      if (std::regex_match(req.path, r.path)) {
        if (req.method == r.method || (req.method == "HEAD" && std::string(r.method) == "GET"))
          return httplib::Server::HandlerResponse::Unhandled;
        path_known = true;
      }
    }
    res.status = path_known ? 405 : 404;
    return httplib::Server::HandlerResponse::Handled;
  });

  svr.set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    res.set_header("Vary", "origin, access-control-request-method, access-control-request-headers");
    if (req.has_header("Origin")) {
      const std::string origin = req.get_header_value("Origin");
      if (origin_admitted(origin, own_addresses_)) {
        res.set_header("Access-Control-Allow-Origin", origin);
        res.set_header("Access-Control-Expose-Headers", "*");
      }
    }
  });

  svr.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
    if (res.status == 413 && res.body.empty()) {
      res.set_content("Failed to buffer the request body: length limit exceeded", "text/plain; charset=utf-8");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  }));

  svr.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    res.status = 500;
    res.set_content("", "text/plain");
  });

  register_lan_routes(svr, state_, throttle_);
}

bool LanApiServer::bind(const std::string& host) {
  set_status(false, std::nullopt);
  errno = 0;
  bool bound;
  if (port_ == 0) {  // any free port (tests)
    int p = server_->bind_to_any_port(host);
    bound = p > 0;
    if (bound) port_ = static_cast<std::uint16_t>(p);
  } else {
    bound = server_->bind_to_port(host, port_);
  }
  if (!bound) {
    std::string reason = errno ? std::strerror(errno) : "address unavailable";
    std::string text = "Failed to bind LAN API server on port " + std::to_string(port_) + ": " + reason;
    set_status(false, text);
    std::cerr << text << std::endl;
    return false;
  }
  set_status(true, std::nullopt);
  return true;
}

void LanApiServer::serve() {
  serve_entered_ = true;
  bool ok = stop_requested_ || server_->listen_after_bind();
  serve_done_ = true;
  // Serving has ended: the API is no longer online, whatever the reason.
  if (!ok) {
    std::string text = "LAN API server stopped on port " + std::to_string(port_) + ": the listener failed";
    set_status(false, text);
    std::cerr << text << std::endl;
  } else {
    set_status(false, "LAN API server stopped on port " + std::to_string(port_) + ".");
  }
}

void LanApiServer::stop() {
  if (!server_) return;
  // httplib's stop() does nothing until the listener runs: wait for a serve() already under way to
  // start listening (or to end) so that the stop is not lost and serve() does not block for ever.
  stop_requested_ = true;
  while (serve_entered_ && !serve_done_ && !server_->is_running())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  server_->stop();
}

void supervise_lan_api(std::shared_ptr<AppState> state, std::uint16_t port) {
  std::thread([state, port] {
    try {
      LanApiServer server(state, port);
      if (server.bind()) server.serve();
      // A server that stops keeps its object alive until here; the supervisor's thread then ends.
    } catch (const std::exception& e) {
      std::string text = std::string("LAN API task crashed: ") + e.what();
      state->with_lan_status([&](LanApiStatus& s) {
        s.online = false;
        s.error = text;
      });
      std::cerr << text << std::endl;
    }
  }).detach();
}

// ---- kiosk page server ----

void start_kiosk_page_server(std::uint16_t port, PageAssetLookup lookup) {
  std::thread([port, lookup = std::move(lookup)] {
    httplib::Server svr;
    svr.set_socket_options(exclusive_socket_options);
    auto serve = [&lookup](const httplib::Request& req, httplib::Response& res) {
      auto asset = lookup(req.path);
      if (!asset) asset = lookup("/index.html");
      if (!asset) {
        res.status = 404;
        return;
      }
      res.set_content(asset->body, asset->content_type.c_str());
    };
    svr.Get(R"(/.*)", serve);
    svr.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
      if (req.method == "GET" || req.method == "HEAD") return httplib::Server::HandlerResponse::Unhandled;
      res.status = 405;
      return httplib::Server::HandlerResponse::Handled;
    });
    errno = 0;
    if (!svr.bind_to_port("0.0.0.0", port)) {
      std::cerr << "Failed to bind kiosk page server on port " << port << ": "
                << (errno ? std::strerror(errno) : "address unavailable") << std::endl;
      return;
    }
    svr.listen_after_bind();
  }).detach();
}

}  // namespace korvane::lan
