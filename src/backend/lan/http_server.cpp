#include "backend/lan/http_server.hpp"

#include <sys/resource.h>
#include <sys/socket.h>
#include <fcntl.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <cerrno>
#include <mutex>
#include <thread>
#include <list>
#include <unordered_map>
#include <unordered_set>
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

// The origin-form of a request target: an absolute-form target ("http://host/path?q") gives its path
// and query, as a proxy would have sent them.
std::string origin_form(beast::string_view target) {
  const auto scheme_end = target.find("://");
  if (target.empty() || target.front() == '/' || scheme_end == beast::string_view::npos) return std::string(target);
  const beast::string_view scheme = target.substr(0, scheme_end);
  if (!beast::iequals(scheme, "http") && !beast::iequals(scheme, "https")) return std::string(target);
  const beast::string_view rest = target.substr(scheme_end + 3);
  const auto path = rest.find_first_of("/?");
  if (path == beast::string_view::npos) return "/";
  if (rest[path] == '?') return "/" + std::string(rest.substr(path));
  return std::string(rest.substr(path));
}

beast::string_view trim_blanks(beast::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// RFC 3986 unreserved and sub-delims: what a reg-name holds besides percent escapes.
bool host_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~!$&'()*+,;=").find(c) != std::string_view::npos;
}

// A Host field value as RFC 9112 3.2 takes it: uri-host [ ":" port ], the host an IP literal in
// brackets or a reg-name (possibly empty), the port digits.
bool valid_host(beast::string_view v) {
  std::size_t i = 0;
  if (!v.empty() && v.front() == '[') {
    const auto close = v.find(']');
    if (close == beast::string_view::npos || close == 1) return false;
    for (std::size_t k = 1; k < close; ++k)
      if (!host_char(v[k]) && v[k] != ':') return false;
    i = close + 1;
  } else {
    while (i < v.size() && v[i] != ':') {
      if (v[i] == '%') {
        if (i + 2 >= v.size() || !hex_digit(v[i + 1]) || !hex_digit(v[i + 2])) return false;
        i += 3;
      } else if (host_char(v[i])) {
        ++i;
      } else {
        return false;
      }
    }
  }
  if (i == v.size()) return true;
  if (v[i] != ':') return false;
  for (++i; i < v.size(); ++i)
    if (v[i] < '0' || v[i] > '9') return false;
  return true;
}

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
  Loop(unsigned handler_threads, unsigned writer_threads, unsigned bulky_threads)
      : workers(handler_threads), writers(writer_threads), bulky(bulky_threads) {}
  net::io_context ioc;
  tcp::acceptor acceptor{ioc};
  net::steady_timer accept_retry{ioc};
  net::thread_pool workers;  // reads
  net::thread_pool writers;  // everything else
  net::thread_pool bulky;    // what the service calls bulky
  void join() {
    workers.join();
    writers.join();
    bulky.join();
  }
};

namespace {
class Connection;
}  // namespace

// A connection's place in the table of its address; guarded by the server's peers mutex.
struct Slot {
  bool counted = true;  // the connection counts in its address's connections (until it leaves or is closed for room)
  bool idle = false;    // it waits for a request and has received no byte of it
  std::list<std::weak_ptr<Connection>>::iterator idle_at;
};

// What one client address holds and may still open.
struct Peer {
  std::size_t connections = 0;
  std::size_t bodies = 0;
  std::size_t body_bytes = 0;  // of the body budget
  double accepts = 0;  // new connections it may open now
  std::chrono::steady_clock::time_point counted;
  std::list<std::weak_ptr<Connection>> idle;  // its idle connections, the longest idle first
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
  std::mutex peers_mutex;
  std::unordered_map<std::string, Peer> peers;
  std::unordered_set<Peer*> idle_peers;  // the addresses that have idle connections
  std::size_t peer_connections = 0;  // all addresses together

  void accept();
  void on_accepted(Loop& l, int fd);
  // Whether a connection just accepted from `address` may stay; counted when it may (see leave). Idle
  // connections closed to make room for it land in `closing`; the caller closes them.
  bool admit(const std::string& address, std::vector<std::shared_ptr<Connection>>& closing);
  void leave(const std::string& address, Slot& slot);
  // Marks a connection as waiting for a request (idle) or as receiving one.
  void set_idle(const std::string& address, Slot& slot, const std::shared_ptr<Connection>& conn, bool idle);
  // A slot for one more body from `address`; false when it has its share already.
  bool take_body_slot(const std::string& address);
  void free_body_slot(const std::string& address);
  // Books `more` body bytes of `address` against the budget and its share; false when either would pass.
  bool book_body(const std::string& address, std::size_t more);
  void release_body(const std::string& address, std::size_t bytes);
  // The answer as it goes out: its entity tag, 304 for a matching If-None-Match, the compressed copy
  // the client takes (made now when it is not ready).
  Outgoing prepare(const Request& req, unsigned version, bool keep_alive, Response res);
  // The same on an I/O thread, which may not wait: none when that compressed copy is not ready.
  std::optional<Outgoing> prepare_now(const Request& req, unsigned version, bool keep_alive, Response res);

 private:
  std::optional<Outgoing> prepare_answer(const Request& req, unsigned version, bool keep_alive, Response res,
                                         bool wait);
};

namespace {

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  // `remote` has been admitted (HttpServer::Impl::admit); the connection leaves when it ends.
  Connection(HttpServer::Impl& srv, Loop& loop, tcp::socket socket, std::string remote)
      : srv_(srv), loop_(loop), stream_(std::move(socket)), remote_(std::move(remote)) {
    ++srv_.connections;
    // Whatever is buffered of a request: its header, or one chunk line or the trailer of a chunked body.
    buffer_.max_size(srv_.limits.header_limit + 4);
  }
  ~Connection() {
    release_body();
    srv_.leave(remote_, slot_);
    --srv_.connections;
  }

  void start() {
    error_code ec;
    stream_.socket().set_option(tcp::no_delay(true), ec);
    read_next();
  }

  // Closes the connection from any thread (it was idle and its place is taken).
  void close_for_room() {
    net::post(stream_.get_executor(), [self = shared_from_this()] { self->close(); });
  }

  Slot slot_;  // guarded by the server's peers mutex

 private:
  void read_next() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(srv_.limits.header_limit));
    parser_->body_limit(srv_.limits.body_limit);
    extension_bytes_ = 0;
    on_chunk_ = [this](std::uint64_t size, beast::string_view extensions, error_code& ec) {
      extension_bytes_ += extensions.size();
      (void)size;
      if (extension_bytes_ > srv_.limits.chunk_extensions_limit) ec = http::error::bad_chunk_extension;
    };
    parser_->on_chunk_header(on_chunk_);
    stream_.expires_after(srv_.limits.header_timeout);
    if (buffer_.size() > 0) return read_header();
    // Idle until the first byte of the next request: the connection may be closed to make room meanwhile.
    srv_.set_idle(remote_, slot_, shared_from_this(), true);
    stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](error_code ec, std::size_t n) {
      self->srv_.set_idle(self->remote_, self->slot_, self, false);
      if (ec) return self->on_read_error(ec);
      self->buffer_.commit(n);
      self->read_header();
    });
  }

  void read_header() {
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](error_code ec, std::size_t) { self->on_header(ec); });
  }

  void fill_head() {
    const auto& msg = parser_->get();
    req_ = Request{};
    req_.method = std::string(msg.method_string());
    req_.target = origin_form(msg.target());
    req_.path = decode_path(std::string_view(req_.target).substr(0, req_.target.find('?')));
    req_.remote_addr = remote_;
    for (const auto& f : msg) req_.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
    version_ = msg.version();
  }

  void on_header(error_code ec) {
    if (ec) return on_read_error(ec);
    fill_head();
    if (req_.headers.size() > srv_.limits.max_header_fields) return refuse(431);
    if (!framing_sound()) return refuse(400);
    if (parser_->is_done()) return on_body({});
    if (!srv_.take_body_slot(remote_)) return refuse(503);
    body_slot_ = true;
    body_deadline_ = std::chrono::steady_clock::now() + srv_.limits.body_timeout;
    // The client waits for a go-ahead before sending its body.
    const auto expect = parser_->get()[http::field::expect];
    if (beast::iequals(expect, "100-continue") && version_ >= 11) {
      static const std::string go_ahead = "HTTP/1.1 100 Continue\r\n\r\n";
      stream_.expires_after(srv_.limits.write_timeout);
      net::async_write(stream_, net::buffer(go_ahead), [self = shared_from_this()](error_code ec, std::size_t) {
        if (ec) return;
        self->read_body();
      });
      return;
    }
    read_body();
  }

  // RFC 9112: exactly one Host field (none only before HTTP/1.1) with a value that is a host and port,
  // and a Transfer-Encoding, if any, given once as exactly "chunked"; anything else could be framed
  // differently by another reader.
  bool framing_sound() {
    std::size_t hosts = 0;
    std::size_t codings = 0;
    bool chunked = true;
    for (const auto& f : parser_->get()) {
      if (f.name() == http::field::host) {
        ++hosts;
        if (!valid_host(f.value())) return false;
      } else if (f.name() == http::field::transfer_encoding) {
        ++codings;
        chunked = chunked && beast::iequals(trim_blanks(f.value()), "chunked");
      }
    }
    if (hosts > 1 || (hosts == 0 && version_ >= 11)) return false;
    if (codings == 0) return true;
    if (codings != 1 || !chunked) return false;
    // An HTTP/1.0 message with a transfer coding has faulty framing: answered, then the connection
    // closes (RFC 9112 6.1).
    if (version_ < 11) close_after_ = true;
    return true;
  }

  // Books the body bytes the parser has taken since the last call against the budget of all bodies
  // and the address's share of it.
  bool book_body() {
    const std::size_t size = parser_->get().body().size();
    if (size <= booked_) return true;
    const std::size_t more = size - booked_;
    if (!srv_.book_body(remote_, more)) return false;
    booked_ = size;
    return true;
  }

  void release_body() {
    if (booked_) srv_.release_body(remote_, booked_);
    booked_ = 0;
    if (body_slot_) srv_.free_body_slot(remote_);
    body_slot_ = false;
  }

  // Reads the body piece by piece: each piece is booked as it arrives, and a body that stops coming
  // for the stall time (or is not whole by its deadline) ends with its connection.
  void read_body() {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(body_deadline_ - std::chrono::steady_clock::now());
    stream_.expires_after(std::max(std::chrono::milliseconds(1), std::min(left, srv_.limits.body_stall_timeout)));
    http::async_read_some(stream_, buffer_, *parser_, [self = shared_from_this()](error_code ec, std::size_t) {
      if (ec) return self->on_read_error(ec);
      if (!self->book_body()) return self->refuse(503);
      if (self->parser_->is_done()) return self->on_body({});
      self->read_body();
    });
  }

  void on_read_error(const error_code& ec) {
    if (ec == http::error::body_limit) return refuse(413);
    if (ec == http::error::header_limit) return refuse(431);
    if (ec == http::error::buffer_overflow) {
      // More buffered than a header may hold: the header itself, a chunk line or the trailer.
      if (!parser_ || !parser_->is_header_done()) return refuse(431);
      return refuse(in_trailer() ? 431 : 400);
    }
    // Parse errors with bytes on the wire are answered; a client that closed or timed out is not.
    if (is_http_parse_error(ec) && ec != http::error::end_of_stream && ec != http::error::partial_message)
      return refuse(400);
    close();
  }

  // Whether what is buffered of a chunked body is its last chunk's whole line and then (part of) the
  // trailer; else it is a chunk line.
  bool in_trailer() const {
    std::string_view b(static_cast<const char*>(buffer_.data().data()), buffer_.size());
    if (b.starts_with("\r\n")) b.remove_prefix(2);  // the end of the chunk before
    const std::size_t zeros = b.find_first_not_of('0');
    if (zeros == 0 || zeros == std::string_view::npos) return false;
    if (std::isxdigit(static_cast<unsigned char>(b[zeros]))) return false;
    return b.find("\r\n") != std::string_view::npos;
  }

  void on_body(error_code ec) {
    if (ec) return on_read_error(ec);
    stream_.expires_never();
    keep_alive_ = parser_->get().keep_alive() && !close_after_;
    req_.body = std::move(parser_->get().body());
    parser_.reset();
    if (srv_.service.answer_now && answer_now()) return;
    // Handlers may wait for the database: they run off the I/O threads, reads apart from writes, and
    // bulky answers apart from both.
    const bool read = req_.method == "GET" || req_.method == "HEAD" || req_.method == "OPTIONS";
    auto& pool = srv_.service.bulky && srv_.service.bulky(req_) ? loop_.bulky : read ? loop_.workers : loop_.writers;
    net::post(pool, [self = shared_from_this()] { self->run_handler(); });
  }

  // Answers at once when the service can without waiting (and the answer's copies are ready).
  bool answer_now() {
    std::optional<Outgoing> out;
    try {
      Response res;
      if (!srv_.service.answer_now(req_, res)) return false;
      out = srv_.prepare_now(req_, version_, keep_alive_, std::move(res));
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
      out = srv_.prepare(req_, version_, keep_alive_, std::move(res));
    } catch (...) {
      log_request_failure(req_, 500, failure_text(std::current_exception()));
      Response failed;
      failed.status = 500;
      out = srv_.prepare(req_, version_, false, std::move(failed));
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
    // What was read of the body is dropped: it no longer counts against the budget or the address.
    release_body();
    lingering_ = true;
    write(srv_.prepare(req_, version_, false, std::move(res)));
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
  bool close_after_ = false;  // the request's framing asks for the connection to end after the answer
  bool lingering_ = false;
  std::unique_ptr<Outgoing> out_;
  std::unique_ptr<char[]> discard_;
  std::size_t drained_ = 0;
  std::size_t booked_ = 0;  // of the body budget
  bool body_slot_ = false;  // of the address's bodies
  std::chrono::steady_clock::time_point body_deadline_;
  std::function<void(std::uint64_t, beast::string_view, error_code&)> on_chunk_;
  std::size_t extension_bytes_ = 0;  // of the body's chunk extensions
};

}  // namespace

Outgoing HttpServer::Impl::prepare(const Request& req, unsigned version, bool keep_alive, Response res) {
  return *prepare_answer(req, version, keep_alive, std::move(res), true);  // waiting, it always has the copy
}

std::optional<Outgoing> HttpServer::Impl::prepare_now(const Request& req, unsigned version, bool keep_alive,
                                                      Response res) {
  return prepare_answer(req, version, keep_alive, std::move(res), false);
}

std::optional<Outgoing> HttpServer::Impl::prepare_answer(const Request& req, unsigned version, bool keep_alive,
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
  const std::string own_tag = res.get_header_value("ETag");
  if (ok && get && !own_tag.empty()) {
    // An answer that names itself (a picture by its hash) is neither hashed again nor kept with the copies.
    std::string_view opaque = own_tag;
    if (opaque.size() >= 2 && opaque.front() == '"' && opaque.back() == '"') opaque = opaque.substr(1, opaque.size() - 2);
    if (req.has_header("If-None-Match") && etag_matches(req.get_header_value("If-None-Match"), opaque)) {
      msg.result(http::status::not_modified);
      return prepared;
    }
  } else if (ok && get) {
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
  // Accepted here rather than by the acceptor, so that each new socket is close-on-exec from the start:
  // a program started meanwhile (the window's web processes) must not inherit the kiosks' connections.
  l.acceptor.async_wait(tcp::acceptor::wait_read, [this, &l](error_code ec) {
    if (ec == net::error::operation_aborted) return;
    for (int n = 0; !ec && n < 64; ++n) {
      const int fd = ::accept4(l.acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd >= 0) {
        on_accepted(l, fd);
        continue;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      // A client that went away before it was accepted, or a signal: the next one may be fine.
      if (errno == ECONNABORTED || errno == EINTR || errno == EPROTO) continue;
      ec = error_code(errno, boost::system::system_category());
    }
    if (ec) {
      if (!transient_accept_error(ec)) {
        fatal_error = ec.message();
        l.ioc.stop();
        return;
      }
      // Out of descriptors or memory for now: try again shortly instead of spinning.
      l.accept_retry.expires_after(std::chrono::milliseconds(50));
      l.accept_retry.async_wait([this](error_code wait_ec) {
        if (!wait_ec) accept();
      });
      return;
    }
    accept();
  });
}

void HttpServer::Impl::on_accepted(Loop& l, int fd) {
  tcp::socket socket(net::make_strand(l.ioc));
  error_code ec;
  socket.assign(l.acceptor.local_endpoint(ec).protocol(), fd, ec);
  if (ec) {
    ::close(fd);
    return;
  }
  std::string remote;
  error_code peer_ec;
  const auto peer = socket.remote_endpoint(peer_ec);
  if (!peer_ec) {
    const auto a = peer.address();
    remote = a.is_v6() && a.to_v6().is_v4_mapped() ? a.to_v6().to_v4().to_string() : a.to_string();
  }
  std::vector<std::shared_ptr<Connection>> closing;
  if (peer_ec || !admit(remote, closing)) {
    error_code ignored;
    socket.close(ignored);
  } else {
    std::make_shared<Connection>(*this, l, std::move(socket), std::move(remote))->start();
  }
  for (auto& c : closing) c->close_for_room();
}

bool HttpServer::Impl::admit(const std::string& address, std::vector<std::shared_ptr<Connection>>& closing) {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(peers_mutex);
  if (peers.size() > 4 * limits.max_connections) {
    // Forget addresses that hold nothing and have their whole burst back.
    const double refill = static_cast<double>(limits.address_accept_burst) / std::max<std::size_t>(1, limits.address_accepts_per_second);
    std::erase_if(peers, [&](const auto& entry) {
      const Peer& p = entry.second;
      return p.connections == 0 && p.bodies == 0 && p.body_bytes == 0 &&
             std::chrono::duration<double>(now - p.counted).count() >= refill;
    });
  }
  auto [it, fresh] = peers.try_emplace(address);
  Peer& p = it->second;
  const double burst = static_cast<double>(limits.address_accept_burst);
  if (fresh) {
    p.accepts = burst;
  } else {
    const double elapsed = std::chrono::duration<double>(now - p.counted).count();
    p.accepts = std::min(burst, p.accepts + elapsed * static_cast<double>(limits.address_accepts_per_second));
  }
  p.counted = now;
  if (p.accepts < 1) return false;
  p.accepts -= 1;
  // Room in the table, and at most half of what the other addresses leave free: no address can take
  // the last connections.
  auto room = [&] {
    const std::size_t others = peer_connections - p.connections;
    return peer_connections < limits.max_connections && 2 * (p.connections + 1) <= limits.max_connections - others;
  };
  // Without room, idle connections of the address that holds the most go first, as long as it holds
  // more than this one would.
  for (int made = 0; !room() && made < 8; ++made) {
    Peer* heaviest = nullptr;
    for (Peer* q : idle_peers)
      if (q != &p && (!heaviest || q->connections > heaviest->connections)) heaviest = q;
    if (!heaviest || heaviest->connections <= p.connections + 1) break;
    std::shared_ptr<Connection> victim;
    for (const auto& w : heaviest->idle)
      if ((victim = w.lock())) break;  // (one that cannot be locked is ending now and leaves by itself)
    if (!victim) break;
    Slot& slot = victim->slot_;
    heaviest->idle.erase(slot.idle_at);
    slot.idle = false;
    slot.counted = false;
    if (heaviest->idle.empty()) idle_peers.erase(heaviest);
    --heaviest->connections;
    --peer_connections;
    closing.push_back(std::move(victim));
  }
  if (!room()) return false;
  ++p.connections;
  ++peer_connections;
  return true;
}

void HttpServer::Impl::leave(const std::string& address, Slot& slot) {
  std::lock_guard lock(peers_mutex);
  auto it = peers.find(address);
  if (it == peers.end()) return;
  Peer& p = it->second;
  if (slot.idle) {
    p.idle.erase(slot.idle_at);
    slot.idle = false;
    if (p.idle.empty()) idle_peers.erase(&p);
  }
  if (!slot.counted || p.connections == 0) return;
  slot.counted = false;
  --p.connections;
  --peer_connections;
}

void HttpServer::Impl::set_idle(const std::string& address, Slot& slot, const std::shared_ptr<Connection>& conn,
                                bool idle) {
  std::lock_guard lock(peers_mutex);
  if (slot.idle == idle || (idle && !slot.counted)) return;
  auto it = peers.find(address);
  if (it == peers.end()) return;
  Peer& p = it->second;
  if (idle) {
    slot.idle_at = p.idle.insert(p.idle.end(), conn);
    idle_peers.insert(&p);
  } else {
    p.idle.erase(slot.idle_at);
    if (p.idle.empty()) idle_peers.erase(&p);
  }
  slot.idle = idle;
}

bool HttpServer::Impl::take_body_slot(const std::string& address) {
  std::lock_guard lock(peers_mutex);
  Peer& p = peers[address];
  if (p.bodies >= limits.address_bodies) return false;
  ++p.bodies;
  return true;
}

void HttpServer::Impl::free_body_slot(const std::string& address) {
  std::lock_guard lock(peers_mutex);
  auto it = peers.find(address);
  if (it != peers.end() && it->second.bodies > 0) --it->second.bodies;
}

bool HttpServer::Impl::book_body(const std::string& address, std::size_t more) {
  std::lock_guard lock(peers_mutex);
  Peer& p = peers[address];
  if (p.body_bytes + more > limits.address_body_budget) return false;
  if (body_bytes.fetch_add(more) + more > limits.body_budget) {
    body_bytes.fetch_sub(more);
    return false;
  }
  p.body_bytes += more;
  return true;
}

void HttpServer::Impl::release_body(const std::string& address, std::size_t bytes) {
  std::lock_guard lock(peers_mutex);
  body_bytes.fetch_sub(bytes);
  auto it = peers.find(address);
  if (it != peers.end()) it->second.body_bytes -= std::min(bytes, it->second.body_bytes);
}

HttpServer::HttpServer(HttpService service, HttpLimits limits) : impl_(std::make_unique<Impl>()) {
  impl_->service = std::move(service);
  impl_->limits = limits;
  if (impl_->limits.io_threads == 0) impl_->limits.io_threads = 1;
  if (impl_->limits.handler_threads == 0) impl_->limits.handler_threads = 1;
  if (impl_->limits.writer_threads == 0) impl_->limits.writer_threads = 1;
  if (impl_->limits.bulky_threads == 0) impl_->limits.bulky_threads = 1;
}

HttpServer::~HttpServer() {
  stop();
  std::lock_guard lock(impl_->loop_mutex);
  if (impl_->loop) {
    impl_->loop->join();
    impl_->loop.reset();
  }
}

std::optional<std::string> HttpServer::bind(const std::string& host, std::uint16_t port) {
  raise_open_file_limit();
  std::lock_guard lock(impl_->loop_mutex);
  auto loop = std::make_unique<Loop>(impl_->limits.handler_threads, impl_->limits.writer_threads,
                                     impl_->limits.bulky_threads);
  error_code ec;
  auto address = net::ip::make_address(host, ec);
  if (ec) return ec.message();
  tcp::endpoint endpoint(address, port);
  auto& a = loop->acceptor;
  // Close-on-exec from the start: programs that the process starts must not hold the port.
  const int fd = ::socket(endpoint.protocol().family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
  if (fd < 0) return error_code(errno, boost::system::system_category()).message();
  a.assign(endpoint.protocol(), fd, ec);
  if (ec) ::close(fd);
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
  l->join();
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
