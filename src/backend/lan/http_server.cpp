#include "backend/lan/http_server.hpp"

#include <sys/resource.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

#include "backend/lan/failure_log.hpp"
#include "backend/lan/http_encoding.hpp"
#include "lib/text.hpp"

namespace korvane::lan {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using error_code = boost::system::error_code;

namespace {

// 1,000 waiting connections need more descriptors than a desktop session's usual soft limit of 1024.
void raise_open_file_limit() {
  static std::once_flag once;
  std::call_once(once, [] {
    rlimit rl{};
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0) return;
    const rlim_t want = rl.rlim_max == RLIM_INFINITY ? 16384 : std::min<rlim_t>(rl.rlim_max, 16384);
    if (rl.rlim_cur < want) {
      rl.rlim_cur = want;
      setrlimit(RLIMIT_NOFILE, &rl);
    }
  });
}

// Accept failures that pass: the process or the system is out of descriptors or memory for a moment,
// or the client went away before it was accepted.
bool transient_accept_error(const error_code& ec) {
  switch (ec.value()) {
    case EMFILE: case ENFILE: case ENOBUFS: case ENOMEM: case ECONNABORTED: case EINTR: case EAGAIN:
    case EPROTO: case EPERM: case ENETDOWN: case ENOPROTOOPT: case EHOSTDOWN: case ENONET:
    case EHOSTUNREACH: case EOPNOTSUPP: case ENETUNREACH:
      return true;
    default:
      return false;
  }
}

bool is_http_parse_error(const error_code& ec) {
  return ec.category() == http::make_error_code(http::error::bad_target).category();
}

std::string decode_path(std::string_view s) { return text::percent_decode(s, false); }

const std::shared_ptr<const std::string>& empty_body() {
  static const auto empty = std::make_shared<const std::string>();
  return empty;
}

using OutMessage = http::response<http::span_body<const char>>;

// An answer ready to be written: the message and the bytes its body points into.
struct Outgoing {
  OutMessage msg;
  std::shared_ptr<const std::string> bytes;
  bool close = false;
};

}  // namespace

// ---- the server's loop: I/O threads, handler threads, listener ----

struct Loop {
  explicit Loop(unsigned handler_threads) : workers(handler_threads) {}
  net::io_context ioc;
  tcp::acceptor acceptor{ioc};
  net::steady_timer accept_retry{ioc};
  net::thread_pool workers;
};

struct HttpServer::Impl {
  HttpService service;
  HttpLimits limits;
  AnswerCopies copies;
  std::mutex loop_mutex;
  std::unique_ptr<Loop> loop;
  bool stop_requested = false;
  std::uint16_t port = 0;
  std::atomic<std::size_t> connections{0};
  std::atomic<std::size_t> body_bytes{0};
  std::optional<std::string> fatal_error;  // written on the I/O threads, read after they end

  void accept();
  // The answer as it goes out: its entity tag, 304 for a matching If-None-Match, the compressed copy
  // the client takes. Without `wait` (on an I/O thread), null when that copy is not ready.
  std::optional<Outgoing> prepare(const Request& req, unsigned version, bool keep_alive, Response res,
                                  bool wait = true);
};

namespace {

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(HttpServer::Impl& srv, Loop& loop, tcp::socket socket)
      : srv_(srv), loop_(loop), stream_(std::move(socket)) {
    ++srv_.connections;
  }
  ~Connection() {
    release_body();
    --srv_.connections;
  }

  void start() {
    error_code ec;
    stream_.socket().set_option(tcp::no_delay(true), ec);
    auto peer = stream_.socket().remote_endpoint(ec);
    if (!ec) {
      auto a = peer.address();
      remote_ = a.is_v6() && a.to_v6().is_v4_mapped() ? a.to_v6().to_v4().to_string() : a.to_string();
    }
    read_next();
  }

 private:
  void read_next() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(srv_.limits.header_limit));
    parser_->body_limit(srv_.limits.body_limit);
    stream_.expires_after(srv_.limits.header_timeout);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](error_code ec, std::size_t) { self->on_header(ec); });
  }

  void fill_head() {
    const auto& msg = parser_->get();
    req_ = Request{};
    req_.method = std::string(msg.method_string());
    req_.target = std::string(msg.target());
    req_.path = decode_path(std::string_view(req_.target).substr(0, req_.target.find('?')));
    req_.remote_addr = remote_;
    for (const auto& f : msg) req_.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
    version_ = msg.version();
  }

  void on_header(error_code ec) {
    if (ec) return on_read_error(ec);
    fill_head();
    if (req_.headers.size() > srv_.limits.max_header_fields) return refuse(431);
    if (parser_->is_done()) return on_body({});
    if (!reserve_body()) return refuse(503);
    // The client waits for a go-ahead before sending its body.
    const auto expect = parser_->get()[http::field::expect];
    stream_.expires_after(srv_.limits.body_timeout);
    if (beast::iequals(expect, "100-continue") && version_ >= 11) {
      static const std::string go_ahead = "HTTP/1.1 100 Continue\r\n\r\n";
      net::async_write(stream_, net::buffer(go_ahead), [self = shared_from_this()](error_code ec, std::size_t) {
        if (ec) return;
        self->read_body();
      });
      return;
    }
    read_body();
  }

  // Takes the body's share of the budget: its announced length, or the whole limit when chunked.
  bool reserve_body() {
    const auto length = parser_->content_length();
    const std::size_t want = length ? static_cast<std::size_t>(*length) : srv_.limits.body_limit;
    if (srv_.body_bytes.fetch_add(want) + want > srv_.limits.body_budget) {
      srv_.body_bytes.fetch_sub(want);
      return false;
    }
    reserved_ = want;
    return true;
  }

  void release_body() {
    if (reserved_) srv_.body_bytes.fetch_sub(reserved_);
    reserved_ = 0;
  }

  void read_body() {
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](error_code ec, std::size_t) { self->on_body(ec); });
  }

  void on_read_error(const error_code& ec) {
    if (ec == http::error::body_limit) return refuse(413);
    if (ec == http::error::header_limit) return refuse(431);
    // Parse errors with bytes on the wire are answered; a client that closed or timed out is not.
    if (is_http_parse_error(ec) && ec != http::error::end_of_stream && ec != http::error::partial_message)
      return refuse(400);
    close();
  }

  void on_body(error_code ec) {
    if (ec) return on_read_error(ec);
    stream_.expires_never();
    keep_alive_ = parser_->get().keep_alive();
    req_.body = std::move(parser_->get().body());
    parser_.reset();
    if (srv_.service.answer_now && answer_now()) return;
    // Handlers may wait for the database: they run off the I/O threads.
    net::post(loop_.workers, [self = shared_from_this()] { self->run_handler(); });
  }

  // Answers at once when the service can without waiting (and the answer's copies are ready).
  bool answer_now() {
    std::optional<Outgoing> out;
    try {
      Response res;
      if (!srv_.service.answer_now(req_, res)) return false;
      out = srv_.prepare(req_, version_, keep_alive_, std::move(res), false);
    } catch (...) {
      return false;
    }
    if (!out) return false;
    release_body();
    write(std::move(*out));
    return true;
  }

  void run_handler() {
    Response res;
    try {
      res = srv_.service.handle(req_);
    } catch (...) {
      log_request_failure(req_, 500, failure_text(std::current_exception()));
      res = Response{};
      res.status = 500;
      res.set_content("", "text/plain");
    }
    release_body();
    Outgoing out;
    try {
      out = *srv_.prepare(req_, version_, keep_alive_, std::move(res));
    } catch (...) {
      log_request_failure(req_, 500, failure_text(std::current_exception()));
      Response failed;
      failed.status = 500;
      out = *srv_.prepare(req_, version_, false, std::move(failed));
    }
    net::post(stream_.get_executor(),
              [self = shared_from_this(), out = std::make_shared<Outgoing>(std::move(out))]() mutable {
                self->write(std::move(*out));
              });
  }

  // Refuses the request being read and closes the connection after the answer.
  void refuse(int status) {
    if (parser_ && parser_->is_header_done()) {
      fill_head();
    } else {
      req_ = Request{};
      req_.remote_addr = remote_;
      version_ = 11;
    }
    Response res;
    try {
      res = srv_.service.refuse(req_, status);
    } catch (...) {
      res = Response{};
      res.status = status;
    }
    parser_.reset();
    lingering_ = true;
    write(*srv_.prepare(req_, version_, false, std::move(res)));
  }

  void write(Outgoing&& out) {
    out_ = std::make_unique<Outgoing>(std::move(out));
    stream_.expires_after(srv_.limits.write_timeout);
    http::async_write(stream_, out_->msg, [self = shared_from_this()](error_code ec, std::size_t) {
      const bool close = self->out_->close;
      self->out_.reset();
      if (ec) return;
      if (self->lingering_) return self->linger();
      if (close) return self->close();
      self->read_next();
    });
  }

  // After refusing a request whose body is still coming, read and drop what the client sends for a
  // short while, so that it can read the refusal instead of a reset connection.
  void linger() {
    error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    discard_ = std::make_unique<char[]>(kDiscardChunk);
    stream_.expires_after(std::chrono::seconds(2));
    drain();
  }

  void drain() {
    stream_.async_read_some(net::buffer(discard_.get(), kDiscardChunk),
                            [self = shared_from_this()](error_code ec, std::size_t n) {
                              self->drained_ += n;
                              if (ec || self->drained_ > kDiscardLimit) return self->close();
                              self->drain();
                            });
  }

  void close() {
    error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.close();
  }

  static constexpr std::size_t kDiscardChunk = 64 * 1024;
  static constexpr std::size_t kDiscardLimit = 16 * 1024 * 1024;

  HttpServer::Impl& srv_;
  Loop& loop_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  Request req_;
  std::string remote_;
  unsigned version_ = 11;
  bool keep_alive_ = true;
  bool lingering_ = false;
  std::unique_ptr<Outgoing> out_;
  std::unique_ptr<char[]> discard_;
  std::size_t drained_ = 0;
  std::size_t reserved_ = 0;  // of the body budget
};

}  // namespace

std::optional<Outgoing> HttpServer::Impl::prepare(const Request& req, unsigned version, bool keep_alive,
                                                  Response res, bool wait) {
  std::optional<Outgoing> prepared(std::in_place);
  Outgoing& out = *prepared;
  auto& msg = out.msg;
  msg.version(version);
  msg.result(static_cast<unsigned>(res.status));
  for (const auto& [name, value] : res.headers) msg.insert(name, value);
  out.close = !keep_alive;
  msg.keep_alive(keep_alive);

  const auto& body = res.shared_body() ? res.shared_body() : empty_body();
  const bool get = req.method == "GET" || req.method == "HEAD";
  const bool ok = res.status == 200;
  // Whether the bytes sent depend on the client's Accept-Encoding.
  const bool negotiable = ok && get && body->size() >= kCompressMinimum && compressible_type(res.content_type());
  if (negotiable) {
    std::string vary = res.get_header_value("Vary");
    msg.set("Vary", vary.empty() ? "accept-encoding" : vary + ", accept-encoding");
  }

  std::shared_ptr<const std::string> bytes = body;
  std::string encoding;
  if (ok && get) {
    const std::string wanted = negotiable ? choose_encoding(req.get_header_value("Accept-Encoding")) : "";
    const bool provided = !wanted.empty() && res.encoded_copy() && res.encoding() == wanted;
    AnswerCopies::Found found;
    if (wait) {
      found = copies.find(body, provided ? "" : wanted);
    } else {
      auto ready = copies.find_ready(body, provided ? "" : wanted);
      if (!ready) return std::nullopt;
      found = std::move(*ready);
    }
    if (provided) found.encoded = res.encoded_copy();
    if (found.encoded) {
      bytes = found.encoded;
      encoding = wanted;
    }
    const std::string etag = "\"" + found.tag + (encoding.empty() ? "" : "-" + encoding) + "\"";
    msg.set("ETag", etag);
    if (req.has_header("If-None-Match") && etag_matches(req.get_header_value("If-None-Match"), found.tag)) {
      msg.result(http::status::not_modified);
      return prepared;
    }
  }

  if (!res.content_type().empty()) msg.set(http::field::content_type, res.content_type());
  else if (!body->empty()) msg.set(http::field::content_type, "text/plain");
  if (!encoding.empty()) msg.set(http::field::content_encoding, encoding);
  msg.content_length(bytes->size());
  if (req.method != "HEAD") {
    msg.body() = {bytes->data(), bytes->size()};
    out.bytes = std::move(bytes);
  }
  return prepared;
}

void HttpServer::Impl::accept() {
  Loop& l = *loop;
  l.acceptor.async_accept(net::make_strand(l.ioc), [this, &l](error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted) return;
    if (ec) {
      if (!transient_accept_error(ec)) {
        fatal_error = ec.message();
        l.ioc.stop();
        return;
      }
      // Out of descriptors for now: try again shortly instead of spinning.
      l.accept_retry.expires_after(std::chrono::milliseconds(50));
      l.accept_retry.async_wait([this](error_code wait_ec) {
        if (!wait_ec) accept();
      });
      return;
    }
    if (connections.load() >= limits.max_connections) {
      error_code ignored;
      socket.close(ignored);
    } else {
      std::make_shared<Connection>(*this, l, std::move(socket))->start();
    }
    accept();
  });
}

HttpServer::HttpServer(HttpService service, HttpLimits limits) : impl_(std::make_unique<Impl>()) {
  impl_->service = std::move(service);
  impl_->limits = limits;
  if (impl_->limits.io_threads == 0) impl_->limits.io_threads = 1;
  if (impl_->limits.handler_threads == 0) impl_->limits.handler_threads = 1;
}

HttpServer::~HttpServer() {
  stop();
  std::lock_guard lock(impl_->loop_mutex);
  if (impl_->loop) {
    impl_->loop->workers.join();
    impl_->loop.reset();
  }
}

std::optional<std::string> HttpServer::bind(const std::string& host, std::uint16_t port) {
  raise_open_file_limit();
  std::lock_guard lock(impl_->loop_mutex);
  auto loop = std::make_unique<Loop>(impl_->limits.handler_threads);
  error_code ec;
  auto address = net::ip::make_address(host, ec);
  if (ec) return ec.message();
  tcp::endpoint endpoint(address, port);
  auto& a = loop->acceptor;
  a.open(endpoint.protocol(), ec);
  // SO_REUSEADDR only: with SO_REUSEPORT a second program could bind the same port and silently take
  // half of the kiosks' requests.
  if (!ec) a.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) a.bind(endpoint, ec);
  if (!ec) a.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return ec.message();
  impl_->port = a.local_endpoint(ec).port();
  impl_->loop = std::move(loop);
  return std::nullopt;
}

std::uint16_t HttpServer::port() const { return impl_->port; }

std::size_t HttpServer::open_connections() const { return impl_->connections.load(); }

std::optional<std::string> HttpServer::serve() {
  Loop* l;
  {
    std::lock_guard lock(impl_->loop_mutex);
    if (impl_->stop_requested || !impl_->loop) return std::nullopt;
    l = impl_->loop.get();
    impl_->accept();
  }
  {
    auto guard = net::make_work_guard(l->ioc);
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < impl_->limits.io_threads; ++i) threads.emplace_back([l] { l->ioc.run(); });
    l->ioc.run();
    for (auto& t : threads) t.join();
  }
  // Handlers still running finish; their answers are dropped with the connections.
  l->workers.join();
  std::lock_guard lock(impl_->loop_mutex);
  impl_->loop.reset();
  return impl_->fatal_error;
}

void HttpServer::stop() {
  std::lock_guard lock(impl_->loop_mutex);
  impl_->stop_requested = true;
  if (impl_->loop) impl_->loop->ioc.stop();
}

}  // namespace korvane::lan
