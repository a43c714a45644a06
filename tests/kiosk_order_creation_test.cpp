// Placing kiosk orders: reading the request, the refusals that store nothing, the priced lines and
// totals, the day's queue numbers, and the checkout of a kiosk order.
#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

#include "backend/database/schema.hpp"
#include "backend/lan/lan_routes.hpp"
#include "backend/services/kiosk_service.hpp"
#include "lib/picture_address.hpp"
#include "support/test_support.hpp"

using namespace korvane;
using namespace korvane::testing;

namespace {

// The shared coffee menu (support/test_support.hpp), with only 3 Bagels and a picture on the Coffee.
class KioskOrderCreationTest : public AppFixture {
 protected:
  // The base fixture is set up first, because the statements below need its database. The stock of
  // 3 gives the tests both sides of the limit: an order for 3 Bagels passes and one for 4 is
  // refused.
  void SetUp() override {
    AppFixture::SetUp();
    exec(kCoffeeMenuSql);
    exec("UPDATE inventory_items SET stock_qty = 3 WHERE id = 2;"
         "UPDATE inventory_items SET image_urls_json = '[\"data:image/png;base64,AA\"]' WHERE id = 1;");
  }
  // Builds one order line in object form. With no modifiers the `modifiers_json` key is left out
  // altogether instead of being sent as null, so plain lines also show that the field may be
  // missing.
  static json ln(std::int64_t item, double qty, json modifiers = nullptr) {
    json l{{"item_id", item}, {"quantity", qty}};
    if (!modifiers.is_null()) l["modifiers_json"] = modifiers;
    return l;
  }
  // Wraps lines in a request holding just the two required fields. Source and notes are absent
  // unless a test adds them, so each test starts from the smallest request that can be placed.
  static json order(json lines, json session = "S-1") { return {{"session_id", session}, {"lines", std::move(lines)}}; }
  // Runs the command where success is expected and returns its answer; `refuse` below is the
  // counterpart that returns the error text.
  ojson create(const json& request) { return ok("create_kiosk_order", {{"request", request}}); }
  std::string refuse(const json& request) { return err("create_kiosk_order", {{"request", request}}); }
};

// One unit of option 11 from group 1, written with named keys. It adds 25 to the unit price, which
// takes a Coffee from 100 to 125. The payload is text inside the line, not nested JSON.
const std::string kShot = R"({"groups":[{"modifier_id":1,"selections":[{"option_id":11,"quantity":1}]}]})";

// The local date as eight digits, year first, which is the part of a queue number before the dash.
// Local time matters here: near midnight a UTC date could name a different day.
std::string today() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  // Fills the caller's own `tm` instead of the shared buffer that plain `localtime` returns.
  localtime_r(&now, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
  return buf;
}

}  // namespace

// Each case is a request that must fail with one exact message. The closing order then has to
// receive number 0001, which shows that failed attempts leave no gap in the day's sequence.
TEST_F(KioskOrderCreationTest, RefusalsStoreNothingAndKeepTheQueueNumber) {
  struct Case {
    json request;
    std::string text;
  };
  // The first case breaks two rules at once, a blank session and no lines, and expects the session
  // message, so it fixes which check comes first. A line with quantity 0 is also refused when a
  // good line stands before it.
  const std::vector<Case> cases = {
      {order(json::array(), "   "), "Kiosk session is required."},
      {order(json::array({ln(1, 1)}), "\t "), "Kiosk session is required."},
      {order(json::array()), "Kiosk order is empty."},
      {order(json::array({ln(1, 1), ln(3, 0)})), "Quantity must be greater than zero."},
      {order(json::array({ln(1, -1)})), "Quantity must be greater than zero."},
      {order(json::array({ln(99, 1)})), "Item ID 99 not found."},
      {order(json::array({ln(6, 1)})), "Item 'Old' is archived and cannot be sold."},
      {order(json::array({ln(1, 1.5)})), "Item 'Coffee' allows whole quantity only."},
      // The second of three lines fails: nothing of the first remains.
      {order(json::array({ln(1, 1), ln(2, 4), ln(3, 1)})), "Insufficient stock for 'Bagel'. Available: 3 pcs."},
  };
  // The table is counted after each refusal and not once at the end, so a stray row is reported
  // against the request that left it.
  for (const auto& c : cases) {
    EXPECT_EQ(refuse(c.request), c.text) << c.request.dump();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM kiosk_orders"), json::parse("[[0]]"));
  }
  // No queue number was used up.
  EXPECT_EQ(create(order(json::array({ln(3, 1)})))["queue_number"], today() + "-0001");
}

// The menu's visibility rules must hold again when an order is placed, since a client can send an
// item id that the menu did not offer. The same requests go through the command and through the
// LAN route.
TEST_F(KioskOrderCreationTest, OnlyWhatTheKioskMenuShowsCanBeOrdered) {
  // Each kind of item the kiosk's menu leaves out, next to Coffee, which it shows.
  exec(
      "INSERT INTO inventory_items (id, name, unit, stock_qty, price, is_active, show_on_kiosk, item_type, "
      "hide_when_out_of_stock) VALUES (7, 'Secret', 'pcs', 10, 5, 1, 0, 'retail', 0), "
      "(8, 'Syrup', 'pcs', 10, 5, 1, 1, 'addon', 0), (9, 'Scone', 'pcs', 0, 5, 1, 1, 'retail', 1), "
      "(10, 'Muffin', 'pcs', 2, 5, 1, 1, 'retail', 1)");
  struct Case {
    std::int64_t item;
    std::string text;
  };
  const std::vector<Case> cases = {
      {7, "Item 'Secret' is not available on the kiosk."},  // hidden from the kiosk by the owner
      {8, "Item 'Syrup' is not available on the kiosk."},   // an add-on, never a kiosk item of its own
      {6, "Item 'Old' is archived and cannot be sold."},
      {9, "Item 'Scone' is not available on the kiosk."},  // hidden while sold out
  };
  // The route function is called directly on the fixture's own state, so both roads write to the
  // database that `rows` reads.
  lan::SharedState& state = *ctx_.state;
  for (const auto& c : cases) {
    // The forbidden item comes second, behind a valid Coffee. A good first line must neither
    // rescue the order nor be stored without the other.
    const json request = order(json::array({ln(1, 1), ln(c.item, 1)}));
    EXPECT_EQ(refuse(request), c.text);
    const lan::LanAnswer lan = lan::lan_create_kiosk_order(state, "application/json", request.dump());
    // A business refusal answers 422 with a JSON object holding the same text as the command's
    // error. A request that fails while being read also gets 422, but with a plain text body, as
    // the add-on test shows.
    EXPECT_EQ(lan.status, 422) << c.item;
    EXPECT_EQ(lan.content_type, "application/json");
    EXPECT_EQ(lan.body, json({{"error", c.text}}).dump());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM kiosk_orders"), json::parse("[[0]]"));
  }
  // Hidden only while sold out: in stock, it is ordered like any other item, on both roads.
  EXPECT_EQ(create(order(json::array({ln(10, 1)})))["subtotal"], 5.0);
  // The second Muffin order. The count of 2 below is one order from each road.
  const auto lan = lan::lan_create_kiosk_order(state, "application/json", order(json::array({ln(10, 1)})).dump());
  EXPECT_EQ(lan.status, 200);
  EXPECT_EQ(rows("SELECT COUNT(*) FROM kiosk_orders"), json::parse("[[2]]"));
}

TEST_F(KioskOrderCreationTest, StoresThePricedOrderAsQueued) {
  // Session, source and notes carry spaces to be trimmed, and the source is lower-cased as well.
  // `table` is not a field of the request: it is ignored without an error and does not show up in
  // the stored document.
  auto placed = create({{"session_id", "  S-7  "},
                        {"source", " Secure-Kiosk "},
                        {"notes", " no ice "},
                        {"table", 12},
                        {"lines", json::array({ln(1, 2, kShot), ln(4, 2.5)})}});
  // Coffee: (100 + 25) x 2 = 250; Rice: 20 x 2.5 = 50; item count 2 + 3 (2.5 rounds away from zero).
  EXPECT_EQ(placed["queue_number"], today() + "-0001");
  EXPECT_EQ(placed["session_id"], "S-7");
  EXPECT_EQ(placed["status"], "queued");
  EXPECT_EQ(placed["source"], "secure-kiosk");
  EXPECT_EQ(placed["notes"], "no ice");
  EXPECT_EQ(placed["subtotal"], 300.0);
  EXPECT_EQ(placed["item_count"], 5);
  EXPECT_TRUE(placed["transaction_id"].is_null());
  // A new order has not been changed yet, so both stamps hold the same value.
  EXPECT_EQ(placed["created_at"], placed["updated_at"]);
  // These stamps belong to later steps of the order and stay null until then.
  for (const char* stamp : {"accepted_at", "preparing_at", "ready_at", "served_at", "cancelled_at"})
    EXPECT_TRUE(placed[stamp].is_null()) << stamp;

  // `order_json` is a string that holds a JSON document, so it needs a parse of its own after the
  // answer has been read.
  const std::string doc = placed["order_json"].get<std::string>();
  const auto parsed = json::parse(doc);
  ASSERT_EQ(parsed["lines"].size(), 2u);
  // The line's modifiers are a string of JSON inside that document, which means one more parse.
  // The extra of 25 found there is the gap between the Coffee's price of 100 and its stored
  // `unit_price` of 125.
  const std::string snapshot = parsed["lines"][0]["modifiers_json"].get<std::string>();
  EXPECT_EQ(json::parse(snapshot)["extra_unit_price"], 25.0);
  // The line keeps the address of the item's picture, not its bytes.
  const std::string picture = "/pictures/" + pictures::hash_of("data:image/png;base64,AA");
  // Compared as text, so key order and number format (2.0, not 2) are part of what is checked.
  // Dumping `snapshot` as a JSON string adds the same quoting and escapes that the nested text has
  // in the document. Absent pictures and modifiers are written as null, not left out.
  EXPECT_EQ(doc, R"({"notes":"no ice","lines":[{"item_id":1,"item_name":"Coffee","unit":"cup","quantity":2.0,)"
                 R"("unit_price":125.0,"line_total":250.0,"image_urls_json":"[\")" + picture + R"(\"]",)"
                 R"("modifiers_json":)" + json(snapshot).dump() +
                     R"(},{"item_id":4,"item_name":"Rice","unit":"kg","quantity":2.5,"unit_price":20.0,"line_total":50.0,)"
                     R"("image_urls_json":null,"modifiers_json":null}]})");
  // The answer is the stored row; creating an order takes no stock.
  EXPECT_EQ(ok("get_kiosk_order", {{"orderId", placed["id"]}}).dump(), placed.dump());
  EXPECT_EQ(rows("SELECT id, stock_qty FROM inventory_items WHERE id IN (1, 4, 5) ORDER BY id"),
            json::parse("[[1,50.0],[4,10.0],[5,10.0]]"));
  // An unchanged stock figure could hide two movements that cancel out, so the movement table must
  // be empty too.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM inventory_stock_movements"), json::parse("[[0]]"));
}

// Blank and missing values fall back to the same result: source `kiosk` and null notes. The cases
// also fix how fractional quantities are counted.
TEST_F(KioskOrderCreationTest, NormalisesSourceNotesAndCounts) {
  struct Case {
    json source, notes;
    json lines;
    std::string stored_source;
    json stored_notes;
    double subtotal;
    std::int64_t item_count;
  };
  // Each line is rounded before the counts are added. Two lines of 1.4 give 1 + 1 = 2, where
  // rounding the sum 2.8 would give 3. Lines of 0.5 and 0.25 give 1 + 0 = 1. The accented source
  // shows that lower-casing reaches beyond ASCII letters.
  const std::vector<Case> cases = {
      {nullptr, nullptr, json::array({ln(3, 1)}), "kiosk", nullptr, 4, 1},
      {"   ", "   ", json::array({ln(3, 1)}), "kiosk", nullptr, 4, 1},
      {"Tablet-7", "", json::array({ln(3, 2)}), "tablet-7", nullptr, 8, 2},
      {"CUSTOMER-KIOSK", "x", json::array({ln(4, 1.4), ln(4, 1.4)}), "customer-kiosk", "x", 56, 2},
      {"\u00c9CRAN", nullptr, json::array({ln(4, 0.5), ln(4, 0.25)}), "\u00e9cran", nullptr, 15, 1},
      // Stock exactly the ordered quantity is enough.
      {nullptr, nullptr, json::array({ln(2, 3)}), "kiosk", nullptr, 150, 3},
  };
  for (const auto& c : cases) {
    json request = order(c.lines);
    // A null source stands for a missing key, while null notes are sent as an explicit null, so
    // both ways of giving no value are covered.
    if (!c.source.is_null()) request["source"] = c.source;
    request["notes"] = c.notes;
    auto placed = create(request);
    EXPECT_EQ(placed["source"], c.stored_source) << request.dump();
    // The dump and parse turn the answer's value into the plain `json` type of the expected one.
    EXPECT_EQ(json::parse(placed["notes"].dump()), c.stored_notes) << request.dump();
    EXPECT_EQ(json::parse(placed["order_json"].get<std::string>())["notes"], c.stored_notes);
    // Sums of products such as 1.4 x 20 may differ in the last bits, so the subtotal is compared
    // with a small tolerance.
    EXPECT_DOUBLE_EQ(placed["subtotal"].get<double>(), c.subtotal) << request.dump();
    EXPECT_EQ(placed["item_count"], c.item_count) << request.dump();
  }
  // With no store row and with the kiosk switched off the command still places orders.
  exec("INSERT INTO store_settings (id, store_name, kiosk_enabled) VALUES (1, 'Shop', 0)");
  // The six cases above took 0001 to 0006, so this order is the seventh. Adding or removing a case
  // changes the number expected here.
  EXPECT_EQ(create(order(json::array({ln(3, 1)})))["queue_number"], today() + "-0007");
}

// The number after the dash has to be compared as a number. As text, 10000 sorts before 9999, and
// the second order would then be given 10000 again.
TEST_F(KioskOrderCreationTest, QueueNumbersGoOnPastTenThousand) {
  db([](db::Connection& c) {
    // The lower number is inserted second, so taking the most recent row would lead to 0043. The
    // next number must follow the highest one of the day.
    c.prepare("INSERT INTO kiosk_orders (queue_number, session_id) VALUES (?1, 's'), (?2, 's')")
        .bind_all(today() + "-9999", today() + "-0042")
        .run();
  });
  EXPECT_EQ(create(order(json::array({ln(3, 1)})))["queue_number"], today() + "-10000");
  EXPECT_EQ(create(order(json::array({ln(3, 1)})))["queue_number"], today() + "-10001");
}

TEST_F(KioskOrderCreationTest, OrdersBeyondWhatAKioskNeedsAreRefused) {
  const std::string prefix = "invalid args `request` for command `create_kiosk_order`: ";
  // Changes one key of an otherwise valid order, so the expected message can only come from that
  // field.
  auto with = [](const char* key, json value) {
    json r = order(json::array({ln(3, 1)}));
    r[key] = std::move(value);
    return r;
  };
  // The loop runs up to and including the limit, which makes 101 lines, one too many.
  json many_lines = json::array();
  for (std::size_t i = 0; i <= kKioskOrderMaxLines; ++i) many_lines.push_back(ln(3, 1));
  struct Case {
    json request;
    std::string text;
  };
  // The limits are built from the constants but the messages spell out the figures, so changing a
  // constant alone makes the test fail. Line numbers in the messages count from 1. The over-long
  // modifiers are nothing but spaces, yet the length is what gets reported, so it is checked
  // before the content.
  const std::vector<Case> cases = {
      {with("session_id", std::string(kKioskSessionIdMaxBytes + 1, 'S')), "`session_id` is longer than 64 bytes"},
      {with("source", std::string(kKioskSourceMaxBytes + 1, 'k')), "`source` is longer than 64 bytes"},
      {with("notes", std::string(kKioskNotesMaxBytes + 1, 'n')), "`notes` is longer than 1000 bytes"},
      {with("notes", std::string(2 * 1024 * 1024, 'n')), "`notes` is longer than 1000 bytes"},
      {order(many_lines), "`lines` holds more than 100 lines"},
      {order(json::array({ln(3, 1), ln(3, kKioskLineMaxQuantity + 0.5)})), "`quantity` is above 1000 in line 2"},
      {order(json::array({ln(1, 1, std::string(kKioskModifiersMaxBytes + 1, ' '))})),
       "`modifiers_json` is longer than 4096 bytes in line 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(refuse(c.request), prefix + c.text) << c.text;
  EXPECT_EQ(rows("SELECT COUNT(*) FROM kiosk_orders"), json::parse("[[0]]"));

  // The largest order within every bound is placed.
  json full = json::array();
  // 100 lines of 0.05 Rice come to 5, within the stock of 10. Each line rounds to 0, so the item
  // count is 0 although the order has lines and a price.
  for (std::size_t i = 0; i < kKioskOrderMaxLines; ++i) full.push_back(ln(4, 0.05));
  json request = order(full, std::string(kKioskSessionIdMaxBytes, 'S'));
  request["source"] = std::string(kKioskSourceMaxBytes, 'k');
  request["notes"] = std::string(kKioskNotesMaxBytes, 'n');
  EXPECT_EQ(create(request)["item_count"], 0);
  // An ordinary order still goes through after the largest one.
  EXPECT_EQ(create(order(json::array({ln(3, 1)})))["item_count"], 1);
}

TEST_F(KioskOrderCreationTest, AddOnQuantitiesAreBoundedOnBothRoads) {
  // A group that takes any number of options (max_select 0) on the Bagel.
  exec("INSERT INTO catalog_modifiers (id, name, modifier_kind, selection_type, min_select, max_select, is_required, "
       "is_active) VALUES (2, 'Toppings', 'addon', 'multiple', 0, 0, 0, 1);"
       "INSERT INTO catalog_modifier_options (id, modifier_id, name, price_delta, sort_order, is_active) VALUES "
       "(21, 2, 'Nuts', 5, 1, 1), (22, 2, 'Cream', 7, 2, 1);"
       "INSERT INTO catalog_item_modifiers (item_id, modifier_id, sort_order) VALUES (2, 2, 0);");
  // Here a selection is an array of option id and quantity, such as [21,1000], in place of the
  // object with named keys used in `kShot`.
  auto toppings = [](const std::string& selections) {
    return R"({"groups":[{"modifier_id":2,"selections":[)" + selections + "]}]}";
  };
  const std::string prefix = "invalid args `request` for command `create_kiosk_order`: ";
  const std::string refused = "`modifiers_json` holds an add-on quantity above 1000 in line ";
  struct Case {
    std::string selections;
    int line;
  };
  // Two entries of 1e308 would add up to infinity in a double. In the last case 600 and 401 are
  // each within the bound, but they name the same option and make 1001, so quantities are summed
  // per option before the check.
  const std::vector<Case> cases = {
      {"[21,1e308],[22,1e308]", 1},
      {"[21,1e9]", 1},
      {"[22,1e300]", 1},
      {"[21,1001]", 2},
      {"[21,600],[21,401]", 2},
  };
  lan::SharedState& state = *ctx_.state;
  for (const auto& c : cases) {
    json lines = json::array({ln(2, 1, toppings(c.selections))});
    if (c.line == 2) lines.insert(lines.begin(), ln(3, 1));
    const json request = order(lines);
    EXPECT_EQ(refuse(request), prefix + refused + std::to_string(c.line)) << c.selections;
    const lan::LanAnswer lan = lan::lan_create_kiosk_order(state, "application/json", request.dump());
    EXPECT_EQ(lan.status, 422) << c.selections;
    // The route wraps the same reason in its own opening words, where the command names the
    // argument and itself.
    EXPECT_EQ(lan.body, "Failed to deserialize the JSON body into the target type: " + refused +
                            std::to_string(c.line));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM kiosk_orders"), json::parse("[[0]]"));
  }
  // A figure beyond the range of a double is refused as it is read, in the body or in the add-on payload.
  const std::string huge_line = R"({"session_id":"S-1","lines":[{"item_id":3,"quantity":-1e400}]})";
  // The body cannot be parsed as JSON at all, which gives 400. The 422 answers above are for
  // bodies that parse but are then refused.
  EXPECT_EQ(lan::lan_create_kiosk_order(state, "application/json", huge_line).status, 400);
  // The add-on payload travels as a string, so the outer request reads well and the figure fails
  // only when that string is parsed. That is why this message lacks the `invalid args` opening.
  const json huge_addon = order(json::array({ln(2, 1, toppings("[21,1e400]"))}));
  EXPECT_EQ(refuse(huge_addon), "Modifier selection payload is invalid.");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM kiosk_orders"), json::parse("[[0]]"));

  // At the bound the order is placed, priced in finite figures.
  const ojson placed = create(order(json::array({ln(2, 2, toppings("[21,1000],[22,1000]"))})));
  // Two different options at 1000 each are accepted, so the bound applies to each option and not
  // to their sum. One Bagel costs 50 + 5000 + 7000 = 12050, and two cost 24100.
  EXPECT_EQ(placed["subtotal"], 2 * (50 + 1000 * 5 + 1000 * 7));
  EXPECT_EQ(rows("SELECT subtotal FROM kiosk_orders"), json::parse("[[24100.0]]"));
}

// A request may be an object with named fields or an array with the fields in the order session,
// source, notes, lines. Wrong shapes must give these exact texts.
TEST_F(KioskOrderCreationTest, RequestIsReadAsItsRecord) {
  struct Case {
    json args;
    std::string text;
  };
  const std::string prefix = "invalid args `request` for command `create_kiosk_order`: ";
  // An array must have its full length. A line object may omit `modifiers_json`, but the array
  // [1,1] is refused because no position is filled in for it. Too short and too long arrays have
  // different messages.
  const std::vector<Case> cases = {
      {json::object(), "command create_kiosk_order missing required key request"},
      {{{"request", nullptr}}, "invalid type: null, expected struct CreateKioskOrderRequest"},
      {{{"request", "x"}}, "invalid type: string \"x\", expected struct CreateKioskOrderRequest"},
      {{{"request", json::object()}}, "missing field `session_id`"},
      {{{"request", {{"lines", json::array()}}}}, "missing field `session_id`"},
      {{{"request", {{"session_id", "S"}}}}, "missing field `lines`"},
      {{{"request", {{"session_id", 5}, {"lines", json::array()}}}}, "invalid type: integer `5`, expected a string"},
      {{{"request", {{"session_id", "S"}, {"source", 1}, {"lines", json::array()}}}},
       "invalid type: integer `1`, expected a string"},
      {{{"request", {{"session_id", "S"}, {"lines", nullptr}}}}, "invalid type: null, expected a sequence"},
      {{{"request", json::array({"S", nullptr, nullptr})}},
       "invalid length 3, expected struct CreateKioskOrderRequest with 4 elements"},
      {{{"request", json::array({"S", nullptr, nullptr, json::array(), 1})}},
       "invalid length 5, expected fewer elements in array"},
      {{{"request", order(json::array({json::array({1, 1})}))}},
       "invalid length 2, expected struct CheckoutLineInput with 3 elements"},
      {{{"request", order(json::array({{{"item_id", 1.5}, {"quantity", 1}}}))}},
       "invalid type: floating point `1.5`, expected i64"},
      {{{"request", order(json::array({{{"item_id", 1}}}))}}, "missing field `quantity`"},
  };
  for (const auto& c : cases) EXPECT_EQ(err("create_kiosk_order", c.args), prefix + c.text) << c.args.dump();
  // The array form reads, and is then refused as an empty order.
  EXPECT_EQ(refuse(json::array({"S", nullptr, nullptr, json::array()})), "Kiosk order is empty.");
  // Arrays at both levels, request and line, place a real order.
  EXPECT_EQ(create(json::array({"S", "kiosk", nullptr, json::array({json::array({3, 1, nullptr})})}))["item_count"], 1);
}

// Follows one session from its id through order, sale and receipt to the acknowledgement, then
// tries to sell the same order twice.
TEST_F(KioskOrderCreationTest, CheckoutServesTheOrderAndFilesTheSessionReceipt) {
  const std::string session = ok("get_next_kiosk_session_id").get<std::string>();
  auto placed = create({{"session_id", session}, {"source", "customer-kiosk"}, {"lines", json::array({ln(1, 2, kShot)})}});
  const auto order_id = placed["id"].get<std::int64_t>();
  // Placing the order files no receipt; the lookup answers null until the sale is made.
  EXPECT_TRUE(ok("get_kiosk_session_receipt", {{"sessionId", session}}).is_null());
  ok("update_kiosk_order_status", {{"orderId", order_id}, {"status", "accepted"}});

  // The counter rings the order up with its lines, its session and its id.
  const json lines = json::array({ln(1, 2, kShot)});
  // The session id is sent with spaces around it, and the receipt must still be found under the
  // trimmed id. The 300 paid covers the total of 250.
  auto sale = ok("process_checkout", {{"request",
                                        {{"payment_method_code", "cash"},
                                         {"amount_paid", 300},
                                         {"kiosk_session_id", " " + session + " "},
                                         {"kiosk_order_id", order_id},
                                         {"lines", lines}}}});
  // The sale's id and reference are read from the table, so the order, the receipt and the
  // checkout's answer are each compared with what was stored.
  const auto sale_id = rows("SELECT id FROM sales_transactions")[0][0].get<std::int64_t>();
  const std::string reference = rows("SELECT reference FROM sales_transactions")[0][0].get<std::string>();

  // The checkout moves the order straight from accepted to served, without the preparing and ready
  // steps, and keeps the earlier `accepted_at` stamp.
  auto served = ok("get_kiosk_order", {{"orderId", order_id}});
  EXPECT_EQ(served["status"], "served");
  EXPECT_EQ(served["transaction_id"], sale_id);
  EXPECT_FALSE(served["served_at"].is_null());
  EXPECT_FALSE(served["accepted_at"].is_null());
  EXPECT_TRUE(ok("list_kiosk_orders", {{"statuses", {"queued", "accepted", "preparing", "ready"}}}).empty());
  EXPECT_EQ(ok("list_kiosk_orders", {{"statuses", {"served"}}})[0]["id"], order_id);

  // The kiosk finds its receipt by the session id, shows it, and acknowledges it.
  auto receipt = ok("get_kiosk_session_receipt", {{"sessionId", session}});
  ASSERT_FALSE(receipt.is_null());
  EXPECT_EQ(receipt["session_id"], session);
  EXPECT_EQ(receipt["transaction_id"], sale_id);
  EXPECT_EQ(receipt["reference"], reference);
  EXPECT_TRUE(receipt["delivered_at"].is_null());
  const auto document = json::parse(receipt["receipt_json"].get<std::string>());
  EXPECT_EQ(document["reference"], reference);
  EXPECT_EQ(document["total"], 250.0);
  // Acknowledging sets `delivered_at` and keeps the row. The lookup then answers null because the
  // receipt has been delivered, not because it is gone.
  EXPECT_TRUE(ok("acknowledge_kiosk_session_receipt", {{"sessionId", session}, {"reference", reference}}).is_null());
  EXPECT_TRUE(ok("get_kiosk_session_receipt", {{"sessionId", session}}).is_null());
  EXPECT_EQ(rows("SELECT delivered_at IS NOT NULL FROM kiosk_session_receipts"), json::parse("[[1]]"));

  // A served order cannot be rung up again; the refused sale writes nothing.
  EXPECT_EQ(err("process_checkout", {{"request",
                                       {{"payment_method_code", "cash"},
                                        {"amount_paid", 300},
                                        {"kiosk_session_id", session},
                                        {"kiosk_order_id", order_id},
                                        {"lines", lines}}}}),
            "Kiosk order is no longer active.");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM sales_transactions"), json::parse("[[1]]"));
  EXPECT_EQ(rows("SELECT COUNT(*) FROM kiosk_session_receipts"), json::parse("[[1]]"));
  EXPECT_EQ(sale["transaction"]["id"], sale_id);
}

TEST_F(KioskOrderCreationTest, ReadsGoOnWhileOrdersWaitForALockedFile) {
  // Placed before the lock is taken, as it would otherwise have to wait too. It is the one
  // committed order that the reads below must see.
  create(order(json::array({ln(3, 1)})));
  // Another program holds the file's write lock.
  auto other = db::Connection::open((data_dir() / db::kDatabaseFileName).string());
  // In SQLite an exclusive transaction keeps out other writers, but it leaves readers free only in
  // WAL mode, so the reads in this test depend on that mode.
  other.execute("BEGIN EXCLUSIVE");

  // Two kiosk orders wait for the lock, one through the command and one through the LAN route.
  std::atomic<int> waiting{2};
  // Each of these results is written by one thread and read here only after the joins, so they
  // need no lock.
  std::string command_error;
  lan::LanAnswer lan_answer;
  // Taken before the threads start, so the measured time includes their whole wait.
  const auto started = std::chrono::steady_clock::now();
  std::thread by_command([&] {
    command_error = refuse(order(json::array({ln(1, 1)})));
    --waiting;
  });
  std::thread by_lan([&] {
    lan_answer = lan::lan_create_kiosk_order(*ctx_.state, "application/json", order(json::array({ln(2, 1)})).dump());
    --waiting;
  });

  // Meanwhile the counter's reads answer at once, from what was committed.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::chrono::steady_clock::duration slowest{};
  // Twenty rounds with 50 ms pauses last about a second, well inside the orders' wait. The loop
  // ends early if an order returns, since later reads would prove nothing.
  for (int i = 0; i < 20 && waiting == 2; ++i) {
    const auto t = std::chrono::steady_clock::now();
    EXPECT_EQ(ok("list_kiosk_orders", json::object()).size(), 1u);
    slowest = std::max(slowest, std::chrono::steady_clock::now() - t);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // This is the check that the reads did not block. Had they queued behind the waiting orders, at
  // least one order would have given up by now. The slowest time is just printed, with no limit
  // set on it.
  EXPECT_EQ(waiting, 2) << "the orders stopped waiting before the reads were done";
  std::printf("slowest read while the file was locked: %.1f ms\n",
              std::chrono::duration<double, std::milli>(slowest).count());
  // Both threads use locals of this test by reference, so they must finish before those are read
  // or go out of scope.
  by_command.join();
  by_lan.join();

  // Each write gave up after the busy timeout and stored nothing: the command with the database's own
  // words, the LAN route as a failure (503), with the database's words kept for the log.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(4900));
  EXPECT_EQ(command_error, "database is locked");
  EXPECT_EQ(lan_answer.status, 503);
  EXPECT_EQ(lan_answer.body, R"({"error":"The counter cannot take the order right now. Please try again."})");
  EXPECT_EQ(lan_answer.failure, "database is locked");
  // Releases the lock. The order placed afterwards shows that the timeouts left the application
  // able to write again.
  other.execute("ROLLBACK");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM kiosk_orders"), json::parse("[[1]]"));
  EXPECT_EQ(create(order(json::array({ln(1, 1)})))["status"], "queued");
}
