// Kiosk orders: queue numbers, session ids, the status machine, the queue listing, the checkout's
// hand-off, and session receipts.
#include <ctime>
#include <regex>

#include "backend/repositories/kiosk_orders.hpp"
#include "backend/repositories/kiosk_sessions.hpp"
#include "support/test_support.hpp"

using namespace korvane;
using namespace korvane::testing;

namespace {

// Each test seeds kiosk_orders or kiosk_session_receipts with direct SQL, so it can pick statuses
// and times freely. It then runs a command by name through `ok`, `err` or `call`, or a repository
// function on the connection inside `db`, and compares exact values, JSON texts or error texts.
// The default created_at of `add_order` doubles as a known old stamp: the status tests compare
// updated_at with it to tell a touched row from an untouched one.
class KioskOrdersTest : public AppFixture {
 protected:
  // Inserts an order row directly and answers its id.
  std::int64_t add_order(const std::string& queue_number, const std::string& status = "queued",
                         const std::string& created_at = "2026-12-17 01:00:00") {
    return db([&](db::Connection& c) {
      // ?3 is bound once and used twice, so a new row has updated_at equal to created_at.
      c.prepare("INSERT INTO kiosk_orders (queue_number, session_id, status, created_at, updated_at) "
                "VALUES (?1, 's', ?2, ?3, ?3)")
          .bind_all(queue_number, status, created_at)
          .run();
      // Read inside the same callback as the insert, since the row id belongs to this connection
      // and a later insert would replace it.
      return c.last_insert_rowid();
    });
  }
  // Inserts `n` orders with created_at one second apart, the oldest first; the first `queued` of them queued.
  void add_orders(int n, int queued) {
    // The recursive query counts i from 1 to n, and i gives the queue number, the status and the
    // time. With n = 600 and queued = 100, row 100 is '20260101-0100', queued, at 00:01:40, and
    // row 600 is '20260101-0600', served, at 00:10:00. The first row comes before the `i < ?1`
    // test, so n = 0 would still insert one order.
    db([&](db::Connection& c) {
      c.prepare(
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
           "INSERT INTO kiosk_orders (queue_number, session_id, status, created_at, updated_at) "
           "SELECT '20260101-' || printf('%04d', i), 's', CASE WHEN i <= ?2 THEN 'queued' ELSE 'served' END, "
           "datetime('2026-01-01 00:00:00', '+' || i || ' seconds'), '2026-01-01 00:00:00' FROM n")
          .bind_all(static_cast<std::int64_t>(n), static_cast<std::int64_t>(queued))
          .run();
    });
  }
  // The moment is UTC text such as "2026-12-17 04:00:00", or "now". The number is only computed,
  // not stored, so repeated calls see the same orders.
  std::string next_at(const std::string& moment) {
    return db([&](db::Connection& c) { return next_kiosk_queue_number(c, moment); });
  }
  // Answers one order as a JSON array of the chosen columns. `columns` is pasted into the SELECT,
  // so it may hold expressions: `served_at = updated_at` comes back as 1 or 0. The id must exist,
  // because row 0 of the result is taken.
  json order_row(std::int64_t id, const char* columns) {
    return db([&](db::Connection& c) {
      return query_rows(c, std::string("SELECT ") + columns + " FROM kiosk_orders WHERE id = " + std::to_string(id));
    })[0];
  }
};

// Gives YYYYMMDD in the time zone of the process, the date the code under test is expected to use
// for "now". The eight digits and the terminator fit the 16-byte buffer.
std::string local_date_today() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
  return buf;
}

// 12:00 on 17 December 2026 in Manila.
const std::string kNoonDec17 = "2026-12-17 04:00:00";

}  // namespace

// The next number is one above the day's highest plain-digit suffix, padded to at least four
// digits, and orders of other dates are ignored. The suffixes must be compared as numbers: as text
// "9999" sorts after "10000", so the case that stores both would answer 10000 again instead of
// 10001.
TEST_F(KioskOrdersTest, QueueNumbersCountTheDayNumerically) {
  struct Case {
    std::vector<std::string> stored;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{}, "20261217-0001"},
      {{"20261216-0005", "20261218-0007"}, "20261217-0001"},
      {{"20261217-0009"}, "20261217-0010"},
      {{"20261217-0999", "20261217-0100"}, "20261217-1000"},
      {{"20261217-9999"}, "20261217-10000"},
      {{"20261217-9999", "20261217-10000"}, "20261217-10001"},
      {{"20261217-10000", "20261217-9998", "20261217-99999"}, "20261217-100000"},
      // Numbers that are not plain digits do not count (and cannot reset the day to 0001).
      {{"20261217-0004", "20261217-00x9", "20261217-abc", "20261217-+7"}, "20261217-0005"},
      {{"20261217-abc"}, "20261217-0001"},
  };
  for (const auto& c : cases) {
    // The cases share one database, so rows left from the case before would raise the next count.
    db([](db::Connection& conn) { conn.execute("DELETE FROM kiosk_orders"); });
    for (const auto& q : c.stored) add_order(q);
    // The last stored number labels a failure; the empty case needs its own label because `back()`
    // on an empty vector is undefined.
    EXPECT_EQ(next_at(kNoonDec17), c.expected) << (c.stored.empty() ? "" : c.stored.back());
  }
}

TEST_F(KioskOrdersTest, QueueNumbersFollowTheManilaDate) {
  // Without a moment, the process's local date of today.
  EXPECT_EQ(next_at("now"), local_date_today() + "-0001");
  // Added after the "now" check, which relies on an empty table to expect 0001 on whatever day the
  // test runs.
  add_order("20261217-0003");
  // 23:59:59 and then 00:00:00 in Manila (UTC+8).
  EXPECT_EQ(next_at("2026-12-17 15:59:59"), "20261217-0004");
  // 16:00 UTC plus 8 hours is midnight, so the date is already the 18th, which has no orders and
  // starts at 0001.
  EXPECT_EQ(next_at("2026-12-17 16:00:00"), "20261218-0001");
  // The same boundary one day earlier: this is the first second of the 17th in Manila, so the
  // stored 0003 counts and gives 0004. One second before it, the day is still the 16th and its
  // count starts afresh.
  EXPECT_EQ(next_at("2026-12-16 16:00:00"), "20261217-0004");
  EXPECT_EQ(next_at("2026-12-16 15:59:59"), "20261216-0001");
}

// An id is the next queue number followed by 16 lowercase hex digits. Asking for an id stores no
// order, so the queue number part stays at 0001 through the first loops and only the hex tail can
// tell the ids apart.
TEST_F(KioskOrdersTest, SessionIdsAreUniqueAndUnguessable) {
  const std::regex form("(\\d{8})-(\\d{4})-([0-9a-f]{16})");
  const std::string prefix = local_date_today() + "-0001";
  std::set<std::string> seen;
  for (int i = 0; i < 5; ++i) {
    auto id = ok("get_next_kiosk_session_id").get<std::string>();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(id, m, form)) << id;
    // The prefix is 13 characters long: 8 for the date, 1 for the dash and 4 for the count.
    EXPECT_EQ(id.substr(0, 13), prefix);
    seen.insert(id);
  }
  db([&](db::Connection& c) {
    for (int i = 0; i < 20000; ++i) seen.insert(new_kiosk_session_id(c));
  });
  // 5 ids from the command plus 20000 from the repository function. The set drops repeats, so a
  // single collision would make the size smaller.
  EXPECT_EQ(seen.size(), 20005u);
  // The prefix still follows the day's queue numbers.
  add_order(prefix);
  EXPECT_EQ(ok("get_next_kiosk_session_id").get<std::string>().substr(0, 13), local_date_today() + "-0002");
}

TEST_F(KioskOrdersTest, OrderIsAnsweredWithEveryKeyInBothForms) {
  EXPECT_TRUE(ok("get_kiosk_order", {{"orderId", 42}}).is_null());
  db([](db::Connection& c) {
    c.execute(
        "INSERT INTO kiosk_orders (id, queue_number, session_id, status, source, order_json, subtotal, item_count, "
        "created_at, updated_at) VALUES (7, '20261217-0001', 'S-1', 'queued', 'secure-kiosk', "
        "'{\"notes\":null,\"lines\":[]}', 5, 2, '2026-12-17 01:00:00', '2026-12-17 01:00:01')");
  });
  const std::string expected =
      R"({"id":7,"queue_number":"20261217-0001","session_id":"S-1","status":"queued","source":"secure-kiosk",)"
      R"("notes":null,"order_json":"{\"notes\":null,\"lines\":[]}","subtotal":5.0,"item_count":2,)"
      R"("transaction_id":null,"accepted_at":null,"preparing_at":null,"ready_at":null,"served_at":null,)"
      R"("cancelled_at":null,"created_at":"2026-12-17 01:00:00","updated_at":"2026-12-17 01:00:01"})";
  // The dumped text is compared, not the JSON value, because equality of values would miss two
  // things checked here: the order of the keys, and the subtotal, stored as 5 but answered as 5.0.
  // Columns left out of the insert must still appear as null keys.
  EXPECT_EQ(ok("get_kiosk_order", {{"orderId", 7}}).dump(), expected);
  auto order = db([](db::Connection& c) { return *fetch_kiosk_order(c, 7); });
  // The value form holds the same data with its keys sorted by name, so a change of field order
  // shows in the text above but not here.
  EXPECT_EQ(kiosk_order_to_value(order).dump(),
            R"({"accepted_at":null,"cancelled_at":null,"created_at":"2026-12-17 01:00:00","id":7,"item_count":2,)"
            R"("notes":null,"order_json":"{\"notes\":null,\"lines\":[]}","preparing_at":null,)"
            R"("queue_number":"20261217-0001","ready_at":null,"served_at":null,"session_id":"S-1",)"
            R"("source":"secure-kiosk","status":"queued","subtotal":5.0,"transaction_id":null,)"
            R"("updated_at":"2026-12-17 01:00:01"})");
  // A column that cannot be read as its type is an error, not "no order".
  db([](db::Connection& c) { c.execute("UPDATE kiosk_orders SET item_count = 1.5 WHERE id = 7"); });
  // SQLite keeps 1.5 as a real even in an integer column, as it has no exact integer form. Index 8
  // counts from 0 in the answer's key order, where id is 0 and item_count is 8, so moving a
  // selected column changes this text.
  EXPECT_EQ(err("get_kiosk_order", {{"orderId", 7}}), "Invalid column type Real at index: 8, name: item_count");
}

// Tries 7 starting statuses against 6 targets, 42 pairs, of which 15 are allowed. The later checks
// cover what happens before a move is judged: cleaning the status word, refusing unknown words and
// finding the order.
TEST_F(KioskOrdersTest, StatusMachineAllowsExactlyItsMoves) {
  // "lost" must stay last: the inner loop stops at 6, so it is used as a starting status but not
  // as a target, where it would be refused as an invalid word instead.
  const std::vector<std::string> statuses = {"queued", "accepted", "preparing", "ready", "served", "cancelled", "lost"};
  // allowed[from][to]; "same" moves are allowed too.
  const std::map<std::string, std::set<std::string>> allowed = {
      {"queued", {"queued", "accepted", "cancelled"}},
      {"accepted", {"accepted", "preparing", "ready", "cancelled"}},
      {"preparing", {"preparing", "ready", "cancelled"}},
      {"ready", {"ready", "served", "cancelled"}},
      {"served", {"served"}},
      {"cancelled", {"cancelled"}},
      {"lost", {}},
  };
  int n = 0;
  for (const auto& from : statuses) {
    for (size_t t = 0; t < 6; ++t) {
      const std::string& to = statuses[t];
      // A fresh order for each pair keeps a successful move from changing the starting status of
      // the next pair.
      const auto id = add_order("20260101-" + std::to_string(1000 + n++), from);
      auto r = call("update_kiosk_order_status", {{"orderId", id}, {"status", to}});
      // `at` throws for a missing key, so a status added to the list needs an entry here too, even
      // an empty one like that of "lost".
      if (allowed.at(from).count(to)) {
        ASSERT_TRUE(r.ok) << from << " -> " << to << ": " << r.error;
        EXPECT_EQ(r.value["status"], to);
      } else {
        EXPECT_FALSE(r.ok) << from << " -> " << to;
        EXPECT_EQ(r.error, "Cannot move kiosk order from '" + from + "' to '" + to + "'.");
        // A refused move changes nothing, not even updated_at.
        EXPECT_EQ(order_row(id, "status, updated_at"), json::array({from, "2026-12-17 01:00:00"}));
      }
    }
  }
  const auto id = add_order("20260101-0001");
  struct Refusal {
    json order_id;
    std::string status;
    std::string text;
  };
  // The order of the rows' checks matters: "done" on the unknown id 999999 is refused for its
  // status, so the word is checked before the order is looked up. " PREPARING " is trimmed and
  // lowercased first, which is why the refusal names 'preparing'.
  for (const auto& r : std::vector<Refusal>{{id, "done", "Invalid kiosk order status."},
                                            {999999, "done", "Invalid kiosk order status."},
                                            {999999, "accepted", "Kiosk order not found."},
                                            {id, "", "Invalid kiosk order status."},
                                            {id, " PREPARING ", "Cannot move kiosk order from 'queued' to 'preparing'."}}) {
    EXPECT_EQ(err("update_kiosk_order_status", {{"orderId", r.order_id}, {"status", r.status}}), r.text) << r.status;
  }
  // This move also shows that the refusals left the order queued, since 'preparing' could not go
  // back to 'accepted'.
  EXPECT_EQ(ok("update_kiosk_order_status", {{"orderId", id}, {"status", " Accepted\t"}})["status"], "accepted");
}

TEST_F(KioskOrdersTest, StatusStampsKeepTheirFirstTime) {
  // Stamps hold whole seconds, so two quick calls may write equal times. Back-dating a stamp to
  // this value makes a kept time and a rewritten one differ for certain.
  const char* old = "2000-01-01 00:00:00";
  const auto id = add_order("20260101-0001");
  // Repeating the current status is a valid move that refreshes updated_at; 'queued' has no stamp
  // column of its own to fill.
  auto same = ok("update_kiosk_order_status", {{"orderId", id}, {"status", "queued"}});
  EXPECT_NE(same["updated_at"], "2026-12-17 01:00:00");
  EXPECT_TRUE(same["accepted_at"].is_null());

  auto accepted = ok("update_kiosk_order_status", {{"orderId", id}, {"status", "Accepted"}});
  EXPECT_EQ(accepted["accepted_at"], accepted["updated_at"]);
  EXPECT_TRUE(accepted["preparing_at"].is_null());
  // There is no WHERE because this is the only order so far. The same holds for the cancelled_at
  // update further down, so the second order must be added after both.
  db([&](db::Connection& c) { c.prepare("UPDATE kiosk_orders SET accepted_at = ?1, updated_at = ?1").bind_all(old).run(); });
  auto again = ok("update_kiosk_order_status", {{"orderId", id}, {"status", "accepted"}});
  EXPECT_EQ(again["accepted_at"], old);
  EXPECT_NE(again["updated_at"], old);

  // Accepted straight to ready fills preparing_at at the time it becomes ready.
  auto ready = ok("update_kiosk_order_status", {{"orderId", id}, {"status", "ready"}});
  EXPECT_EQ(ready["accepted_at"], old);
  EXPECT_EQ(ready["preparing_at"], ready["updated_at"]);
  EXPECT_EQ(ready["ready_at"], ready["updated_at"]);

  auto cancelled = ok("update_kiosk_order_status", {{"orderId", id}, {"status", "cancelled"}});
  EXPECT_EQ(cancelled["cancelled_at"], cancelled["updated_at"]);
  // Cancelling adds its own stamp and leaves the earlier ones as a record of how far the order
  // got.
  EXPECT_EQ(cancelled["ready_at"], ready["ready_at"]);
  EXPECT_TRUE(cancelled["served_at"].is_null());
  EXPECT_EQ(err("update_kiosk_order_status", {{"orderId", id}, {"status", "served"}}),
            "Cannot move kiosk order from 'cancelled' to 'served'.");
  db([&](db::Connection& c) { c.prepare("UPDATE kiosk_orders SET cancelled_at = ?1").bind_all(old).run(); });
  EXPECT_EQ(ok("update_kiosk_order_status", {{"orderId", id}, {"status", "cancelled"}})["cancelled_at"], old);

  // Inserted as served, with served_at filled by hand. Repeating the status through the command
  // must keep that time and must not invent a transaction id.
  const auto served_id = add_order("20260101-0002", "served");
  db([&](db::Connection& c) { c.prepare("UPDATE kiosk_orders SET served_at = ?1 WHERE id = ?2").bind_all(old, served_id).run(); });
  auto served = ok("update_kiosk_order_status", {{"orderId", served_id}, {"status", "served"}});
  EXPECT_EQ(served["served_at"], old);
  EXPECT_TRUE(served["transaction_id"].is_null());
}

// The 100 queued orders are older than the 500 served ones. If the limit were applied first, the
// newest 500 rows would be numbers 101 to 600, all served, and a filter for queued would find
// none.
TEST_F(KioskOrdersTest, ListingFiltersInSqlBeforeTheLimit) {
  add_orders(600, 100);
  struct Case {
    json args;
    size_t count;
    std::string first_queue;  // the newest answered
  };
  // The limit defaults to 120 and is held between 1 and 500. Unknown status words are dropped, and
  // a list with none left means no filter, so "bogus" answers the newest orders. A known word
  // without matches, such as "accepted", answers an empty list.
  const std::vector<Case> cases = {
      {json::object(), 120, "20260101-0600"},
      {{{"limit", nullptr}, {"statuses", nullptr}}, 120, "20260101-0600"},
      {{{"limit", 0}}, 1, "20260101-0600"},
      {{{"limit", -3}}, 1, "20260101-0600"},
      {{{"limit", 10000}}, 500, "20260101-0600"},
      {{{"statuses", json::array()}, {"limit", 5}}, 5, "20260101-0600"},
      {{{"statuses", {"bogus", ""}}, {"limit", 5}}, 5, "20260101-0600"},
      // The 100 queued orders are the oldest: the filter still finds them all.
      {{{"statuses", {" Queued "}}, {"limit", 500}}, 100, "20260101-0100"},
      {{{"statuses", {"queued"}}}, 100, "20260101-0100"},
      {{{"statuses", {"queued"}}, {"limit", 30}}, 30, "20260101-0100"},
      {{{"statuses", {"READY ", "ready", "served", "queued"}}, {"limit", 500}}, 500, "20260101-0600"},
      {{{"statuses", {"accepted"}}}, 0, ""},
  };
  for (const auto& c : cases) {
    auto list = ok("list_kiosk_orders", c.args);
    EXPECT_EQ(list.size(), c.count) << c.args.dump();
    if (!list.empty()) {
      EXPECT_EQ(list[0]["queue_number"], c.first_queue) << c.args.dump();
    }
  }
  // Newest first by created_at, then by id for orders of the same second; no repeats for repeated words.
  const auto a = add_order("20270101-0001", "ready", "2030-01-01 00:00:00");
  // Both rows share a second, so only the higher id puts this one first.
  const auto b = add_order("20270101-0002", "ready", "2030-01-01 00:00:00");
  auto list = ok("list_kiosk_orders", {{"statuses", {"READY", " ready"}}});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["id"], b);
  EXPECT_EQ(list[1]["id"], a);
  EXPECT_EQ(err("list_kiosk_orders", {{"statuses", "queued"}}),
            "invalid args `statuses` for command `list_kiosk_orders`: invalid type: string \"queued\", expected a sequence");
}

// The checkout may serve an order from each of the four active statuses directly, a jump the
// status command refuses for queued, accepted and preparing.
TEST_F(KioskOrdersTest, CheckoutHandOffServesOnlyActiveOrders) {
  for (const char* status : {"queued", "accepted", "preparing", "ready"}) {
    const auto id = add_order(std::string("20260101-") + status, status);
    db([&](db::Connection& c) { mark_kiosk_order_served(c, id, 55); });
    const auto row = order_row(id, "status, transaction_id, served_at = updated_at");
    EXPECT_EQ(row, json::array({"served", 55, 1})) << status;
  }
  for (const char* status : {"served", "cancelled"}) {
    const auto id = add_order(std::string("20260102-") + status, status);
    db([&](db::Connection& c) {
      try {
        mark_kiosk_order_served(c, id, 56);
        // Reached only when no error was thrown; without it a hand-off that wrongly succeeds would
        // pass this block unnoticed.
        ADD_FAILURE() << status;
      } catch (const CommandError& e) {
        EXPECT_STREQ(e.what(), "Kiosk order is no longer active.");
      }
    });
    EXPECT_EQ(order_row(id, "status, transaction_id"), json::array({status, nullptr}));
  }
}

TEST_F(KioskOrdersTest, SessionReceiptsAreOfferedNewestFirstUntilAcknowledged) {
  db([](db::Connection& c) {
    // The session id is trimmed on insert, so this receipt and the next belong to the same session
    // "S-1".
    insert_kiosk_session_receipt(c, " S-1 ", 1, "TXN-1", R"({"reference":"TXN-1"})");
    insert_kiosk_session_receipt(c, "S-1", 2, "TXN-2", R"({"reference":"TXN-2"})");
    insert_kiosk_session_receipt(c, "S-2", 3, "TXN-3", "{}");
    insert_kiosk_session_receipt(c, "   ", 4, "TXN-4", "{}");
    // Direct SQL skips the trimming and keeps the blanks in ' S-9 '. Lookups trim their argument,
    // so no lookup can reach this row.
    c.execute("INSERT INTO kiosk_session_receipts (session_id, transaction_id, reference, receipt_json) "
              "VALUES (' S-9 ', 9, 'TXN-9', '{}')");
  });
  // Five inserts leave four rows: the receipt with the blank session id is not stored, and no
  // error is raised.
  EXPECT_EQ(db([](db::Connection& c) { return query_int(c, "SELECT COUNT(*) FROM kiosk_session_receipts"); }), 4);
  auto current = ok("get_kiosk_session_receipt", {{"sessionId", "  S-1\t"}});
  // The creation time comes from the clock, so it is copied from the answer; the rest of the text
  // must match exactly, key order included.
  EXPECT_EQ(current.dump(), R"({"id":2,"session_id":"S-1","transaction_id":2,"reference":"TXN-2",)"
                            R"("receipt_json":"{\"reference\":\"TXN-2\"}","delivered_at":null,"created_at":")" +
                                current["created_at"].get<std::string>() + R"("})");
  for (const char* blank : {"", "   "}) {
    EXPECT_TRUE(ok("get_kiosk_session_receipt", {{"sessionId", blank}}).is_null());
    EXPECT_TRUE(ok("acknowledge_kiosk_session_receipt", {{"sessionId", blank}}).is_null());
  }
  EXPECT_TRUE(ok("get_kiosk_session_receipt", {{"sessionId", "S-9"}}).is_null());  // stored with blanks
  EXPECT_TRUE(ok("get_kiosk_session_receipt", {{"sessionId", "nobody"}}).is_null());
  EXPECT_TRUE(ok("acknowledge_kiosk_session_receipt", {{"sessionId", "nobody"}, {"reference", "TXN-1"}}).is_null());

  // A reference narrows the acknowledgement; one that matches nothing changes nothing.
  ok("acknowledge_kiosk_session_receipt", {{"sessionId", "S-1"}, {"reference", "TXN-3"}});
  // TXN-3 exists but belongs to S-2, so both the session and the reference must match before a
  // receipt is marked.
  EXPECT_EQ(ok("get_kiosk_session_receipt", {{"sessionId", "S-1"}})["reference"], "TXN-2");
  ok("acknowledge_kiosk_session_receipt", {{"sessionId", "S-1 "}, {"reference", " TXN-2 "}});
  EXPECT_EQ(ok("get_kiosk_session_receipt", {{"sessionId", "S-1"}})["reference"], "TXN-1");
  db([](db::Connection& c) {
    // A recognisable old time, to show that the next acknowledgement leaves receipts that are
    // already delivered as they are.
    c.execute("UPDATE kiosk_session_receipts SET delivered_at = '2000-01-01 00:00:00' WHERE reference = 'TXN-2'");
  });
  // A blank reference counts as none: every undelivered receipt of the session is delivered.
  ok("acknowledge_kiosk_session_receipt", {{"sessionId", "S-1"}, {"reference", "  "}});
  EXPECT_TRUE(ok("get_kiosk_session_receipt", {{"sessionId", "S-1"}}).is_null());
  // The third column is 1 only where the old time survived, as for TXN-2. `IS` is used because `=`
  // would give null, not 0, for undelivered rows.
  EXPECT_EQ(db([](db::Connection& c) {
              return query_rows(c, "SELECT reference, delivered_at IS NOT NULL, delivered_at IS '2000-01-01 00:00:00' "
                                   "FROM kiosk_session_receipts ORDER BY id");
            }),
            json::parse(R"([["TXN-1",1,0],["TXN-2",1,1],["TXN-3",0,0],["TXN-9",0,0]])"));
  // The LAN value form of a receipt has sorted keys.
  auto receipt = db([](db::Connection& c) { return *current_kiosk_session_receipt(c, "S-2"); });
  EXPECT_EQ(to_json_value(receipt).dump().substr(0, 14), R"({"created_at":)");

  // A failing read is reported like the write, not taken for "no receipt yet".
  db([](db::Connection& c) { c.execute("DROP TABLE kiosk_session_receipts"); });
  // Dropping the table must come last in the test, as each earlier step reads or writes it.
  EXPECT_EQ(err("get_kiosk_session_receipt", {{"sessionId", "S-2"}}), "no such table: kiosk_session_receipts");
  EXPECT_EQ(err("acknowledge_kiosk_session_receipt", {{"sessionId", "S-2"}}), "no such table: kiosk_session_receipts");
}
