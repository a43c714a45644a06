// The LAN servers' connection handling, driven over raw loopback sockets the way hostile and
// careless clients use them: oversized and chunked bodies, endless headers, idle and slow sockets
// beside polling kiosks; and the answers' compressed copies and entity tags.
#include <arpa/inet.h>
#include <brotli/decode.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <dirent.h>
#include <fcntl.h>
#include <latch>
#include <map>
#include <thread>

#include "backend/lan/http_encoding.hpp"
#include "backend/lan/lan_server.hpp"
#include "support/test_support.hpp"

using namespace korvane;
using namespace korvane::testing;
using namespace std::chrono_literals;

namespace {

struct Answer {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
  }
};

// One client connection on loopback, reading answers with a Content-Length body.
class Raw {
 public:
  // `source`: the loopback address the client sends from (a device of its own on the shop's network).
  explicit Raw(std::uint16_t port, const char* source = nullptr) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (source) {
      sockaddr_in from{};
      from.sin_family = AF_INET;
      inet_pton(AF_INET, source, &from.sin_addr);
      ::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    timeval tv{10, 0};  // a client that gets no answer at all fails instead of hanging
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~Raw() {
    if (fd_ >= 0) ::close(fd_);
  }
  Raw(const Raw&) = delete;
  bool connected() const { return connected_; }
  int fd() const { return fd_; }

  bool send(std::string_view data) {
    while (!data.empty()) {
      ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  std::optional<Answer> read(bool head_request = false) {
    std::size_t end;
    while ((end = buffered_.find("\r\n\r\n")) == std::string::npos)
      if (!fill()) return std::nullopt;
    Answer a;
    std::string head = buffered_.substr(0, end);
    buffered_.erase(0, end + 4);
    std::size_t line_end = head.find("\r\n");
    std::string status_line = head.substr(0, line_end);
    a.status = std::stoi(status_line.substr(9, 3));
    while (line_end != std::string::npos) {
      std::size_t start = line_end + 2;
      line_end = head.find("\r\n", start);
      std::string line = head.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
      auto colon = line.find(':');
      std::string name = line.substr(0, colon);
      for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      a.headers[name] = value;
    }
    if (head_request || a.status == 304) return a;
    std::size_t length = a.headers.count("content-length") ? std::stoul(a.headers["content-length"]) : 0;
    while (buffered_.size() < length)
      if (!fill()) return std::nullopt;
    a.body = buffered_.substr(0, length);
    buffered_.erase(0, length);
    return a;
  }

  std::optional<Answer> exchange(const std::string& request, bool head_request = false) {
    if (!send(request)) return std::nullopt;
    return read(head_request);
  }

 private:
  bool fill() {
    char buf[65536];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return false;
    buffered_.append(buf, static_cast<std::size_t>(n));
    return true;
  }
  int fd_ = -1;
  bool connected_ = false;
  std::string buffered_;
};

std::string get(const std::string& path, const std::string& extra_headers = "") {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra_headers + "\r\n";
}

// Waits until the server has closed every one of the sockets; answers how many it closed in time.
std::size_t wait_closed_by_server(const std::vector<std::unique_ptr<Raw>>& sockets, std::chrono::milliseconds limit) {
  std::vector<bool> closed(sockets.size(), false);
  std::size_t count = 0;
  auto until = std::chrono::steady_clock::now() + limit;
  while (count < sockets.size() && std::chrono::steady_clock::now() < until) {
    std::vector<pollfd> fds;
    std::vector<std::size_t> index;
    for (std::size_t i = 0; i < sockets.size(); ++i) {
      if (closed[i]) continue;
      fds.push_back({sockets[i]->fd(), POLLIN, 0});
      index.push_back(i);
    }
    if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
    for (std::size_t k = 0; k < fds.size(); ++k) {
      if (!fds[k].revents) continue;
      char buf[4096];
      ssize_t n = ::recv(fds[k].fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) {
        closed[index[k]] = true;
        ++count;
      }
    }
  }
  return count;
}

void enough_descriptors(rlim_t want) {
  rlimit rl{};
  getrlimit(RLIMIT_NOFILE, &rl);
  if (rl.rlim_cur < want) {
    rl.rlim_cur = std::min(want, rl.rlim_max);
    setrlimit(RLIMIT_NOFILE, &rl);
  }
}

std::string brotli_decode(const std::string& data, std::size_t size) {
  std::string out(size, '\0');
  std::size_t n = out.size();
  if (BrotliDecoderDecompress(data.size(), reinterpret_cast<const std::uint8_t*>(data.data()), &n,
                              reinterpret_cast<std::uint8_t*>(out.data())) != BROTLI_DECODER_RESULT_SUCCESS)
    return "<not brotli>";
  out.resize(n);
  return out;
}

std::string gzip_decode(const std::string& data) {
  z_stream zs{};
  inflateInit2(&zs, 15 + 16);
  std::string out(1 << 20, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = inflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  inflateEnd(&zs);
  return rc == Z_STREAM_END ? out : "<not gzip>";
}

}  // namespace

class LanHttpTest : public AppFixture {
 protected:
  void start(lan::HttpLimits limits = lan::lan_api_limits()) {
    server_ = std::make_unique<lan::LanApiServer>(ctx_.state, 0, limits);
    ASSERT_TRUE(server_->bind("127.0.0.1"));
    thread_ = std::thread([this] { server_->serve(); });
  }
  void TearDown() override {
    if (server_) {
      server_->stop();
      thread_.join();
    }
    AppFixture::TearDown();
  }
  void add_items(int count) {
    db([count](db::Connection& c) {
      for (int i = 1; i <= count; ++i)
        c.execute("INSERT INTO inventory_items (name, category, price, stock_qty, unit, created_at, updated_at) "
                  "VALUES ('Item " + std::to_string(i) + "', 'Meals', 100, " + std::to_string(i % 3) +
                  ", 'plate', 'a', 'b')");
    });
  }
  std::uint16_t port() const { return server_->port(); }

  std::unique_ptr<lan::LanApiServer> server_;
  std::thread thread_;
};

TEST_F(LanHttpTest, EveryBodyIsLimitedHoweverItIsSent) {
  start();
  add_items(1);
  const std::string order = R"({"session_id":"S-1","lines":[{"item_id":1,"quantity":1}]})";
  const std::string head = "POST /api/kiosk/orders HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n";

  // A chunked body under the limit is an ordinary order.
  {
    Raw c(port());
    char size[16];
    std::snprintf(size, sizeof size, "%zx", order.size());
    auto a = c.exchange(head + "Transfer-Encoding: chunked\r\n\r\n" + size + "\r\n" + order + "\r\n0\r\n\r\n");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->status, 200);
    EXPECT_EQ(json::parse(a->body)["order"]["status"], "queued");
  }
  // Over the limit: announced by Content-Length, or chunked with no length given, the client keeps
  // sending well past the limit and still reads the refusal.
  struct Case {
    std::string name;
    bool chunked;
  } cases[] = {{"content-length", false}, {"chunked", true}};
  for (const auto& k : cases) {
    Raw c(port());
    const std::size_t total = lan::kOrderBodyLimit + lan::kOrderBodyLimit / 2;
    std::string request = head + (k.chunked ? "Transfer-Encoding: chunked\r\n\r\n"
                                            : "Content-Length: " + std::to_string(total) + "\r\n\r\n");
    ASSERT_TRUE(c.send(request)) << k.name;
    std::thread sender([&] {
      const std::string piece(64 * 1024, ' ');
      const std::string chunk = "10000\r\n" + piece + "\r\n";
      for (std::size_t sent = 0; sent < total; sent += piece.size())
        if (!c.send(k.chunked ? chunk : piece)) break;
    });
    auto a = c.read();
    sender.join();
    ASSERT_TRUE(a) << k.name;
    EXPECT_EQ(a->status, 413) << k.name;
    EXPECT_EQ(a->body, "Failed to buffer the request body: length limit exceeded") << k.name;
  }
  EXPECT_EQ(db([](db::Connection& c) { return query_int(c, "SELECT COUNT(*) FROM kiosk_orders"); }), 1);
  // The server goes on serving.
  Raw after(port());
  auto a = after.exchange(get("/api/ping"));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->body, R"({"status":"ok"})");
}

TEST_F(LanHttpTest, HeadersAreBoundedInNumberAndSize) {
  start();
  std::string many;
  for (int i = 0; i < 200; ++i) many += "X-H" + std::to_string(i) + ": 1\r\n";
  struct Case {
    std::string name, request;
    int status;
  } cases[] = {
      {"200 header lines", get("/api/ping", many), 431},
      {"one 20 KB header", get("/api/ping", "X-Big: " + std::string(20 * 1024, 'a') + "\r\n"), 431},
      {"a 20 KB target", get("/api/ping?" + std::string(20 * 1024, 'a')), 431},
      {"ordinary browser headers",
       get("/api/ping", "User-Agent: Mozilla/5.0 (X11; Linux x86_64)\r\nAccept: */*\r\n"
                        "Accept-Language: en-US,en;q=0.9\r\nAccept-Encoding: gzip, deflate, br\r\n"
                        "Origin: http://127.0.0.1:1420\r\nReferer: http://127.0.0.1:1420/kiosk\r\n"),
       200},
  };
  for (const auto& k : cases) {
    Raw c(port());
    auto a = c.exchange(k.request);
    ASSERT_TRUE(a) << k.name;
    EXPECT_EQ(a->status, k.status) << k.name;
  }
  // 50 MB of header lines: refused once the limit is passed, not buffered.
  Raw c(port());
  std::thread sender([&] {
    std::string lines;
    for (int i = 0; i < 1000; ++i) lines += "X-Flood: " + std::string(40, 'f') + "\r\n";
    c.send("GET /api/ping HTTP/1.1\r\nHost: x\r\n");
    for (std::size_t sent = 0; sent < 50u * 1024 * 1024; sent += lines.size())
      if (!c.send(lines)) break;
  });
  auto a = c.read();
  sender.join();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->status, 431);
}

TEST_F(LanHttpTest, MalformedAndAmbiguousRequestsAreRefused) {
  start();
  struct Case {
    std::string name, request;
  } cases[] = {
      {"length and chunked", "POST /api/kiosk/orders HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                             "Content-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"},
      {"two lengths", "POST /api/kiosk/orders HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab"},
      {"bad chunk size", "POST /api/kiosk/orders HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"},
      {"not HTTP", "HELLO\r\n\r\n"},
  };
  for (const auto& k : cases) {
    Raw c(port());
    auto a = c.exchange(k.request);
    ASSERT_TRUE(a) << k.name;
    EXPECT_EQ(a->status, 400) << k.name;
    EXPECT_FALSE(c.read()) << k.name << ": the connection is closed after the refusal";
  }
}

// Chunk lines and trailers are read into memory whole before they are parsed: each is held to a limit,
// and a client that sends past it is refused instead of being buffered.
TEST_F(LanHttpTest, ChunkExtensionsAndTrailersAreBounded) {
  start();
  add_items(1);
  const std::string head = "POST /api/kiosk/orders HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                           "Transfer-Encoding: chunked\r\n\r\n";
  const std::string order = R"({"session_id":"S-1","lines":[{"item_id":1,"quantity":1}]})";
  char size[16];
  std::snprintf(size, sizeof size, "%zx", order.size());
  std::string small_pieces;  // the order one byte a chunk, each with a 20-byte extension
  for (char ch : order) small_pieces += "1;ext=" + std::string(30, 'e') + "\r\n" + std::string(1, ch) + "\r\n";
  struct Case {
    std::string name, body;
    std::string endless;  // sent over and over after the body, up to 64 MiB
    int status;
  } cases[] = {
      {"a short extension and trailer", std::string(size) + ";a=b\r\n" + order + "\r\n0\r\nX-Sum: 1\r\n\r\n", "", 200},
      {"one long extension", std::string(size) + ";a=" + std::string(2000, 'b') + "\r\n" + order + "\r\n0\r\n\r\n", "",
       400},
      {"extensions adding up", small_pieces + "0\r\n\r\n", "", 400},
      {"an endless chunk-size line", "", std::string(64 * 1024, '0'), 400},
      {"an endless extension", "1;", std::string(64 * 1024, 'x'), 400},
      {"an endless trailer", "0\r\n", "X-Trailer: " + std::string(1000, 't') + "\r\n", 431},
  };
  for (const auto& k : cases) {
    Raw c(port());
    ASSERT_TRUE(c.send(head + k.body)) << k.name;
    std::atomic<std::size_t> sent{0};
    std::atomic<bool> answered{false};
    std::thread sender([&] {
      if (k.endless.empty()) return;
      while (!answered && sent < 64u * 1024 * 1024 && c.send(k.endless)) sent += k.endless.size();
    });
    auto a = c.read();
    const std::size_t sent_before_answer = sent;
    answered = true;
    ::shutdown(c.fd(), SHUT_RDWR);
    sender.join();
    ASSERT_TRUE(a) << k.name;
    EXPECT_EQ(a->status, k.status) << k.name << ": " << a->body;
    // Refused after a few kilobytes (and what the sockets hold), not after the whole flood.
    EXPECT_LT(sent_before_answer, 32u * 1024 * 1024) << k.name;
  }
  EXPECT_EQ(db([](db::Connection& c) { return query_int(c, "SELECT COUNT(*) FROM kiosk_orders"); }), 1);
}

// A refusal for want of room says so in JSON, with the wait before the next try; nothing of it ran.
TEST_F(LanHttpTest, RefusalsUnderLoadSayWhenToComeBack) {
  lan::HttpLimits limits = lan::lan_api_limits();
  limits.address_bodies = 2;
  limits.address_body_budget = 64 * 1024;
  start(limits);
  add_items(1);
  const std::string head = "POST /api/kiosk/orders HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n";
  const std::string order = R"({"session_id":"S-1","lines":[{"item_id":1,"quantity":1}]})";
  const std::string post = head + "Content-Length: " + std::to_string(order.size()) + "\r\n\r\n" + order;
  auto expect_busy = [](const std::optional<Answer>& a, const char* name) {
    ASSERT_TRUE(a) << name;
    EXPECT_EQ(a->status, 503) << name;
    EXPECT_EQ(a->header("retry-after"), "1") << name;
    EXPECT_EQ(a->header("content-type"), "application/json") << name;
    EXPECT_EQ(a->body, R"({"error":"The counter is busy right now. Please try again in a moment.","retry_after_seconds":1})")
        << name;
  };
  // One address stalls a 60 KB body: its share is nearly taken, and a second body of 10 KB passes it.
  Raw stalled(port(), "127.0.0.2");
  ASSERT_TRUE(stalled.send(head + "Content-Length: 100000\r\n\r\n" + std::string(60 * 1000, ' ')));
  std::this_thread::sleep_for(200ms);
  Raw second(port(), "127.0.0.2");
  expect_busy(second.exchange(head + "Content-Length: 10000\r\n\r\n" + std::string(10 * 1000, ' ')), "share");
  // Its two bodies at once are all it may send: a third is refused before it is read.
  Raw other(port(), "127.0.0.2");
  ASSERT_TRUE(other.send(head + "Content-Length: 10\r\n\r\n"));
  std::this_thread::sleep_for(200ms);
  Raw third(port(), "127.0.0.2");
  expect_busy(third.exchange(post), "bodies");
  // Another address orders as usual.
  Raw honest(port(), "127.0.0.3");
  auto placed = honest.exchange(post);
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->status, 200) << placed->body;
  EXPECT_EQ(db([](db::Connection& c) { return query_int(c, "SELECT COUNT(*) FROM kiosk_orders"); }), 1);
}

// The program starts other programs (the window's web processes): none of them may hold the port or
// a kiosk's connection.
TEST_F(LanHttpTest, ListeningAndServedSocketsAreClosedOnExec) {
  start();
  Raw c(port());
  ASSERT_TRUE(c.exchange(get("/api/ping")));
  std::size_t server_sockets = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  ASSERT_NE(dir, nullptr);
  while (dirent* e = ::readdir(dir)) {
    const int fd = std::atoi(e->d_name);
    if (e->d_name[0] == '.' || fd == ::dirfd(dir)) continue;
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0 || local.sin_family != AF_INET) continue;
    if (ntohs(local.sin_port) != port()) continue;  // the client's own end
    ++server_sockets;
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << "descriptor " << fd;
  }
  ::closedir(dir);
  EXPECT_EQ(server_sockets, 2u);  // the listener and the accepted connection
}

TEST_F(LanHttpTest, KeptAliveAndPipelinedRequestsAreAnsweredInOrder) {
  start();
  Raw c(port());
  ASSERT_TRUE(c.send(get("/api/ping") + get("/api/nope") + get("/api/store-info")));
  auto a = c.read(), b = c.read(), d = c.read();
  ASSERT_TRUE(a && b && d);
  EXPECT_EQ(a->body, R"({"status":"ok"})");
  EXPECT_EQ(b->status, 404);
  EXPECT_EQ(d->body, R"({"store_name":"Korvane Store"})");
  // A client that announces its body waits for the go-ahead.
  const std::string order = R"({"session_id":"S","lines":[]})";
  ASSERT_TRUE(c.send("POST /api/kiosk/orders HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                     "Expect: 100-continue\r\nContent-Length: " + std::to_string(order.size()) + "\r\n\r\n"));
  auto go = c.read(true);
  ASSERT_TRUE(go);
  EXPECT_EQ(go->status, 100);
  ASSERT_TRUE(c.send(order));
  auto placed = c.read();
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->body, R"({"error":"Kiosk order is empty."})");
}

TEST_F(LanHttpTest, IdleAndSlowConnectionsNeitherStarveKiosksNorStayOpen) {
  lan::HttpLimits limits = lan::lan_api_limits();
  limits.header_timeout = 1500ms;
  start(limits);
  enough_descriptors(4 * 1024 + 2 * 1100);
  db([](db::Connection& c) {
    c.execute("INSERT INTO kiosk_session_receipts (session_id, transaction_id, reference, receipt_json, created_at) "
              "VALUES ('S-1', 4, 'TXN-4', '{}', '2026-01-01 00:00:00')");
  });

  std::vector<std::unique_ptr<Raw>> idle, slow;
  for (int i = 0; i < 1000; ++i) {
    idle.push_back(std::make_unique<Raw>(port()));
    ASSERT_TRUE(idle.back()->connected());
  }
  for (int i = 0; i < 50; ++i) {
    slow.push_back(std::make_unique<Raw>(port()));
    ASSERT_TRUE(slow.back()->send("GET /api/ping HTTP/1.1\r\nHost: x\r\n"));
  }
  // The slow ones send a header line every 300 ms and never finish their request.
  std::atomic<bool> done{false};
  std::thread dribble([&] {
    for (int n = 0; !done; ++n) {
      std::this_thread::sleep_for(300ms);
      for (auto& s : slow) s->send("X-Slow-" + std::to_string(n) + ": 1\r\n");
    }
  });

  // 20 kiosks poll their receipt over kept-alive connections: every poll is answered.
  std::atomic<int> answered{0};
  std::vector<std::thread> kiosks;
  for (int k = 0; k < 20; ++k) {
    kiosks.emplace_back([&] {
      Raw c(port());
      for (int i = 0; i < 5; ++i) {
        auto a = c.exchange(get("/api/kiosk/session/S-1/receipt"));
        if (a && a->status == 200 && json::parse(a->body)["receipt"]["reference"] == "TXN-4") ++answered;
        std::this_thread::sleep_for(100ms);
      }
    });
  }
  for (auto& k : kiosks) k.join();
  EXPECT_EQ(answered, 100);

  // Neither kind stays open past the time allowed for a request's header.
  EXPECT_EQ(wait_closed_by_server(idle, 10s), idle.size());
  EXPECT_EQ(wait_closed_by_server(slow, 10s), slow.size());
  done = true;
  dribble.join();
}

TEST_F(LanHttpTest, BigAnswersAreCompressedAndTagged) {
  start();
  add_items(40);
  Raw c(port());
  auto plain = c.exchange(get("/api/kiosk/availability"));
  ASSERT_TRUE(plain);
  ASSERT_GE(plain->body.size(), lan::kCompressMinimum);
  EXPECT_EQ(plain->header("content-encoding"), "");
  EXPECT_EQ(plain->header("vary"),
            "origin, access-control-request-method, access-control-request-headers, accept-encoding");
  const std::string tag = plain->header("etag");
  ASSERT_EQ(tag.size(), 18u);

  struct Case {
    std::string accept, encoding;
  } cases[] = {
      {"gzip, deflate, br", "br"},
      {"gzip, deflate, br, zstd", "br"},
      {"gzip", "gzip"},
      {"br;q=0, gzip;q=0.5", "gzip"},
      {"identity", ""},
      {"*", "br"},
      {"*, br;q=0", "gzip"},
  };
  for (const auto& k : cases) {
    auto a = c.exchange(get("/api/kiosk/availability", "Accept-Encoding: " + k.accept + "\r\n"));
    ASSERT_TRUE(a) << k.accept;
    EXPECT_EQ(a->status, 200);
    EXPECT_EQ(a->header("content-encoding"), k.encoding) << k.accept;
    std::string body = k.encoding == "br"     ? brotli_decode(a->body, 1 << 20)
                       : k.encoding == "gzip" ? gzip_decode(a->body)
                                              : a->body;
    EXPECT_EQ(body, plain->body) << k.accept;
    EXPECT_EQ(a->header("etag"), k.encoding.empty() ? tag : tag.substr(0, 17) + "-" + k.encoding + "\"");
  }

  // A polling kiosk that has the answer gets 304 without a body, whichever copy it holds.
  for (const std::string& held : {tag, tag.substr(0, 17) + "-br\"", "W/" + tag, "\"other\", " + tag}) {
    auto a = c.exchange(get("/api/kiosk/availability", "Accept-Encoding: gzip, br\r\nIf-None-Match: " + held + "\r\n"));
    ASSERT_TRUE(a) << held;
    EXPECT_EQ(a->status, 304) << held;
    EXPECT_EQ(a->body, "");
  }
  // A change in the data gives another tag and the new answer.
  add_items(1);
  auto changed = c.exchange(get("/api/kiosk/availability", "If-None-Match: " + tag + "\r\n"));
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->status, 200);
  EXPECT_NE(changed->header("etag"), tag);
  EXPECT_NE(changed->body, plain->body);

  // HEAD: the same head, no body.
  auto head = c.exchange("HEAD /api/kiosk/availability HTTP/1.1\r\nHost: x\r\n\r\n", true);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->header("content-length"), std::to_string(changed->body.size()));
  EXPECT_EQ(c.exchange(get("/api/ping"))->body, R"({"status":"ok"})");  // nothing left on the line

  // Small answers go as they are, with the cross-origin layer's own Vary.
  auto small = c.exchange(get("/api/store-info", "Accept-Encoding: gzip, deflate, br\r\n"));
  ASSERT_TRUE(small);
  EXPECT_EQ(small->body, R"({"store_name":"Korvane Store"})");
  EXPECT_EQ(small->header("content-encoding"), "");
  EXPECT_EQ(small->header("vary"), "origin, access-control-request-method, access-control-request-headers");
}

TEST(LanEncoding, AcceptEncodingAndTags) {
  struct Case {
    std::string accept, chosen;
  } cases[] = {
      {"", ""}, {"gzip, deflate, br", "br"}, {"GZIP", "gzip"}, {"br;q=0", ""}, {"br; q=0.0, gzip", "gzip"},
      {"x-gzip", "gzip"}, {"deflate", ""}, {"*;q=0", ""}, {"br;q=abc, gzip", "gzip"},
  };
  for (const auto& k : cases) EXPECT_EQ(lan::choose_encoding(k.accept), k.chosen) << k.accept;

  struct Tag {
    std::string if_none_match;
    bool matches;
  } tags[] = {
      {"\"abc\"", true}, {"W/\"abc\"", true}, {"\"abc-gzip\"", true}, {"\"x\", \"abc-br\"", true}, {"*", true},
      {"\"abcd\"", false}, {"abc", false}, {"\"abc-zstd\"", false}, {"", false},
  };
  for (const auto& t : tags) EXPECT_EQ(lan::etag_matches(t.if_none_match, "abc"), t.matches) << t.if_none_match;
}

TEST(LanEncoding, CopiesFollowTheBytes) {
  lan::AnswerCopies copies(2);
  auto a = std::make_shared<const std::string>(std::string(3000, 'a') + "1");
  auto a_again = std::make_shared<const std::string>(*a);  // same bytes, another object
  auto b = std::make_shared<const std::string>(std::string(3000, 'a') + "2");
  auto first = copies.find(a, "gzip");
  EXPECT_EQ(gzip_decode(*first.encoded), *a);
  auto second = copies.find(a_again, "gzip");
  EXPECT_EQ(second.tag, first.tag);
  EXPECT_EQ(second.encoded, first.encoded);  // compressed once
  auto other = copies.find(b, "br");
  EXPECT_NE(other.tag, first.tag);
  EXPECT_EQ(brotli_decode(*other.encoded, 4096), *b);
  // Small bodies are tagged only.
  auto small = copies.find(std::make_shared<const std::string>("{}"), "br");
  EXPECT_EQ(small.encoded, nullptr);
  EXPECT_EQ(small.tag.size(), 16u);
}

TEST(LanPageServer, AnswersFilesWithTheirEmbeddedCompressedCopy) {
  const std::string index = "<!doctype html><div id=\"root\"></div>" + std::string(2000, ' ');
  const std::string index_br = lan::brotli_compress(index);
  const EmbeddedAsset table[] = {
      {"/index.html", reinterpret_cast<const unsigned char*>(index_br.data()), index_br.size(), index.size()},
  };
  auto lookup = lan::page_asset_lookup(table);
  struct Case {
    std::string method, path;
    int status;
  } cases[] = {{"GET", "/kiosk", 200}, {"HEAD", "/", 200}, {"POST", "/kiosk", 405}};
  for (const auto& k : cases) {
    lan::Request req;
    req.method = k.method;
    req.path = k.path;
    auto res = lan::page_answer(lookup, req);
    EXPECT_EQ(res.status, k.status) << k.method << " " << k.path;
    if (k.status != 200) continue;
    EXPECT_EQ(res.body(), index);
    EXPECT_EQ(res.content_type(), "text/html");
    EXPECT_EQ(res.encoding(), "br");
    EXPECT_EQ(*res.encoded_copy(), index_br);
  }
  // Decompressed once: the same body object every time.
  EXPECT_EQ(lookup("/a")->body, lookup("/b")->body);
}

// A refusal with its status only.
lan::Response status_only(const lan::Request&, int status) {
  lan::Response res;
  res.status = status;
  return res;
}

// Answers the service can give at once are written by the I/O thread; the rest, and an answer whose
// compressed copy is not made yet, go to the handlers.
TEST(LanHttpServer, AnswersGivenAtOnceSkipTheHandlers) {
  const auto body = std::make_shared<const std::string>("[" + std::string(4000, '7') + "]");
  std::atomic<int> handled{0}, immediate{0};
  lan::HttpService service;
  service.handle = [&](lan::Request& req) {
    ++handled;
    lan::Response res;
    if (req.path == "/kept") res.set_shared_content(body, "application/json");
    else res.set_content("other", "text/plain");
    return res;
  };
  service.answer_now = [&](const lan::Request& req, lan::Response& res) {
    if (req.path != "/kept") return false;
    ++immediate;
    res.set_shared_content(body, "application/json");
    return true;
  };
  service.refuse = status_only;
  lan::HttpServer server(std::move(service));
  ASSERT_FALSE(server.bind("127.0.0.1", 0));
  std::thread serving([&] { server.serve(); });
  {
    Raw c(server.port());
    // Not compressed yet: the handler answers (and compresses).
    auto first = c.exchange(get("/kept", "Accept-Encoding: br\r\n"));
    ASSERT_TRUE(first);
    EXPECT_EQ(brotli_decode(first->body, 1 << 16), *body);
    EXPECT_EQ(handled.load(), 1);
    // From now on the I/O thread answers, with the same bytes, tag and 304s.
    auto again = c.exchange(get("/kept", "Accept-Encoding: br\r\n"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body, first->body);
    EXPECT_EQ(again->header("etag"), first->header("etag"));
    auto plain = c.exchange(get("/kept"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->body, *body);
    auto polled = c.exchange(get("/kept", "Accept-Encoding: br\r\nIf-None-Match: " + first->header("etag") + "\r\n"));
    ASSERT_TRUE(polled);
    EXPECT_EQ(polled->status, 304);
    EXPECT_EQ(handled.load(), 1);
    EXPECT_EQ(immediate.load(), 4);
    // Others still go to the handlers, on the same kept-alive connection.
    auto other = c.exchange(get("/other"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->body, "other");
    EXPECT_EQ(handled.load(), 2);
  }
  server.stop();
  serving.join();
}

// A handler that fails is answered 500 and leaves one line on standard error, without the query.
TEST(LanHttpServer, AFailingHandlerIsAnswered500AndLogged) {
  lan::HttpService service;
  service.handle = [](lan::Request& req) -> lan::Response {
    if (req.path == "/fails") throw std::runtime_error("disk I/O error");
    throw 7;  // not even an exception type
  };
  service.answer_now = [](const lan::Request&, lan::Response&) { return false; };
  service.refuse = status_only;
  lan::HttpServer server(std::move(service));
  ASSERT_FALSE(server.bind("127.0.0.1", 0));
  std::thread serving([&] { server.serve(); });
  ::testing::internal::CaptureStderr();
  {
    Raw c(server.port());
    auto failed = c.exchange(get("/fails?pin=1234"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 500);
    auto odd = c.exchange(get("/odd"));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->status, 500);
  }
  server.stop();
  serving.join();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "LAN 500 GET /fails: disk I/O error\nLAN 500 GET /odd: unknown failure\n");
}

// Requests the service calls bulky run on threads of their own: with every one of those busy, the
// others are answered all the same.
TEST(LanHttpServer, BulkyRequestsNeverHoldUpTheOthers) {
  std::latch release(1);
  std::atomic<int> bulky_started{0};
  lan::HttpService service;
  service.handle = [&](lan::Request& req) {
    lan::Response res;
    if (req.path.starts_with("/big")) {
      ++bulky_started;
      release.wait();
    }
    res.set_content(req.path, "text/plain");
    return res;
  };
  service.bulky = [](const lan::Request& req) { return req.path.starts_with("/big"); };
  service.refuse = status_only;
  lan::HttpLimits limits;
  limits.handler_threads = 1;
  limits.bulky_threads = 1;
  lan::HttpServer server(std::move(service), limits);
  ASSERT_FALSE(server.bind("127.0.0.1", 0));
  std::thread serving([&] { server.serve(); });
  {
    std::vector<std::unique_ptr<Raw>> big;
    for (int i = 0; i < 4; ++i) {
      big.push_back(std::make_unique<Raw>(server.port()));
      ASSERT_TRUE(big.back()->send(get("/big" + std::to_string(i))));
    }
    while (bulky_started == 0) std::this_thread::sleep_for(1ms);
    for (int i = 0; i < 3; ++i) {
      Raw c(server.port());
      auto a = c.exchange(get("/poll"));
      ASSERT_TRUE(a);
      EXPECT_EQ(a->body, "/poll");
    }
    EXPECT_EQ(bulky_started.load(), 1);  // the bulky ones wait for their one thread
    release.count_down();
    for (auto& b : big) {
      auto a = b->read();
      ASSERT_TRUE(a);
      EXPECT_EQ(a->status, 200);
    }
  }
  server.stop();
  serving.join();
}
