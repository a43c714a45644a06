// The LAN HTTP API over real HTTP on a loopback port.
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "backend/lan/lan_routes.hpp"
#include "backend/lan/lan_server.hpp"
#include "backend/repositories/pictures.hpp"
#include "lib/picture_address.hpp"
#include "support/test_support.hpp"

using namespace korvane;
using namespace korvane::testing;

namespace {

// One GET sent from the given loopback source address (127.0.0.x), as a device on the shop's network
// would; answers the body, or "" when the exchange fails.
std::string get_from(const std::string& source, std::uint16_t port, const std::string& path) {
  // Each call opens its own socket, since the source address must be bound before the connection
  // is made; the server then sees that address as its peer.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return "";
  sockaddr_in from{};
  // The source port stays 0, so the system picks a free one; this lets several threads call from
  // the same address at once.
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source.c_str(), &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  std::string reply;
  // The order matters: bind fixes the source address, while connect on an unbound socket would let
  // the system choose it.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    // "Connection: close" makes the server end the connection after its answer. The loop below
    // reads until recv returns 0, so on a kept connection it would hang until the server gave up
    // waiting.
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: pos\r\nConnection: close\r\n\r\n";
    // A short or failed send leaves the reply empty, which ends in "" like a failed connection.
    if (::send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
      char buf[4096];
      ssize_t n;
      while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) reply.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  // The first blank line ends the headers, and the 4 skips that separator. The status line is
  // dropped, so a caller can judge the answer by its body alone, and an empty body looks the same
  // as a failed exchange.
  const auto body = reply.find("\r\n\r\n");
  return body == std::string::npos ? "" : reply.substr(body + 4);
}

}  // namespace

// Runs a real server on its own thread over the state that the tests also reach directly. A test
// changes the database through db() and then looks at the effect over HTTP, or sends a request and
// then counts rows.
class LanApiTest : public AppFixture {
 protected:
  // The base comes first because the server is built on ctx_.state. Port 0 asks the system for a
  // free port, so port() is of use to the client only after bind() has succeeded.
  void SetUp() override {
    AppFixture::SetUp();
    server_ = std::make_unique<lan::LanApiServer>(ctx_.state, 0);
    ASSERT_TRUE(server_->bind("127.0.0.1"));
    thread_ = std::thread([this] { server_->serve(); });
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
  }
  // stop() makes serve() return, without which join() would wait forever. The state is torn down
  // last, when no server thread can still be using it.
  void TearDown() override {
    server_->stop();
    thread_.join();
    AppFixture::TearDown();
  }
  // For routes that answer in JSON: the content type must match exactly, without a charset. With
  // no answer at all it returns null; a wrong status is recorded as a failure but the body is
  // still parsed, and a body that is not JSON throws and ends the test. Plain-text refusals are
  // therefore fetched through client_ instead.
  json get_json(const std::string& path, int expected_status = 200) {
    auto r = client_->Get(path.c_str());
    EXPECT_TRUE(r);
    if (!r) return nullptr;
    EXPECT_EQ(r->status, expected_status) << path;
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
    return json::parse(r->body);
  }

  // Counts in the table itself, so a test can show that a refused order left no row, whatever the
  // answer said.
  std::int64_t query_count_orders() {
    return db([](db::Connection& c) { return query_int(c, "SELECT COUNT(*) FROM kiosk_orders"); });
  }

  // Members are destroyed in reverse order: the client first, then the joined thread, then the
  // server that the thread was running.
  std::unique_ptr<lan::LanApiServer> server_;
  std::thread thread_;
  std::unique_ptr<httplib::Client> client_;
};

// The status is kept in the shared state and not in a server object. The failed bind of a second
// server on that state therefore turns it to offline, although the first one still holds the port.
TEST_F(LanApiTest, StatusFollowsTheServer) {
  auto status = ctx_.state->with_lan_status([](LanApiStatus& s) { return lan_status_to_json(s); });
  EXPECT_EQ(status["online"], true);
  EXPECT_EQ(status["error"], nullptr);
  // A second server on the same port cannot bind.
  lan::LanApiServer second(ctx_.state, server_->port());
  ::testing::internal::CaptureStderr();
  // bind() reports failure by its result and writes the reason to stderr, so the capture has to
  // surround this call.
  EXPECT_FALSE(second.bind("127.0.0.1"));
  std::string err = ::testing::internal::GetCapturedStderr();
  std::string expected = "Failed to bind LAN API server on port " + std::to_string(server_->port()) +
                         ": Address already in use";
  EXPECT_EQ(err, expected + "\n");
  status = ctx_.state->with_lan_status([](LanApiStatus& s) { return lan_status_to_json(s); });
  // The error text is the line from stderr without its newline. Comparing the dumps as text checks
  // the order of the keys as well as their values.
  EXPECT_EQ(status.dump(), ojson({{"online", false}, {"port", server_->port()}, {"error", expected}}).dump());
}

// The default name stands in for a missing row only. A row with an empty name is a stored value
// and is served as it is.
TEST_F(LanApiTest, StoreInfoFallsBackWithoutStore) {
  EXPECT_EQ(get_json("/api/store-info").dump(), R"({"store_name":"Korvane Store"})");
  db([](db::Connection& c) { c.execute("INSERT INTO store_settings (id, store_name) VALUES (1, '')"); });
  EXPECT_EQ(get_json("/api/store-info").dump(), R"({"store_name":""})");
}

// Two clients make two connections with different source ports. The set holds one entry
// afterwards, so a client is known by its address without the port.
TEST_F(LanApiTest, PingRecordsClientOnce) {
  EXPECT_EQ(get_json("/api/ping").dump(), R"({"status":"ok"})");
  httplib::Client other("127.0.0.1", server_->port());
  ASSERT_TRUE(other.Get("/api/ping"));
  // The callback returns a copy of the set, so the comparison works on a snapshot and not on
  // shared data.
  auto kiosks = ctx_.state->with_kiosks([](std::set<std::string>& k) { return k; });
  EXPECT_EQ(kiosks, (std::set<std::string>{"127.0.0.1"}));
}

// An unknown path is answered 404, a known path with the wrong method 405, and both with an empty
// body.
TEST_F(LanApiTest, RouterRefusals) {
  struct Case {
    std::string method, path;
    int status;
  } cases[] = {
      {"GET", "/api/nope", 404},
      {"GET", "/", 404},
      {"GET", "/api/kiosk/orders", 405},
      {"POST", "/api/store-info", 405},
      {"DELETE", "/api/ping", 405},
  };
  for (const auto& c : cases) {
    // Whatever is neither GET nor POST is sent as DELETE, so a case with another method needs its
    // own branch here.
    httplib::Result r = c.method == "GET"    ? client_->Get(c.path.c_str())
                        : c.method == "POST" ? client_->Post(c.path.c_str(), "", "text/plain")
                                             : client_->Delete(c.path.c_str());
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, c.status) << c.method << " " << c.path;
    EXPECT_EQ(r->body, "") << c.path;
  }
}

TEST_F(LanApiTest, CrossOriginLayer) {
  struct Case {
    std::string origin;
    bool admitted;
  } cases[] = {
      {"app://localhost", true},
      {"http://127.0.0.1:1420", true},
      {"http://localhost:5173", true},
      {"http://evil.example:1420", false},
      {"https://127.0.0.1:1420", false},
      {"http://127.0.0.1.evil.example", false},
  };
  for (const auto& c : cases) {
    auto r = client_->Get("/api/store-info", {{"Origin", c.origin}});
    ASSERT_TRUE(r);
    // get_header_value gives "" for a header that is not there, so "" here means that a refused
    // origin gets no such header.
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), c.admitted ? c.origin : "") << c.origin;
    EXPECT_EQ(r->get_header_value("Access-Control-Expose-Headers"), c.admitted ? "*" : "") << c.origin;
    // Vary is expected for refused origins too: the answer depends on the Origin header, and a
    // cache must not hand one origin's answer to another.
    EXPECT_EQ(r->get_header_value("Vary"), "origin, access-control-request-method, access-control-request-headers");
  }
  // A preflight is answered by the layer itself.
  httplib::Request pre;
  // The orders route takes POST, so an OPTIONS request that reached the router would not get a
  // 200. The preflight has to be answered before routing.
  pre.method = "OPTIONS";
  pre.path = "/api/kiosk/orders";
  pre.headers = {{"Origin", "http://127.0.0.1:1420"}, {"Access-Control-Request-Method", "POST"}};
  auto r = client_->send(pre);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "");
  EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), "http://127.0.0.1:1420");
  EXPECT_EQ(r->get_header_value("Access-Control-Allow-Methods"), "*");
  EXPECT_EQ(r->get_header_value("Access-Control-Allow-Headers"), "*");
}

// Results stand in the order of the requested keys, not in that of the query string, so callers
// pick them by index.
TEST(LanQuery, DecodesAndRefusesRepeatedKeys) {
  // An escape takes exactly two hex digits: in "12%2034" the %20 becomes a blank and 34 stays as
  // text. A plus sign is a blank as well.
  auto v = lan::read_query("pin=12%2034&source=a+b&x=1&flag", {"pin", "source", "flag", "missing"});
  EXPECT_EQ(v[0], std::optional<std::string>("12 34"));
  EXPECT_EQ(v[1], std::optional<std::string>("a b"));
  // A key without "=" is present with an empty value, which differs from a key that is absent and
  // gives nullopt.
  EXPECT_EQ(v[2], std::optional<std::string>(""));
  EXPECT_EQ(v[3], std::nullopt);
  // Repetition is an error only for a key that was asked for; unknown keys may repeat, as the next
  // check shows.
  EXPECT_THROW(lan::read_query("pin=1&pin=2", {"pin"}), std::invalid_argument);
  EXPECT_NO_THROW(lan::read_query("other=1&other=2", {"pin"}));
}

// The throttle is given the time by its caller, so these tests move through minutes without
// sleeping.
TEST(LanThrottle, FiveFailuresBlockForFiveMinutes) {
  lan::PinThrottle t;
  auto now = lan::PinThrottle::Clock::now();
  auto at = [&](int seconds) { return now + std::chrono::seconds(seconds); };
  // Four failures at 0, 1, 2 and 3 seconds are still below the limit, so the fifth check at 4
  // seconds is admitted. admit() hands out a ticket, and settle() reports the outcome of that
  // check.
  for (int i = 0; i < 4; ++i) t.settle(*t.admit("10.0.0.5", at(i)), false);
  auto fifth = t.admit("10.0.0.5", at(4));
  ASSERT_TRUE(fifth);
  t.settle(*fifth, false);
  // At 10 seconds the failures from 0 to 4 seconds all lie in the five-minute window, so the
  // address is blocked. At 301 seconds the one from 0 is out, four remain, and a check is admitted
  // again.
  EXPECT_FALSE(t.admit("10.0.0.5", at(10)));
  // Another address has its own count and is not held up by the blocked one.
  EXPECT_TRUE(t.admit("10.0.0.6", at(10)));
  EXPECT_TRUE(t.admit("10.0.0.5", at(5 * 60 + 1)));  // the first failure has left the window
}

TEST(LanThrottle, AdmittedChecksCountBeforeTheirOutcome) {
  // Checks in flight hold their place: a sixth check is refused while five are being verified.
  lan::PinThrottle t;
  auto now = lan::PinThrottle::Clock::now();
  std::vector<lan::PinThrottle::Ticket> in_flight;
  // None of these tickets is settled yet. If only settled failures counted, parallel requests
  // could start any number of checks before the first outcome came in.
  for (int i = 0; i < 5; ++i) in_flight.push_back(*t.admit("10.0.0.5", now));
  EXPECT_FALSE(t.admit("10.0.0.5", now));
  // A match takes its failure back and clears the address.
  t.settle(in_flight[0], true);
  // Four tickets are still open and no time has passed, so it is the match alone that makes room.
  EXPECT_TRUE(t.admit("10.0.0.5", now));
}

TEST(LanThrottle, FailuresOverAllAddressesSpaceOutEveryCheck) {
  lan::PinThrottle::Limits limits;
  // Only this limit is changed; the per-address limit and the growth of the waits keep their
  // defaults.
  limits.free_failures = 3;
  lan::PinThrottle t(limits);
  auto now = lan::PinThrottle::Clock::now();
  auto at = [&](double seconds) { return now + std::chrono::milliseconds(static_cast<long>(seconds * 1000)); };
  // Nearly every check comes from an address of its own, so the limit of five failures per address
  // plays no part and only the shared one is seen.
  auto address = [](int i) { return "10.0.1." + std::to_string(i); };
  // Three free failures from three addresses, then each check waits 1, 2, 4 ... seconds after the last.
  for (int i = 0; i < 3; ++i) t.settle(*t.admit(address(i), at(0)), false);
  // The check at 0 is admitted at once, since waits begin after the fourth failure. Then 1 second
  // leads to 1.0, 2 more to 3.0 and 4 more to 7.0, and a check just before each of these is
  // refused. The following 8 seconds would end at 15, so 14.9 is refused too.
  struct Case {
    double when;
    bool admitted;
  } cases[] = {{0, true}, {0.5, false}, {1.0, true}, {2.5, false}, {3.0, true}, {6.9, false}, {7.0, true}};
  // Starts clear of addresses 0 to 2 used above, and moves on for refused checks as well.
  int next = 10;
  for (const auto& c : cases) {
    auto ticket = t.admit(address(next++), at(c.when));
    EXPECT_EQ(ticket.has_value(), c.admitted) << c.when;
    // Only an admitted check has a ticket to settle, and its failure doubles the next wait. A
    // refusal does not push the wait back: the one at 0.5 leaves 1.0 admitted.
    if (ticket) t.settle(*ticket, false);
  }
  // The next wait is 8 seconds; it ends once the failures leave the window.
  EXPECT_FALSE(t.admit(address(99), at(14.9)));
  EXPECT_TRUE(t.admit(address(99), at(7.0 + 3600)));
}

// The throttle does not write rows itself: note_refusal() returns the writes that are due, and the
// caller carries them out. Minute and time are both passed in, so the test sets them freely.
TEST(LanThrottle, RefusalsAreCountedInOneRowPerAddressAndMinute) {
  lan::PinThrottle::Limits limits;
  // Two addresses per minute get a row of their own; further ones share the row with the empty
  // address.
  limits.logged_addresses = 2;
  lan::PinThrottle t(limits);
  const auto now = lan::PinThrottle::Clock::now();
  using W = lan::PinThrottle::RefusalWrite;
  auto write_of = [](const std::vector<W>& ws) {
    std::string out;
    for (const auto& w : ws) {
      out += (out.empty() ? "" : " ") + w.address + "@" + std::to_string(w.minute) + "=" + std::to_string(w.count) +
             (w.row ? "#" + std::to_string(*w.row) : std::string("+"));
    }
    return out;
  };
  // The first refusal of an address in a minute writes a new row ("+"); later ones rewrite it at most once a
  // second; a third address and any further go to the row of the rest (address "").
  auto first = t.note_refusal("10.0.0.5", 100, now);
  EXPECT_EQ(write_of(first), "10.0.0.5@100=1+");
  // The row number is known only after the insert, so the caller hands it back. Later writes for
  // the same address and minute then name row 7 instead of adding another.
  t.remember_refusal_row(first[0], 7);
  // This second refusal is counted but not written, as only 300 ms have passed since the first
  // write.
  EXPECT_EQ(write_of(t.note_refusal("10.0.0.5", 100, now + std::chrono::milliseconds(300))), "");
  // More than a second after the first write the third refusal is written, and its count of 3
  // includes the one held back.
  EXPECT_EQ(write_of(t.note_refusal("10.0.0.5", 100, now + std::chrono::milliseconds(1100))), "10.0.0.5@100=3#7");
  // The count of this address stays at the 1 already written, so the change of minute below has
  // nothing to write for it.
  EXPECT_EQ(write_of(t.note_refusal("10.0.0.6", 100, now)), "10.0.0.6@100=1+");
  auto rest = t.note_refusal("10.0.0.7", 100, now);
  EXPECT_EQ(write_of(rest), "@100=1+");
  t.remember_refusal_row(rest[0], 9);
  // The fourth address shares the row of the third. The count rises to 2, but no time has passed
  // since that row was written, so it is held back.
  EXPECT_EQ(write_of(t.note_refusal("10.0.0.8", 100, now)), "");
  // The count becomes 4, only 100 ms after the write at 1100 ms. It is held back until the minute
  // changes, when it must not be lost.
  EXPECT_EQ(write_of(t.note_refusal("10.0.0.5", 100, now + std::chrono::milliseconds(1200))), "");
  // The next minute writes the last counts of the rows it closes, then starts afresh.
  EXPECT_EQ(write_of(t.note_refusal("10.0.0.8", 101, now + std::chrono::seconds(5))),
            "@100=2#9 10.0.0.5@100=4#7 10.0.0.8@101=1+");
}

TEST_F(LanApiTest, RefusedPinChecksAreLoggedInBoundedForm) {
  db([](db::Connection& c) { c.execute("INSERT INTO store_settings (id, store_name) VALUES (1, 'S')"); });
  // Five wrong PINs use up what the address is allowed, so the 200 guesses that follow are refused
  // without a check.
  for (int i = 0; i < 5; ++i) get_from("127.0.0.9", server_->port(), "/api/kiosk/security/verify?pin=0000");
  // 200 refused guesses from one address leave one row, not 200.
  for (int i = 0; i < 200; ++i) {
    // get_from gives "" when an exchange fails, and parsing that throws, so a lost request ends
    // the test instead of passing unseen.
    const json answer = json::parse(get_from("127.0.0.9", server_->port(), "/api/kiosk/security/verify?pin=1111"));
    ASSERT_EQ(answer["throttled"], true) << i;
  }
  // The five checked guesses have pin_verify rows of their own, which are left out here; what
  // remains comes from the throttle.
  const auto rows = db([](db::Connection& c) {
    return query_rows(c, "SELECT action_type, success, source, detail FROM kiosk_security_logs "
                         "WHERE action_type <> 'pin_verify' ORDER BY id");
  });
  ASSERT_EQ(rows.size(), 1u) << rows.dump();
  EXPECT_EQ(rows[0][0], "pin_throttled");
  EXPECT_EQ(rows[0][1], 0);
  // The requests name no source, so the default one is logged.
  EXPECT_EQ(rows[0][2], "kiosk-browser");
  // Its count is rewritten at most once a second: a count of at least the first refusal, at most all of them,
  // naming the address.
  const std::string detail = rows[0][3];
  // rfind with position 0 looks only at the start of the string, which makes this a prefix test.
  // The same form is used in the tests below.
  ASSERT_EQ(detail.rfind("Throttled PIN attempts via LAN from 127.0.0.9: ", 0), 0u) << detail;
  // The count is the text after the last blank, so the wording must keep ending in the number.
  const int count = std::stoi(detail.substr(detail.rfind(' ') + 1));
  EXPECT_GE(count, 1);
  EXPECT_LE(count, 200);
}

TEST_F(LanApiTest, MenuRoutesFollowTheKioskSwitch) {
  // One item is out of stock and one has four left, so both values of in_stock appear below.
  db([](db::Connection& c) {
    c.execute("INSERT INTO inventory_items (name, category, price, stock_qty, unit, created_at, updated_at) VALUES "
              "('Iced Tea', 'Beverages', 35, 0, 'cup', 'a', 'b'), ('Adobo', 'Meals', 120, 4, 'plate', 'a', 'b')");
  });
  // No store row: the switch cannot be read and counts as on.
  auto items = get_json("/api/kiosk/catalog")["items"];
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["name"], "Iced Tea");
  // Each item carries 21 fields; adding one to the catalog changes this number.
  EXPECT_EQ(items[0].size(), 21u);
  // The exact text is compared: keys come sorted, and quantities keep their decimal, as in 0.0.
  EXPECT_EQ(get_json("/api/kiosk/availability").dump(),
            R"({"items":[{"id":1,"in_stock":false,"name":"Iced Tea","stock_qty":0.0,"unit":"cup"},)"
            R"({"id":2,"in_stock":true,"name":"Adobo","stock_qty":4.0,"unit":"plate"}]})");
  db([](db::Connection& c) { c.execute("INSERT INTO store_settings (id, store_name, kiosk_enabled) VALUES (1, 'S', 0)"); });
  // Switched off, the menu is an ordinary 200 answer with an empty list. The catalog was already
  // requested above, so this also shows that no earlier answer outlives a change of the switch.
  EXPECT_EQ(get_json("/api/kiosk/catalog").dump(), R"({"items":[]})");
  EXPECT_EQ(get_json("/api/kiosk/availability").dump(), R"({"items":[]})");
}

TEST_F(LanApiTest, AnItemNameThatIsNotUtf8IsServedWithAReplacementCharacter) {
  // The bytes spell "Bad " followed by FF, which cannot occur in UTF-8. The cast stores them as
  // text without checking, and the JSON library by default throws when it writes out such a
  // string.
  db([](db::Connection& c) {
    c.execute("INSERT INTO inventory_items (name, category, price, stock_qty, unit, created_at, updated_at) VALUES "
              "(CAST(X'42616420FF' AS TEXT), 'Meals', 10, 1, 'pc', 'a', 'b')");
  });
  for (const char* path : {"/api/kiosk/catalog", "/api/kiosk/availability"}) {
    auto items = get_json(path)["items"];
    ASSERT_EQ(items.size(), 1u) << path;
    // EF BF BD is the UTF-8 form of U+FFFD, the replacement character. It stands for the one bad
    // byte, while the rest of the name is kept.
    EXPECT_EQ(items[0]["name"], "Bad \xEF\xBF\xBD") << path;
  }
}

TEST_F(LanApiTest, ModifiersChargesAndReceiptSettings) {
  // An item that does not exist has no modifiers, which is an empty list with status 200. An id
  // that is not a number is a malformed address and is answered 400.
  EXPECT_EQ(get_json("/api/kiosk/item/7/modifiers").dump(), R"({"modifiers":[]})");
  auto bad = client_->Get("/api/kiosk/item/abc/modifiers");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
  EXPECT_EQ(bad->body.rfind("Invalid URL: ", 0), 0u);
  EXPECT_EQ(get_json("/api/kiosk/charges").dump(), R"({"charges":[],"discounts":[]})");
  // Nothing was inserted for this: a new database already holds a receipt design row with
  // defaults, which is deleted further down.
  auto settings = get_json("/api/receipt-settings")["settings"];
  EXPECT_EQ(settings["business_name"], "Korvane POS");
  EXPECT_EQ(settings.size(), 22u);
  // A shop without a receipt design row has none: that is an answer, not a failure.
  db([](db::Connection& c) { c.execute("DELETE FROM receipt_settings"); });
  EXPECT_EQ(get_json("/api/receipt-settings").dump(), R"({"settings":null})");
}

TEST_F(LanApiTest, SessionsAndSettingsRoutes) {
  auto a = get_json("/api/kiosk/session/next")["session_id"].get<std::string>();
  auto b = get_json("/api/kiosk/session/next")["session_id"].get<std::string>();
  EXPECT_NE(a, b);  // session ids are never handed out twice
  // The counter follows the first eight characters, and the first id of a new database carries
  // 0001.
  EXPECT_EQ(a.substr(8, 6), "-0001-");
  auto display = get_json("/api/kiosk/settings/display")["config"];
  EXPECT_EQ(display["accent_color"], "#dc2626");
  EXPECT_EQ(get_json("/api/kiosk/settings/screensaver").dump(),
            R"({"config":{"assets":[],"enabled":false,"idle_seconds":30,"rotation_seconds":8}})");
  EXPECT_EQ(get_json("/api/kiosk/session/S-1/receipt").dump(), R"({"receipt":null})");
  // %20 decodes to a session id of one blank, which is answered like any session without a
  // receipt.
  EXPECT_EQ(get_json("/api/kiosk/session/%20/receipt").dump(), R"({"receipt":null})");
  // No such receipt exists, yet the acknowledgement succeeds, so a client can repeat it without
  // harm.
  EXPECT_EQ(get_json("/api/kiosk/session/S-1/receipt/ack?reference=TXN-1").dump(), R"({"ok":true})");
  // The route keeps the rule of read_query: a requested key given twice is refused, not settled by
  // taking the first or last value.
  auto twice = client_->Get("/api/kiosk/session/S-1/receipt/ack?reference=a&reference=b");
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->status, 400);
  EXPECT_EQ(twice->body.rfind("Failed to deserialize query string", 0), 0u);
}

TEST_F(LanApiTest, SessionReceiptIsServedAndAcknowledged) {
  db([](db::Connection& c) {
    c.execute("INSERT INTO kiosk_session_receipts (session_id, transaction_id, reference, receipt_json, created_at) "
              "VALUES ('S-9', 4, 'TXN-4', '{\"a\":1}', '2026-01-01 00:00:00')");
  });
  auto receipt = get_json("/api/kiosk/session/S-9/receipt")["receipt"];
  // receipt_json stays a string inside the answer, with its quotes escaped; the client has to
  // parse it a second time.
  EXPECT_EQ(receipt.dump(),
            R"({"created_at":"2026-01-01 00:00:00","delivered_at":null,"id":1,"receipt_json":"{\"a\":1}",)"
            R"("reference":"TXN-4","session_id":"S-9","transaction_id":4})");
  // The acknowledgement names both session and reference. After it the receipt is no longer
  // offered, so the client does not get it twice.
  get_json("/api/kiosk/session/S-9/receipt/ack?reference=TXN-4");
  EXPECT_EQ(get_json("/api/kiosk/session/S-9/receipt").dump(), R"({"receipt":null})");
}

TEST_F(LanApiTest, PinChecksAreLoggedAndThrottled) {
  // The row names no PIN, and the default PIN is accepted with it.
  db([](db::Connection& c) { c.execute("INSERT INTO store_settings (id, store_name) VALUES (1, 'S')"); });
  const std::string right = "/api/kiosk/security/verify?pin=" + std::string(KORVANE_DEFAULT_PIN);
  EXPECT_EQ(get_json(right).dump(), R"({"success":true})");
  // These five follow a match, which left nothing against the address, so all five are checked and
  // fill the limit.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(get_json("/api/kiosk/security/verify?pin=0000&source=tablet").dump(), R"({"success":false})");
  // Locked out: even the right PIN is refused without being checked, and the answer says so, with the wait
  // until the first failure leaves the five minutes.
  const json refused = get_json(right);
  EXPECT_EQ(refused["success"], false);
  EXPECT_EQ(refused["throttled"], true);
  // The first failure was made moments ago, so nearly the full 300 seconds remain; the lower bound
  // leaves ten seconds for a slow machine.
  EXPECT_GE(refused["retry_after_seconds"].get<int>(), 290);
  EXPECT_LE(refused["retry_after_seconds"].get<int>(), 300);
  db([](db::Connection& c) {
    // The first row is the match without a named source, the second the first wrong guess with
    // source "tablet".
    EXPECT_EQ(query_rows(c, "SELECT action_type, success, source FROM kiosk_security_logs ORDER BY id LIMIT 2"),
              json::parse(R"([["pin_verify",1,"kiosk-browser"],["pin_verify",0,"tablet"]])"));
    // One match and five failures make six. The refused attempt was not checked and so adds no
    // pin_verify row.
    EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM kiosk_security_logs WHERE action_type = 'pin_verify'"), 6);
  });
  // The address is still locked out here, but the malformed query is what gets answered, with 400.
  auto twice = client_->Get("/api/kiosk/security/verify?pin=1&pin=2");
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->status, 400);
}

// A stored PIN that cannot be read is answered 503 and logged as a failure of the server: it is no
// wrong PIN, so it is neither written to the security log nor counted by the throttle.
TEST_F(LanApiTest, AnUnreadablePinIsAnswered503AndNotCountedAsAGuess) {
  db([](db::Connection& c) { c.execute("INSERT INTO store_settings (id, store_name) VALUES (1, 'S')"); });
  // Renaming the table makes the read fail but keeps the row, so the PIN can be found again after
  // it is renamed back.
  db([](db::Connection& c) { c.execute("ALTER TABLE store_settings RENAME TO store_settings_away"); });
  const std::string right = "/api/kiosk/security/verify?pin=" + std::string(KORVANE_DEFAULT_PIN);
  ::testing::internal::CaptureStderr();
  // Six attempts are one more than the five failures that would block the address; if they
  // counted, the last would be throttled instead of answered 503.
  for (int i = 0; i < 6; ++i) {
    auto r = client_->Get(right.c_str());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 503);
    EXPECT_EQ(r->body, "The store's database cannot be read right now.");
  }
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("LAN 503 GET /api/kiosk/security/verify: no such table: store_settings"), std::string::npos) << log;
  // The PIN came in the query string, so the log line may carry the path only.
  EXPECT_EQ(log.find(KORVANE_DEFAULT_PIN), std::string::npos) << "the PIN is not logged";
  db([](db::Connection& c) {
    EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM kiosk_security_logs"), 0);
    c.execute("ALTER TABLE store_settings_away RENAME TO store_settings");
  });
  // With the table back the right PIN is accepted at once, which shows that the six failed reads
  // left nothing in the throttle.
  EXPECT_EQ(get_json(right).dump(), R"({"success":true})");
}

TEST_F(LanApiTest, ParallelGuessesFromOneAddressAreCheckedFiveTimes) {
  db([](db::Connection& c) { c.execute("INSERT INTO store_settings (id, store_name) VALUES (1, 'S')"); });
  std::atomic<int> answered{0};
  std::vector<std::thread> guessers;
  for (int t = 0; t < 8; ++t) {
    guessers.emplace_back([&, t] {
      for (int i = 0; i < 4; ++i) {
        // The thread number sets the tens and the attempt the units, so the PINs from 1000 to 1073
        // do not repeat.
        const std::string pin = std::to_string(1000 + t * 10 + i);
        const std::string body = get_from("127.0.0.1", server_->port(), "/api/kiosk/security/verify?pin=" + pin);
        // Keys are sorted in the answers: a checked guess begins with "success", a throttled one
        // with "retry_after_seconds". A failed exchange gives "" and is not counted, so the total
        // of 32 below proves that 8 times 4 requests were answered.
        if (body.starts_with(R"({"success":false)") || body.starts_with(R"({"retry_after_seconds")")) ++answered;
      }
    });
  }
  for (auto& g : guessers) g.join();
  EXPECT_EQ(answered.load(), 32);
  db([](db::Connection& c) {
    // Five of the 32 reach the PIN check, however the threads interleave, because a place is taken
    // on admission and not when the outcome is known.
    EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM kiosk_security_logs WHERE action_type = 'pin_verify'"), 5);
  });
}

TEST_F(LanApiTest, GuessesFromManyAddressesAreSlowedTogether) {
  db([](db::Connection& c) { c.execute("INSERT INTO store_settings (id, store_name) VALUES (1, 'S')"); });
  std::atomic<int> answered{0};
  std::vector<std::thread> guessers;
  // 60 addresses of 127.0.0.0/8, five guesses each: each address alone stays within its own limit.
  for (int t = 0; t < 6; ++t) {
    guessers.emplace_back([&, t] {
      for (int a = t * 10; a < t * 10 + 10; ++a) {
        for (int i = 0; i < 5; ++i) {
          const std::string source = "127.0.0." + std::to_string(a + 2);
          const std::string body =
              get_from(source, server_->port(), "/api/kiosk/security/verify?pin=0" + std::to_string(a * 10 + i));
          if (body.starts_with(R"({"success":false)") || body.starts_with(R"({"retry_after_seconds")")) ++answered;
        }
      }
    });
  }
  for (auto& g : guessers) g.join();
  // Six threads with ten addresses and five guesses each make 300, and each must have been
  // answered, checked or not.
  EXPECT_EQ(answered.load(), 300);
  const std::int64_t checked =
      db([](db::Connection& c) { return query_int(c, "SELECT COUNT(*) FROM kiosk_security_logs WHERE action_type = 'pin_verify'"); });
  // 20 free failures over all addresses, then one check after 1, 2, 4, 8 ... seconds: however slow
  // this machine, far fewer than the 300 guesses sent.
  const lan::PinThrottle::Limits limits;
  EXPECT_GE(checked, limits.free_failures);
  // Beyond the 20 free failures one check passes at once and others after 1, 3, 7, 15 and 31
  // seconds in total, which makes six. A seventh would need 63 seconds, far longer than the
  // guesses should take.
  EXPECT_LE(checked, limits.free_failures + 6);
}

// Fills the body to just under the size limit. The loop stops at most 2 bytes past the limit less
// 16, and the closing brackets add 2, so the order is refused for its number of lines and not with
// 413.
std::string many_empty_lines() {
  std::string body = R"({"session_id":"S","lines":[{})";
  while (body.size() < lan::kOrderBodyLimit - 16) body += ",{}";
  return body + "]}";
}

TEST_F(LanApiTest, OrderRoute) {
  db([](db::Connection& c) {
    c.execute("INSERT INTO inventory_items (name, category, price, stock_qty, unit, created_at, updated_at) "
              "VALUES ('Adobo', 'Meals', 120, 10, 'plate', 'a', 'b')");
  });
  // Returns the whole result, since the callers compare different parts of it; the content type is
  // a parameter because it is itself one of the grounds for refusal.
  auto post = [&](const std::string& body, const char* type = "application/json") {
    auto r = client_->Post("/api/kiosk/orders", body, type);
    EXPECT_TRUE(r);
    return r;
  };
  // A null modifiers_json and an unknown key are both accepted, so this order also shows what the
  // reader tolerates.
  const std::string good = R"({"session_id":"S-1","lines":[{"item_id":1,"quantity":2,"modifiers_json":null}],"extra":1})";
  // The statuses part the causes: 415 for the content type, 413 for size, 400 for text that is not
  // JSON or is nested too deep, and 422 for JSON that is not an acceptable order. Only the start
  // of each message is compared, as details may follow it.
  struct Refusal {
    std::string body;
    const char* type;
    int status;
    std::string begins;
  } refusals[] = {
      {good, "text/plain", 415, "Expected request with `Content-Type: application/json`"},
      {"{\"session_id\":\"S\",", "application/json", 400, "Failed to parse the request body as JSON"},
      {good + " {}", "application/json", 400, "Failed to parse the request body as JSON"},
      {R"({"session_id":"S"})", "application/json", 422, "Failed to deserialize the JSON body into the target type"},
      {R"({"session_id":"S","lines":null})", "application/json", 422, "Failed to deserialize the JSON body"},
      {R"({"session_id":"S","lines":[{"item_id":1.5,"quantity":1}]})", "application/json", 422, "Failed to deserialize"},
      {R"({"session_id":"S","session_id":"T","lines":[]})", "application/json", 422, "Failed to deserialize"},
      {std::string(lan::kOrderBodyLimit + 10, ' '), "application/json", 413, "Failed to buffer the request body"},
      // Within the body limit, but more than a kiosk order carries.
      {R"({"session_id":"S","notes":")" + std::string(lan::kOrderBodyLimit - 100, 'n') + R"(","lines":[]})",
       "application/json", 422, "Failed to deserialize the JSON body into the target type: `notes` is longer than"},
      {R"({"session_id":")" + std::string(65, 'S') + R"(","lines":[]})", "application/json", 422,
       "Failed to deserialize the JSON body into the target type: `session_id` is longer than 64 bytes"},
      {R"({"session_id":"S","lines":[{"item_id":1,"quantity":1e9}]})", "application/json", 422,
       "Failed to deserialize the JSON body into the target type: `quantity` is above 1000 in line 1"},
      // Nested deeper than any order: refused before a tree is built, also inside an ignored key.
      {std::string(1000000, '[') + std::string(1000000, ']'), "application/json", 400,
       "Failed to parse the request body as JSON: nesting deeper than 32 levels at byte 32"},
      {R"({"session_id":"S","lines":[],"extra":)" + std::string(40, '{') + "}", "application/json", 400,
       "Failed to parse the request body as JSON: nesting deeper than"},
      // Nearly 2 MiB of empty lines: refused for its length, and read in one linear pass.
      {many_empty_lines(), "application/json", 422,
       "Failed to deserialize the JSON body into the target type: `lines` holds more than 100 lines"},
  };
  for (const auto& r : refusals) {
    auto res = post(r.body, r.type);
    ASSERT_TRUE(res);
    // Some bodies are megabytes long, so a failure prints only their first 60 characters.
    EXPECT_EQ(res->status, r.status) << r.body.substr(0, 60);
    EXPECT_EQ(res->body.rfind(r.begins, 0), 0u) << res->body;
  }
  // None of the refused bodies may have left a row behind.
  EXPECT_EQ(query_count_orders(), 0);

  // A charset parameter after the media type is accepted.
  auto ok = post(good, "application/json; charset=utf-8");
  ASSERT_EQ(ok->status, 200);
  auto order = json::parse(ok->body)["order"];
  EXPECT_EQ(order["status"], "queued");
  // Two plates at 120 each; the price comes from the item's row, as the request does not carry
  // one.
  EXPECT_EQ(order["subtotal"], 240.0);
  EXPECT_TRUE(order["order_json"].is_string());
  EXPECT_EQ(order.begin().key(), "accepted_at");  // sorted keys

  // A session id of blanks passes the reading of the body but is refused as an order, with the
  // reason in a JSON error field.
  EXPECT_EQ(post(R"({"session_id":"   ","lines":[]})")->body, R"({"error":"Kiosk session is required."})");
  db([](db::Connection& c) { c.execute("INSERT INTO store_settings (id, store_name, kiosk_enabled) VALUES (1, 'S', 0)"); });
  EXPECT_EQ(post(good)->body, R"({"error":"Kiosk mode is disabled."})");
  // Still the one order from above: neither the blank session nor the disabled kiosk stored
  // another.
  EXPECT_EQ(query_count_orders(), 1);
}

TEST_F(LanApiTest, ABrokenDatabaseIsAnswered503AndLogged) {
  get_json("/api/kiosk/catalog");  // a kept answer must not hide the failure either
  // Every table renamed away: each read fails as on a damaged file.
  db([](db::Connection& c) {
    // SQLite does not allow its internal tables to be renamed, so they are left out. The names are
    // collected before the first rename, so the list does not change while it is worked through.
    auto names = query_rows(c, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
    for (const auto& row : names) {
      const std::string name = row[0].get<std::string>();
      c.execute("ALTER TABLE \"" + name + "\" RENAME TO \"" + name + "_gone\"");
    }
  });
  const char* paths[] = {"/api/store-info",
                         "/api/kiosk/catalog",
                         "/api/kiosk/availability",
                         "/api/kiosk/item/1/modifiers",
                         "/api/kiosk/charges",
                         "/api/receipt-settings",
                         "/api/kiosk/session/next",
                         "/api/kiosk/settings/display",
                         "/api/kiosk/settings/screensaver",
                         "/api/kiosk/session/S-1/receipt",
                         "/api/kiosk/session/S-1/receipt/ack?reference=TXN-1"};
  ::testing::internal::CaptureStderr();
  for (const char* path : paths) {
    auto r = client_->Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 503) << path << ": " << r->body;
    EXPECT_EQ(r->body, "The store's database cannot be read right now.") << path;
  }
  const std::string log = ::testing::internal::GetCapturedStderr();
  for (const char* path : paths) {
    // Cuts the path at the question mark, or keeps it whole without one, since the log names the
    // route without its query: ".../receipt/ack?reference=TXN-1" becomes ".../receipt/ack".
    const std::string bare(path, std::string_view(path).find('?') == std::string_view::npos
                                     ? std::string_view(path).size()
                                     : std::string_view(path).find('?'));
    EXPECT_NE(log.find("LAN 503 GET " + bare + ": no such table"), std::string::npos) << log;
  }
  EXPECT_EQ(log.find("TXN-1"), std::string::npos) << "the query string is not logged";

  // The bridge reports the same reads as failures, not as defaults or a made-up id.
  const std::pair<const char*, json> commands[] = {{"get_kiosk_settings", json::object()},
                                                   {"get_kiosk_display_settings", json::object()},
                                                   {"get_kiosk_screensaver_settings", json::object()},
                                                   {"get_next_kiosk_session_id", json::object()},
                                                   {"get_kiosk_session_receipt", {{"sessionId", "S-1"}}}};
  // The text must begin with the database's own message, so the caller of a command learns the
  // cause.
  for (const auto& [name, args] : commands) EXPECT_EQ(err(name, args).rfind("no such table: ", 0), 0u) << name;
}

// An order that the database fails to store is answered as a failure (and logged), never as a refusal
// or a success; a kiosk switch that cannot be read is off.
TEST_F(LanApiTest, OrdersFailClosedAndFailuresAreLogged) {
  db([](db::Connection& c) {
    c.execute("INSERT INTO store_settings (id, store_name, kiosk_enabled) VALUES (1, 'S', 1)");
    c.execute("INSERT INTO inventory_items (name, category, price, stock_qty, unit, created_at, updated_at) "
              "VALUES ('Adobo', 'Meals', 120, 10, 'plate', 'a', 'b')");
  });
  const std::string good = R"({"session_id":"S-1","lines":[{"item_id":1,"quantity":1}]})";
  // The body is the same each time, so differences between the answers come from the state of the
  // database alone.
  auto post = [&] { return client_->Post("/api/kiosk/orders", good, "application/json"); };
  ::testing::internal::CaptureStderr();
  // The orders' table cannot be written.
  db([](db::Connection& c) { c.execute("ALTER TABLE kiosk_orders RENAME TO kiosk_orders_gone"); });
  auto failed = post();
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->status, 503);
  EXPECT_EQ(failed->get_header_value("Retry-After"), "");  // not a matter of load: the page does not retry it
  EXPECT_EQ(failed->body, R"({"error":"The counter cannot take the order right now. Please try again."})");
  db([](db::Connection& c) { c.execute("ALTER TABLE kiosk_orders_gone RENAME TO kiosk_orders"); });
  // Counted after the table has its name back, as the count itself would fail without it.
  EXPECT_EQ(query_count_orders(), 0);
  // The switch cannot be read: off, for orders and for the menu.
  db([](db::Connection& c) { c.execute("ALTER TABLE store_settings RENAME TO store_settings_gone"); });
  auto off = post();
  ASSERT_TRUE(off);
  // The customer sees the same words as for a kiosk that is switched off; only the log line
  // checked below tells the two apart.
  EXPECT_EQ(off->body, R"({"error":"Kiosk mode is disabled."})");
  EXPECT_EQ(query_count_orders(), 0);
  auto menu = client_->Get("/api/kiosk/catalog");
  ASSERT_TRUE(menu);
  // A missing row counts as on, but a table that cannot be read is a failure: the menu reports it
  // instead of serving an empty list that would look like a kiosk switched off.
  EXPECT_EQ(menu->status, 503);
  const std::string log = ::testing::internal::GetCapturedStderr();
  // The failed order is logged as 503, the one turned away for the unreadable switch as 200,
  // because that refusal is an ordinary answer.
  EXPECT_NE(log.find("LAN 503 POST /api/kiosk/orders: no such table: kiosk_orders"), std::string::npos) << log;
  EXPECT_NE(log.find("LAN 200 POST /api/kiosk/orders: the kiosk switch cannot be read"), std::string::npos) << log;
  // Back in place, the same order is taken.
  db([](db::Connection& c) { c.execute("ALTER TABLE store_settings_gone RENAME TO store_settings"); });
  auto placed = post();
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->status, 200) << placed->body;
  EXPECT_EQ(query_count_orders(), 1);
}

// A stored picture that carries a script is served so that nothing in it runs; a client that holds it is
// answered from its hash alone, and the bytes are decoded once and kept.
TEST_F(LanApiTest, PicturesRunNothingAndAreReadOnce) {
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg'><script>alert(1)</script></svg>";
  const std::string address = db([&](db::Connection& c) {
    return *store_picture_text(c, "data:image/svg+xml," + svg);
  });
  // The address is a fixed prefix followed by the hash. The ETag is that hash in double quotes, so
  // it can be worked out from the address without the picture.
  const std::string etag = "\"" + std::string(address.substr(pictures::kAddressPrefix.size())) + "\"";
  // The headers are checked on each kind of answer below, 304 and 404 included, so that no path
  // through the route leaves them out.
  auto check_policy = [](const httplib::Result& r, const std::string& what) {
    // "sandbox" without further words forbids scripts when the picture is opened as a page of its
    // own, and "nosniff" keeps the browser from treating the bytes as another type.
    EXPECT_EQ(r->get_header_value("Content-Security-Policy"), "sandbox; default-src 'none'") << what;
    EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff") << what;
  };
  auto first = client_->Get(address.c_str());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(first->body, svg);
  EXPECT_EQ(first->get_header_value("Content-Type"), "image/svg+xml");
  EXPECT_EQ(first->get_header_value("ETag"), etag);
  check_policy(first, "200");
  // Gone from the table (as if another copy of the program cleaned it up): still the same bytes, kept.
  db([](db::Connection& c) { c.execute("DELETE FROM pictures"); });
  auto kept = client_->Get(address.c_str());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->status, 200);
  // The row is gone, so these bytes can only come from what was kept after the first request.
  EXPECT_EQ(kept->body, svg);
  check_policy(kept, "kept");
  // A hash the client names is answered 304 without reading: even one never stored here.
  const std::string other = "/pictures/" + std::string(64, 'b');
  // The first pair is the picture stored above, the second a well-formed hash that was never
  // stored. An address names its content by hash, so a matching tag is enough to know that the
  // client's copy is current.
  for (const auto& [path, tag] : {std::pair{address, etag}, std::pair{other, "\"" + std::string(64, 'b') + "\""}}) {
    auto unchanged = client_->Get(path.c_str(), {{"If-None-Match", tag}});
    ASSERT_TRUE(unchanged);
    EXPECT_EQ(unchanged->status, 304) << path;
    EXPECT_EQ(unchanged->get_header_value("ETag"), tag) << path;
    check_policy(unchanged, "304");
  }
  // "*" names no hash and stands for any existing picture, so the server has to look for one, and
  // finds none.
  auto missing = client_->Get(other.c_str(), {{"If-None-Match", "*"}});
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  check_policy(missing, "404");
}

namespace {
// A shared state whose every part fails to be reached.
class FailingState : public lan::SharedState {
 public:
  // The empty connection only satisfies the base class; the test needs no database behind it.
  FailingState() : lan::SharedState(db::Connection()) {}

 protected:
  // Stands in for any error that comes up while a route is using the state.
  void reach() override { throw std::runtime_error("the state is unavailable"); }
};
}  // namespace

// A route that fails outright is answered 500 and leaves its line where the server's other failures do.
TEST(LanApiServer, ARouteThatFailsIsAnswered500AndLogged) {
  // The server is neither bound nor served: handle() is called directly, so no port or thread is
  // involved.
  lan::LanApiServer server(std::make_shared<FailingState>(), 0);
  lan::Request req;
  req.method = "GET";
  req.path = "/api/ping";
  // The target holds the query string and the path does not. The expected log line has the path
  // alone, so the PIN must not show up in it.
  req.target = "/api/ping?pin=1234";
  ::testing::internal::CaptureStderr();
  // handle() has to catch the exception itself and turn it into a response; one that escaped would
  // end this test.
  const lan::Response res = server.handle(req);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "LAN 500 GET /api/ping: the state is unavailable\n");
  EXPECT_EQ(res.status, 500);
  // The reason goes to the log only, and the client gets an empty body.
  EXPECT_EQ(res.body(), "");
}
