/*
 * Serves the LAN API and the kiosk page, each through its own HttpServer. For the API, one object
 * registers the routes and gives the transport callbacks for answers at once, handled requests and
 * refusals; their answers pass through one step that adds the cross-origin headers. Binding comes
 * before serving, and both record in the shared state whether the API is online. The page server
 * keeps no such status and reports a failed bind on stderr only.
 */
#include "backend/lan/lan_server.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <iostream>
#include <regex>
#include <thread>

#include "backend/lan/failure_log.hpp"
#include "backend/lan/lan_routes.hpp"
#include "lib/picture_address.hpp"

namespace korvane::lan {

// ---- cross-origin rule ----

std::vector<std::string> own_addresses() {
  std::vector<std::string> out;
  ifaddrs* list = nullptr;
  // With an empty list, origin_admitted still passes the desktop origin and the loopback hosts.
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    // getifaddrs gives a null address for an interface that has none.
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

// Compares hosts as text and takes any port. Apart from the desktop origin, an origin with https,
// a path or a trailing slash does not match the pattern and is turned down.
bool origin_admitted(const std::string& origin, const std::vector<std::string>& own) {
  if (origin == kDesktopOrigin) return true;
  static const std::regex http_origin(R"(^http://(\[[0-9A-Fa-f:.]+\]|[^/:\[\]]+)(:[0-9]{1,5})?$)");
  std::smatch m;
  if (!std::regex_match(origin, m, http_origin)) return false;
  std::string host = m[1].str();
  // inet_ntop writes IPv6 addresses without brackets, so the brackets must go before the
  // comparison with the own addresses.
  if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  if (host == "127.0.0.1" || host == "localhost") return true;
  for (const auto& a : own)
    if (a == host) return true;
  return false;
}

// ---- server ----

void busy_refusal(Response& res) {
  // The same wait is given in the header and in the JSON body, so change both together.
  res.status = 503;
  res.set_header("Retry-After", std::to_string(kBusyRetrySeconds));
  res.set_content(json_answer(json{{"error", "The counter is busy right now. Please try again in a moment."},
                                   {"retry_after_seconds", kBusyRetrySeconds}})
                      .body,
                  "application/json");
}

bool is_picture_request(const Request& req) { return req.path.starts_with(pictures::kAddressPrefix); }

HttpLimits lan_api_limits() {
  HttpLimits limits;
  limits.body_limit = kOrderBodyLimit;
  return limits;
}

// The machine's addresses are read once here, and finish compares origins with that list from then
// on. The callbacks hold a bare pointer to this object, so it must not move or end while the HTTP
// server can still call them.
LanApiServer::LanApiServer(std::shared_ptr<SharedState> state, std::uint16_t port, HttpLimits limits)
    : state_(std::move(state)), port_(port), own_addresses_(own_addresses()) {
  register_lan_routes(routes_, state_, throttle_);
  HttpService service;
  service.handle = [this](Request& req) { return handle(req); };
  service.answer_now = [this](const Request& req, Response& res) { return answer_now(req, res); };
  service.refuse = [this](const Request& head, int status) { return refuse(head, status); };
  service.bulky = is_picture_request;
  http_ = std::make_unique<HttpServer>(std::move(service), limits);
}

// Stops before the members are destroyed, because the callbacks use the routes, the throttle and
// the addresses.
LanApiServer::~LanApiServer() { stop(); }

void LanApiServer::set_status(bool online, std::optional<std::string> error) {
  state_->with_lan_status([&](LanApiStatus& s) {
    s.online = online;
    s.port = port_;
    s.error = std::move(error);
  });
}

// Vary is set even without an Origin header, so that a cache does not hand an answer made for one
// origin to another. An origin that is not admitted still gets its answer, but without the allow
// header a browser keeps it from the calling page.
void LanApiServer::finish(const Request& req, Response& res) const {
  res.set_header("Vary", "origin, access-control-request-method, access-control-request-headers");
  if (req.has_header("Origin")) {
    const std::string origin = req.get_header_value("Origin");
    if (origin_admitted(origin, own_addresses_)) {
      res.set_header("Access-Control-Allow-Origin", origin);
      res.set_header("Access-Control-Expose-Headers", "*");
    }
  }
}

Response LanApiServer::handle(Request& req) const {
  Response res;
  // An OPTIONS request without this header is no preflight: it goes to the routes, where a known
  // path ends as 405.
  if (req.method == "OPTIONS" && req.has_header("Access-Control-Request-Method")) {
    // Preflights are answered by the cross-origin layer.
    res.status = 200;
    res.set_header("Access-Control-Allow-Methods", "*");
    res.set_header("Access-Control-Allow-Headers", "*");
  } else {
    try {
      routes_.dispatch(req, res);
    } catch (...) {
      log_request_failure(req, 500, failure_text(std::current_exception()));
      // The handler may have filled part of the answer before it threw, so a fresh one replaces
      // it.
      res = Response{};
      res.status = 500;
      res.set_content("", "text/plain");
    }
  }
  finish(req, res);
  return res;
}

// Tries pictures first, then the routes' now-answers. The cross-origin headers are added only once
// something has answered; on false the request is left to handle, which starts with its own empty
// response.
bool LanApiServer::answer_now(const Request& req, Response& res) const {
  if (req.method != "GET" && req.method != "HEAD") return false;
  if (answer_picture_now(req, res)) {
    finish(req, res);
    return true;
  }
  if (!routes_.answer_now(req, res)) return false;
  finish(req, res);
  return true;
}

// Refusals get the cross-origin headers too, so that a page from an admitted origin can read the
// status and the wait. Statuses other than 413 and 503 go out without a body.
Response LanApiServer::refuse(const Request& head, int status) const {
  Response res;
  res.status = status;
  if (status == 413) res.set_content("Failed to buffer the request body: length limit exceeded", "text/plain; charset=utf-8");
  if (status == 503) busy_refusal(res);
  finish(head, res);
  return res;
}

bool LanApiServer::bind(const std::string& host) {
  set_status(false, std::nullopt);
  auto failure = http_->bind(host, port_);
  if (failure) {
    std::string text = "Failed to bind LAN API server on port " + std::to_string(port_) + ": " + *failure;
    set_status(false, text);
    std::cerr << text << std::endl;
    return false;
  }
  // Taken back from the HTTP server before the status is set, because set_status publishes port_.
  port_ = http_->port();
  set_status(true, std::nullopt);
  return true;
}

void LanApiServer::serve() {
  auto failure = http_->serve();
  // Serving has ended: the API is no longer online, whatever the reason.
  if (failure) {
    std::string text = "LAN API server stopped on port " + std::to_string(port_) + ": " + *failure;
    set_status(false, text);
    std::cerr << text << std::endl;
  } else {
    // A stop without a failure also leaves a text in the status error, so that text alone does not
    // mean something broke; only a failure is written to stderr as well.
    set_status(false, "LAN API server stopped on port " + std::to_string(port_) + ".");
  }
}

void LanApiServer::stop() { http_->stop(); }

// The detached thread owns the server and shares the state, so the caller need not keep either. An
// exception leaving the thread would end the whole program; here it becomes an offline status
// instead. Nothing starts the server again.
void supervise_lan_api(std::shared_ptr<SharedState> state, std::uint16_t port) {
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

Response page_answer(const PageAssetLookup& lookup, const Request& req, const PagePictureLookup& pictures) {
  Response res;
  if (req.method != "GET" && req.method != "HEAD") {
    res.status = 405;
    return res;
  }
  if (pictures && req.path.starts_with(pictures::kAddressPrefix)) {
    send_picture(res, pictures(req.path));
    return res;
  }
  auto asset = lookup(req.path);
  // An unknown path gets the index page, so 404 is left for the case where that page is missing
  // too.
  if (!asset) asset = lookup("/index.html");
  if (!asset) {
    res.status = 404;
    return res;
  }
  res.set_shared_content(asset->body, asset->content_type);
  if (asset->brotli) res.set_encoded_copy("br", asset->brotli);
  return res;
}

void start_kiosk_page_server(std::uint16_t port, PageAssetLookup lookup, PagePictureLookup pictures) {
  // The lookups are moved into the thread's closure, which outlives the server inside it; that is
  // why the callbacks may hold them by reference.
  std::thread([port, lookup = std::move(lookup), pictures = std::move(pictures)] {
    HttpLimits limits;
    limits.body_limit = kPageBodyLimit;
    limits.handler_threads = 2;
    HttpService service;
    service.handle = [&lookup, &pictures](Request& req) { return page_answer(lookup, req, pictures); };
    // Without a picture lookup, picture paths are treated like other page paths and nothing is
    // answered at once.
    if (pictures) {
      service.answer_now = [](const Request& req, Response& res) { return answer_picture_now(req, res); };
      service.bulky = is_picture_request;
    }
    service.refuse = [](const Request&, int status) {
      Response res;
      res.status = status;
      if (status == 503) busy_refusal(res);
      return res;
    };
    HttpServer svr(std::move(service), limits);
    if (auto failure = svr.bind("0.0.0.0", port)) {
      std::cerr << "Failed to bind kiosk page server on port " << port << ": " << *failure << std::endl;
      return;
    }
    svr.serve();
  }).detach();
}

}  // namespace korvane::lan
