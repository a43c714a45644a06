#pragma once
// The HTTP/1.1 server under both LAN servers: event-driven (a few I/O threads serve every connection,
// a small pool runs the handlers), with every request bounded in size and time so that idle, slow
// or oversized clients cannot starve the kiosks. It also answers If-None-Match with 304 and sends a
// compressed copy of big answers to clients that accept one, both keyed on the answer's bytes.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "backend/lan/http_types.hpp"

namespace korvane::lan {

struct HttpLimits {
  std::size_t body_limit = 2 * 1024 * 1024;  // any body, with a Content-Length or chunked: over it is 413
  std::size_t header_limit = 16 * 1024;      // request line and header lines together: over it is 431
  std::size_t max_header_fields = 100;       // more header lines is 431
  // A chunked body's chunk lines and its trailer are held to the header's size: a chunk line longer is
  // 400, a trailer longer is 431. The chunk extensions of one body together: over it is 400.
  std::size_t chunk_extensions_limit = 1024;
  // From the moment a connection waits for a request (a new one, or the next on a kept-alive one)
  // until the request's last header byte; idle and slow clients are closed when it runs out.
  std::chrono::milliseconds header_timeout{10'000};
  std::chrono::milliseconds body_timeout{30'000};   // for the body once the header is in
  // A body that receives no byte for this long is dropped with its connection.
  std::chrono::milliseconds body_stall_timeout{5'000};
  std::chrono::milliseconds write_timeout{30'000};  // for sending one answer
  // Beyond it new connections are closed at once. One client address may hold no more connections
  // than the others leave free, so that it never takes the last of them. When a new connection finds no
  // room, connections that wait for a request (idle ones) of the address that holds the most are closed
  // to make it.
  std::size_t max_connections = 4096;
  // New connections one client address may open in a burst, and then per second; beyond them its
  // new connections are closed as they are accepted.
  std::size_t address_accept_burst = 2048;
  std::size_t address_accepts_per_second = 1000;
  // Body bytes received and not yet answered, all connections together, booked as they arrive: a body
  // that would pass it is refused with 503.
  std::size_t body_budget = 64 * 1024 * 1024;
  // The share of that budget one client address may hold: a few addresses that stall big bodies leave
  // the rest to the others.
  std::size_t address_body_budget = 4 * 1024 * 1024;
  // Bodies being received or handled at once from one client address: one more is refused with 503.
  std::size_t address_bodies = 8;
  unsigned io_threads = 2;
  unsigned handler_threads = 4;  // for GET, HEAD and OPTIONS
  // For the other methods, so that reads never queue behind writes; writes may wait out another
  // program's lock on the database, so there are enough of them for every kiosk.
  unsigned writer_threads = 16;
  unsigned bulky_threads = 2;  // for the requests HttpService::bulky names
};

struct HttpService {
  // Answers a whole request; runs on a handler thread.
  std::function<Response(Request& req)> handle;
  // Optional: answers a whole request on the I/O thread that read it, when that can be done without
  // waiting for anything (an answer kept in memory); false sends the request to `handle` instead.
  // It must not block. An answer whose compressed copy is not made yet also goes to `handle`.
  std::function<bool(const Request& req, Response& res)> answer_now;
  // Optional: requests whose answers take long to build without waiting on the database's lock (a big
  // picture read and decoded). They run on threads of their own, so they never queue before the others.
  std::function<bool(const Request& req)> bulky;
  // The answer to a request refused before it was whole: 413 (body over the limit), 431 (headers or
  // trailer over their limits), 503 (too many bodies at once, or the address's share of the body budget
  // or the budget taken) or 400 (not HTTP/1.1 as RFC 9112 reads it, chunk lines over their limits). `head` holds what was read of the request (possibly nothing).
  // Runs on an I/O thread: it must not block. The connection is closed after it.
  std::function<Response(const Request& head, int status)> refuse;
};

class HttpServer {
 public:
  explicit HttpServer(HttpService service, HttpLimits limits = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and listens on host:port (port 0: any free port). On failure, the system's description.
  std::optional<std::string> bind(const std::string& host, std::uint16_t port);
  std::uint16_t port() const;
  // Serves until stop(); the error's description when serving failed. Returns at once after stop().
  std::optional<std::string> serve();
  // Ends serve() from any thread (also before serve() has started); open connections are closed.
  void stop();

  // Connections open now (for tests and benchmarks).
  std::size_t open_connections() const;

  struct Impl;  // the connections reach it; defined with them

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace korvane::lan
