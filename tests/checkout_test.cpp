// The checkout end to end: worked examples, refusals that write nothing, the kiosk hand-off and the
// sales history commands.
#include <chrono>
#include <set>

#include "backend/repositories/sales.hpp"
#include "support/test_support.hpp"

using namespace korvane;
using namespace korvane::testing;

namespace {

// The shared coffee menu (support/test_support.hpp).
class CheckoutTest : public AppFixture {
 protected:
  // The base SetUp has to run first, because the menu script needs the database that it opens.
  // WorkedExamples also calls this by hand to start a case from the menu's original stock.
  void SetUp() override {
    AppFixture::SetUp();
    exec(kCoffeeMenuSql);
  }


  // Everything a checkout may write.
  json state() {
    // The rows are compared with a later result of the same query, so a change in one value is
    // enough to show a write. Item rows carry updated_at as well, which catches an update that
    // leaves the quantity as it was. Each branch must yield four columns for the UNION ALL; order
    // rows use the last two for status and transaction id, with NULL read as ''.
    return rows(
        "SELECT 'item', id, stock_qty, updated_at FROM inventory_items "
        "UNION ALL SELECT 'movements', COUNT(*), 0, '' FROM inventory_stock_movements "
        "UNION ALL SELECT 'sales', COUNT(*), 0, '' FROM sales_transactions "
        "UNION ALL SELECT 'lines', COUNT(*), 0, '' FROM sales_transaction_lines "
        "UNION ALL SELECT 'receipts', COUNT(*), 0, '' FROM kiosk_session_receipts "
        "UNION ALL SELECT 'order', id, status, COALESCE(transaction_id, '') FROM kiosk_orders");
  }

  // The default payment of 10000 covers the carts whose payment is not under test, so a refusal
  // there has another cause. The optional keys (reference, notes, kiosk ids) are left out here,
  // and tests that need them add them to the returned object.
  static json request(json lines, const std::string& method = "cash", double paid = 10000) {
    return json{{"payment_method_code", method}, {"amount_paid", paid}, {"lines", std::move(lines)}};
  }
  // A null modifiers argument leaves the key out altogether instead of sending an explicit null.
  // Otherwise modifiers_json is a string that itself contains JSON, which is why callers pass text
  // and not an object.
  static json ln(std::int64_t item, double qty, json modifiers = nullptr) {
    json l{{"item_id", item}, {"quantity", qty}};
    if (!modifiers.is_null()) l["modifiers_json"] = modifiers;
    return l;
  }
};

// With the coffee menu this raises the unit price of item 1 from 100 to 125 and uses 1 Milk (item
// 5) per unit sold. Two coffees with it therefore cost 250 and take Milk from 10 to 8.
const std::string kShot = R"({"groups":[{"modifier_id":1,"selections":[{"option_id":11,"quantity":1}]}]})";

}  // namespace

// Runs each cart through process_checkout on its own database, then checks the reply, the
// remaining stock, the movement log and a second read of the stored sale.
TEST_F(CheckoutTest, WorkedExamples) {
  // There is no field for the unit cost, because sale movements are expected to store null there
  // in all of these cases.
  struct Movement {
    std::int64_t item;
    const char* type;
    double qty;
    const char* note;
  };
  // line_totals and movements must match in number as well as in value, so a surplus line or
  // movement fails. stock_after is looser: just the items listed in it are checked.
  struct Case {
    const char* name;
    std::string setup;
    json request;
    double subtotal, discount, tax, fee, total, change;
    std::vector<double> line_totals;
    std::vector<std::pair<std::int64_t, double>> stock_after;
    std::vector<Movement> movements;
  };
  const std::vector<Case> cases = {
      // 2 x 100 + 1 x 50 = 250; paid 300, change 50
      {"plain cash sale", "", request(json::array({ln(1, 2), ln(2, 1)}), " CASH ", 300), 250, 0, 0, 0, 250, 50,
       {200, 50}, {{1, 48}, {2, 49}},
       {{1, "sale", -2, "sale via Cash"}, {2, "sale", -1, "sale via Cash"}}},
      // unit 100 + 25 = 125, 2 units = 250; cart 10 % = 25; overall tax 12 % of 225 = 27; total 252.
      // Milk: 2 units x 1 shot = 2, deducted after the line movements.
      {"add-on, cart discount, overall tax",
       "INSERT INTO catalog_discounts (name, scope, discount_type, value) VALUES ('Promo', 'cart', 'percentage', 10);"
       "INSERT INTO catalog_charges (name, charge_type, scope, rate_percent) VALUES ('VAT', 'tax', 'overall', 12);",
       request(json::array({ln(1, 2, kShot), ln(3, 1)}), "cash", 300),
       // line 2: Cup 4; base 254; 10 % = 25.4 spread 250/254 and 4/254; tax 12 % of 228.6 = 27.432
       // the change is handed back to the centavo: 300.00 - 256.03
       254, 25.4, 27.432, 0, 256.032, 43.97,
       {250 - 25.4 * 250 / 254 + 27.432 * 250 / 254, 4 - 25.4 * 4 / 254 + 27.432 * 4 / 254},
       {{1, 48}, {3, 9}, {5, 8}},
       {{1, "sale", -2, "sale via Cash"}, {3, "sale", -1, "sale via Cash"},
        {5, "sale-addon", -2, "sale via Cash (Milk)"}}},
      // 2.5 kg x 20 = 50; item fee 2 x 2.5 + 5 % of 50 = 7.5; total 57.5 paid exactly
      {"decimal quantity with item fee",
       "INSERT INTO catalog_charges (name, charge_type, scope, target_item_id, rate_percent, fixed_amount) "
       "VALUES ('Bag', 'fee', 'item', 4, 5, 2);",
       [] {
         // Built in a lambda because the payment reference has to be added after request()
         // returns, while the case list needs a single expression. GCash is refused without a
         // reference, and the padding here also shows that a padded one passes.
         auto r = request(json::array({ln(4, 2.5)}), " GCash ", 57.5);
         r["payment_reference"] = " REF-1 ";
         return r;
       }(),
       50, 0, 0, 7.5, 57.5, 0, {57.5}, {{4, 7.5}}, {{4, "sale", -2.5, "sale via GCash"}}},
      // two lines of one item fit together: 3 + 3 <= 10
      {"two lines of one item within stock", "", request(json::array({ln(3, 3), ln(3, 3)}), "cash", 24), 24, 0, 0, 0,
       24, 0, {12, 12}, {{3, 4}},
       {{3, "sale", -3, "sale via Cash"}, {3, "sale", -3, "sale via Cash"}}},
  };
  for (const auto& c : cases) {
    // Without the restart, stock deducted by one case would carry into the next, and the movement
    // table, which is read whole below, would hold older rows too.
    SetUp();  // a fresh database for each case
    if (!c.setup.empty()) exec(c.setup);
    auto sale = ok("process_checkout", {{"request", c.request}});
    const auto& t = sale["transaction"];
    EXPECT_DOUBLE_EQ(t["subtotal"].get<double>(), c.subtotal) << c.name;
    EXPECT_DOUBLE_EQ(t["discount_total"].get<double>(), c.discount) << c.name;
    EXPECT_DOUBLE_EQ(t["tax_total"].get<double>(), c.tax) << c.name;
    EXPECT_DOUBLE_EQ(t["fee_total"].get<double>(), c.fee) << c.name;
    EXPECT_DOUBLE_EQ(t["total"].get<double>(), c.total) << c.name;
    EXPECT_DOUBLE_EQ(t["change_amount"].get<double>(), c.change) << c.name;
    ASSERT_EQ(sale["lines"].size(), c.line_totals.size()) << c.name;
    for (std::size_t i = 0; i < c.line_totals.size(); ++i) {
      EXPECT_DOUBLE_EQ(sale["lines"][i]["line_total"].get<double>(), c.line_totals[i]) << c.name << " line " << i;
    }
    for (const auto& [item, stock] : c.stock_after) {
      auto got = rows("SELECT stock_qty FROM inventory_items WHERE id = " + std::to_string(item))[0][0];
      EXPECT_DOUBLE_EQ(got.get<double>(), stock) << c.name << " item " << item;
    }
    // Sorting by id gives the order of insertion, which is part of the rule: the add-on deduction
    // for Milk must follow the movements of both cart lines.
    auto movements = rows("SELECT item_id, movement_type, quantity, unit_cost, note FROM inventory_stock_movements "
                          "ORDER BY id");
    ASSERT_EQ(movements.size(), c.movements.size()) << c.name;
    for (std::size_t i = 0; i < c.movements.size(); ++i) {
      const auto& m = c.movements[i];
      // The nullptr stands in the unit_cost column of the query above; the array must keep the
      // column order of that SELECT.
      EXPECT_EQ(movements[i], json::array({m.item, m.type, m.qty, nullptr, m.note})) << c.name << " movement " << i;
    }
    // The reply of the checkout and a later lookup must agree in full, fractions included, so a
    // receipt printed now equals one printed from history.
    EXPECT_EQ(sale, ok("get_sale_transaction", {{"transactionId", t["id"]}})) << c.name;
    TearDown();
  }
  // The loop ended with a TearDown and the test framework will call TearDown once more after the
  // body, so the fixture is set up again to give that call something to take down.
  SetUp();
}

TEST_F(CheckoutTest, StoredSaleCarriesCodeReferenceSnapshotAndBreakdown) {
  exec(
      "INSERT INTO catalog_discounts (id, name, scope, target_item_id, discount_type, value, min_purchase, is_active) "
      "VALUES (1, 'Bagel day', 'item', 2, 'fixed', 5, 0, 1), (2, 'Big spender', 'cart', NULL, 'fixed', 5, 1000, 1), "
      "(3, 'Off', 'cart', NULL, 'fixed', 5, 0, 0);"
      "INSERT INTO catalog_charges (id, name, charge_type, scope, rate_percent, sort_order) VALUES "
      "(1, 'Service', 'fee', 'overall', 0, 2), (2, 'VAT', 'tax', 'overall', 0, 1);");
  // None of the rows above changes the price: discount 1 targets item 2, which is not in the cart,
  // discount 2 needs a purchase of 1000, discount 3 is inactive and both charges have rate 0. The
  // total stays 100, which the payment meets exactly.
  auto req = request(json::array({ln(1, 1, " {\"notes\":\" hot \",\"groups\":[{\"modifier_id\":1,\"option_ids\":[12]}]} ")}),
                     " GCash ", 100);
  req["payment_reference"] = "  W-77 ";
  req["notes"] = "  as sent ";
  auto sale = ok("process_checkout", {{"request", req}});
  const auto& t = sale["transaction"];
  // The expected names are compared as an ordered list, so a key that moves fails just as a
  // missing or added one does.
  EXPECT_EQ(keys_of(sale), (std::vector<std::string>{"transaction", "lines"}));
  EXPECT_EQ(keys_of(t), (std::vector<std::string>{"id", "reference", "subtotal", "discount_total", "tax_total",
                                                  "fee_total", "total", "payment_method_code", "payment_reference",
                                                  "amount_paid", "change_amount", "notes", "breakdown_json",
                                                  "reprint_count", "last_reprinted_at", "created_at"}));
  EXPECT_EQ(keys_of(sale["lines"][0]),
            (std::vector<std::string>{"id", "transaction_id", "item_id", "item_name", "unit", "quantity", "unit_price",
                                      "line_subtotal", "discount_total", "tax_total", "fee_total", "modifiers_json",
                                      "line_total"}));
  // The method code is trimmed and stored in lower case, and the reference is trimmed, but the
  // sale's notes keep their outer spaces. Notes inside the modifier payload are trimmed, as the
  // check for \"hot\" below shows.
  EXPECT_EQ(t["payment_method_code"], "gcash");
  EXPECT_EQ(t["payment_reference"], "W-77");
  EXPECT_EQ(t["notes"], "  as sent ");
  EXPECT_EQ(t["reprint_count"], 0);
  EXPECT_TRUE(t["last_reprinted_at"].is_null());
  EXPECT_EQ(t["reference"].get<std::string>().rfind("TXN-", 0), 0u);
  // The snapshot is text within the reply, not a nested object, so it needs its own parse before
  // the note can be read.
  ASSERT_TRUE(sale["lines"][0]["modifiers_json"].is_string());
  EXPECT_EQ(json::parse(sale["lines"][0]["modifiers_json"].get<std::string>())["notes"], "hot");
  EXPECT_EQ(sale["lines"][0]["item_name"], "Coffee");
  EXPECT_EQ(sale["lines"][0]["unit"], "cup");

  // Every active discount and charge is listed, applied or not, in the order read.
  ASSERT_TRUE(t["breakdown_json"].is_string());
  // Kept as text beside the parsed copy because the key order and the way numbers are written are
  // checked too, and parsing would lose both.
  const std::string text = t["breakdown_json"];
  auto b = json::parse(text);
  EXPECT_EQ(text.rfind("{\"applied_charges\":[{", 0), 0u);
  // Parsed with ojson, which keeps the order of the text. The plain json type sorts its keys and
  // would pass this alphabetical list whatever order had been stored.
  EXPECT_EQ(keys_of(ojson::parse(text)),
            (std::vector<std::string>{"applied_charges", "applied_discounts", "cart_discount_total", "discount_total",
                                      "fee_total", "payment_reference", "subtotal", "tax_total"}));
  ASSERT_EQ(b["applied_charges"].size(), 2u);
  // Charges follow sort_order and not id: VAT has id 2 but sort_order 1, so it precedes Service
  // with sort_order 2.
  EXPECT_EQ(b["applied_charges"][0]["name"], "VAT");
  EXPECT_EQ(b["applied_charges"][1]["name"], "Service");
  ASSERT_EQ(b["applied_discounts"].size(), 2u);
  // Discounts are listed newest first, so id 2 comes before id 1, and the inactive id 3 is absent.
  EXPECT_EQ(b["applied_discounts"][0]["id"], 2);
  EXPECT_EQ(b["applied_discounts"][1]["id"], 1);
  EXPECT_EQ(b["payment_reference"], "W-77");
  // Both searches must hit the same position: the three totals have to start at the first key
  // beginning with cart_, stand next to each other and be written as 0.0 rather than 0. The key
  // list above has already shown that such a key exists, so two failed searches cannot match here.
  EXPECT_EQ(text.find("\"cart_discount_total\":0.0,\"discount_total\":0.0,\"fee_total\":0.0"), text.find("\"cart_"));
  EXPECT_EQ(b["subtotal"], 100.0);
}

// Some carts break more than one rule, which fixes the order of the checks: the first has neither
// lines nor a payment method and must report the empty cart.
TEST_F(CheckoutTest, RefusalsInOrderWriteNothing) {
  exec("UPDATE payment_methods SET is_enabled = 0 WHERE method_code = 'maya';"
       "INSERT INTO kiosk_orders (id, queue_number, session_id, status) VALUES (8, 'Q-8', 'S', 'cancelled');");
  // The request is taken by value, so the change goes into a copy that is returned and can sit
  // directly in the case list.
  auto with = [](json r, const char* key, json v) {
    r[key] = std::move(v);
    return r;
  };
  struct Case {
    json request;
    std::string error;
  };
  // Several carts have a good line before the bad one, such as item 2 followed by the unknown item
  // 999. They show that an accepted line leaves no stock change behind when a later line is
  // refused.
  const std::vector<Case> cases = {
      {request(json::array(), " "), "Cart is empty."},
      {request(json::array({ln(1, 1)}), " \u00a0"), "Payment method is required."},
      {request(json::array({ln(1, 1)}), "card"), "Selected payment method is disabled."},
      {request(json::array({ln(1, 1)}), "Maya"), "Selected payment method is disabled."},
      {with(request(json::array({ln(1, 1)}), "gcash"), "payment_reference", "   "),
       "GCash requires a payment reference number."},
      {request(json::array({ln(1, 0)})), "Quantity must be greater than zero."},
      {request(json::array({ln(2, 1), ln(999, 1)})), "Item ID 999 not found."},
      {request(json::array({ln(6, 1)})), "Item 'Old' is archived and cannot be sold."},
      {request(json::array({ln(1, 1.5)})), "Item 'Coffee' allows whole quantity only."},
      {request(json::array({ln(3, 11)})), "Insufficient stock for 'Cup'. Available: 10 pcs."},
      // the whole cart counts: 6 + 6 > 10 refuses the second line
      {request(json::array({ln(3, 6), ln(3, 6)})), "Insufficient stock for 'Cup'. Available: 10 pcs."},
      // Milk: 9 as a line, then 2 x 1 shot = 2 more: 11 > 10
      {request(json::array({ln(5, 9), ln(1, 2, kShot)})), "'Milk' does not have enough stock. Available: 10."},
      // an add-on first, then the item as a line: 2 + 9 > 10
      {request(json::array({ln(1, 2, kShot), ln(5, 9)})), "Insufficient stock for 'Milk'. Available: 10 ml."},
      {request(json::array({ln(1, 1, "{")})), "Modifier selection payload is invalid."},
      {request(json::array({ln(1, 1, R"({"groups":[{"modifier_id":9}]})")})),
       "One or more add-on groups are no longer available."},
      {request(json::array({ln(1, 1)}), "cash", 99.99), "Amount paid (99.99 ) is less than total due (100.00)."},
      {with(request(json::array({ln(1, 1)})), "kiosk_order_id", 8), "Kiosk order is no longer active."},
      {with(request(json::array({ln(1, 1)})), "kiosk_order_id", 77), "Kiosk order is no longer active."},
  };
  // Taken once for the whole loop: since no refusal may write, the state after the last case must
  // still equal the one before the first.
  const json before = state();
  for (const auto& c : cases) {
    EXPECT_EQ(err("process_checkout", {{"request", c.request}}), c.error) << c.request.dump();
    EXPECT_EQ(state(), before) << c.request.dump();
  }
  // The connection is usable afterwards: the same cart goes through once paid in full.
  EXPECT_EQ(ok("process_checkout", {{"request", request(json::array({ln(1, 1)}), "cash", 100)}})["transaction"]
                ["change_amount"],
            0.0);
}

// Totals with fractions of a centavo are paid as the counter shows them (half a centavo up, away from zero):
// the shown total is accepted and leaves no change; the total itself is stored as priced.
TEST_F(CheckoutTest, PaysTotalsToTheCentavo) {
  // Item 2 is sold alone as a single unit, so its price is the whole total. A negative change is a
  // marker for a refusal and not an amount.
  struct Case {
    double price;
    double paid;
    double change;  // negative: refused
  };
  // 12.125 is shown as 12.13, so 12.12 is too little. For 1150.505 the shown total is 1150.51, and
  // a payment of 1151 gives back 0.49. Prices such as 395.665 have no exact binary form, yet they
  // must round up like the exact half in 12.125.
  const std::vector<Case> cases = {
      {12.125, 12.13, 0},     {12.125, 12.12, -1},   {395.665, 395.67, 0},  {395.665, 395.66, -1},
      {1150.505, 1150.51, 0}, {1150.505, 1151, 0.49}, {11.2112, 11.21, 0},  {11.2112, 11.20, -1},
      {100, 100, 0},          {100, 150.5, 50.5},    {0.125, 0.13, 0},
  };
  for (const auto& c : cases) {
    // std::to_string writes six decimals, which is enough for these prices of at most four. All
    // cases share one database, so the price is overwritten each time and the stock of item 2
    // falls with each accepted sale.
    exec("UPDATE inventory_items SET price = " + std::to_string(c.price) + " WHERE id = 2");
    const json req = request(json::array({ln(2, 1)}), "cash", c.paid);
    if (c.change < 0) {
      EXPECT_NE(err("process_checkout", {{"request", req}}).find("is less than total due"), std::string::npos)
          << c.price << " paid " << c.paid;
      continue;
    }
    const json t = ok("process_checkout", {{"request", req}})["transaction"];
    // The stored total keeps its fraction of a centavo, although the change is worked out from the
    // rounded one: 11.2112 is stored while 11.21 settles it exactly.
    EXPECT_DOUBLE_EQ(t["total"].get<double>(), c.price) << c.price;
    EXPECT_DOUBLE_EQ(t["amount_paid"].get<double>(), c.paid) << c.price;
    EXPECT_DOUBLE_EQ(t["change_amount"].get<double>(), c.change) << c.price << " paid " << c.paid;
  }
}

TEST_F(CheckoutTest, ReaderRefusesMalformedRequests) {
  EXPECT_EQ(err("process_checkout"),
            "invalid args `request` for command `process_checkout`: command process_checkout missing required key "
            "request");
  // A request may also be an array with its values in field order. The missing seventh value is
  // the list of lines, and it is reported as a wrong length instead of a missing field.
  EXPECT_EQ(err("process_checkout", {{"request", json::array({"cash", nullptr, nullptr, nullptr, 1, nullptr})}}),
            "invalid args `request` for command `process_checkout`: invalid length 6, expected struct CheckoutRequest "
            "with 7 elements");
}

TEST_F(CheckoutTest, KioskHandOff) {
  exec(
      "INSERT INTO kiosk_orders (id, queue_number, session_id, status, ready_at) VALUES "
      "(5, 'Q-5', 'S-1', 'ready', '2026-01-01 08:00:00'), (6, 'Q-6', 'S-2', 'queued', NULL);");
  // The session id is sent with spaces and must be stored as S-1. The total is 100 + 25 = 125, so
  // the 200 paid is enough for this sale and for its repeat below.
  auto req = request(json::array({ln(1, 1, kShot)}), "cash", 200);
  req["kiosk_session_id"] = " S-1 ";
  req["kiosk_order_id"] = 5;
  auto sale = ok("process_checkout", {{"request", req}});
  const auto id = sale["transaction"]["id"].get<std::int64_t>();
  const std::string reference = sale["transaction"]["reference"];

  auto order = rows("SELECT status, transaction_id, served_at IS NOT NULL, ready_at, accepted_at FROM kiosk_orders "
                    "WHERE id = 5")[0];
  // The serving time cannot be predicted, so the query turns it into 1 for present. ready_at must
  // keep its earlier value, and accepted_at stays null because serving does not fill in steps that
  // were skipped.
  EXPECT_EQ(order, json::array({"served", id, 1, "2026-01-01 08:00:00", nullptr}));
  auto receipt = rows("SELECT session_id, transaction_id, reference, receipt_json, delivered_at FROM "
                      "kiosk_session_receipts")[0];
  EXPECT_EQ(receipt[0], "S-1");
  EXPECT_EQ(receipt[1], id);
  EXPECT_EQ(receipt[2], reference);
  EXPECT_TRUE(receipt[4].is_null());
  const std::string text = receipt[3];
  // Read with ojson because the order of the keys in the stored receipt is checked, and a sorting
  // parser would hide it.
  auto payload = ojson::parse(text);
  EXPECT_EQ(keys_of(payload), (std::vector<std::string>{"created_at", "discount_total", "fee_total", "lines",
                                                        "payment_method_code", "payment_reference",
                                                        "receipt_qr_payload", "reference", "subtotal", "tax_total",
                                                        "total", "transaction_id"}));
  EXPECT_EQ(payload["receipt_qr_payload"], reference);
  EXPECT_EQ(payload["transaction_id"], id);
  EXPECT_EQ(payload["total"], 125.0);
  EXPECT_EQ(keys_of(payload["lines"][0]),
            (std::vector<std::string>{"discount_total", "fee_total", "id", "item_id", "item_name", "line_subtotal",
                                      "line_total", "modifiers_json", "quantity", "tax_total", "transaction_id",
                                      "unit", "unit_price"}));
  EXPECT_TRUE(payload["lines"][0]["modifiers_json"].is_string());

  // A served order cannot be served again; nothing of the second sale stays.
  const json before = state();
  // The repeated request is good in all but the order's status, so comparing the state shows that
  // stock, sale, lines and receipt of the refused sale are all absent.
  EXPECT_EQ(err("process_checkout", {{"request", req}}), "Kiosk order is no longer active.");
  EXPECT_EQ(state(), before);

  // A queued order is served straight away; its other status times stay empty.
  req["kiosk_order_id"] = 6;
  // Without a session the order is still served but no receipt is stored, so the receipt count
  // below stays at 1.
  req["kiosk_session_id"] = nullptr;
  ok("process_checkout", {{"request", req}});
  EXPECT_EQ(rows("SELECT status, accepted_at, preparing_at, ready_at FROM kiosk_orders WHERE id = 6")[0],
            json::array({"served", nullptr, nullptr, nullptr}));
  EXPECT_EQ(rows("SELECT COUNT(*) FROM kiosk_session_receipts")[0][0], 1);

  // A session without an order stores a receipt only; order 0 and a blank session mean no hand-off.
  req["kiosk_order_id"] = 0;
  req["kiosk_session_id"] = "S-9";
  ok("process_checkout", {{"request", req}});
  req["kiosk_session_id"] = " ";
  ok("process_checkout", {{"request", req}});
  // Four sales have gone through by now, but just two of them named a session, so there are two
  // receipts. The blank session of the last sale is treated as none.
  EXPECT_EQ(rows("SELECT session_id FROM kiosk_session_receipts ORDER BY id"), json::parse(R"([["S-1"],["S-9"]])"));
}

TEST_F(CheckoutTest, ReferencesStayUniqueWithinOneMillisecond) {
  // References are TXN- followed by milliseconds since the epoch, so the clock is read in the same
  // unit to know which ones a sale is about to pick.
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  // Every reference of the next two seconds is already taken.
  db([&](db::Connection& c) {
    // One transaction for all 2000 rows avoids a commit per row. If the inserts still took longer
    // than two seconds, the check below would hold anyway, because the clock itself would have
    // passed the occupied range.
    db::Transaction tx(c);
    auto stmt = c.prepare(
        "INSERT INTO sales_transactions (reference, subtotal, total, payment_method_code, amount_paid) "
        "VALUES (?1, 0, 0, 'cash', 0)");
    for (long long n = now; n < now + 2000; ++n) {
      // SQLite refuses to bind new values to a statement that has been run and not reset, so the
      // reset comes before the bind.
      stmt.reset();
      stmt.bind(1, "TXN-" + std::to_string(n)).run();
    }
    tx.commit();
  });
  auto sale = ok("process_checkout", {{"request", request(json::array({ln(2, 1)}))}});
  const std::string reference = sale["transaction"]["reference"];
  // substr(4) drops the TXN- prefix. The checkout must have moved past the occupied numbers
  // instead of failing on a duplicate reference.
  EXPECT_GE(std::stoll(reference.substr(4)), now + 2000) << reference;
  std::set<std::string> seen{reference};
  // These sales follow one another quickly enough that some may fall into the same millisecond.
  // insert() returns false in second for a reference that was seen before.
  for (int i = 0; i < 20; ++i) {
    auto s = ok("process_checkout", {{"request", request(json::array({ln(2, 1)}))}});
    EXPECT_TRUE(seen.insert(s["transaction"]["reference"]).second);
  }
}

class SalesHistoryTest : public CheckoutTest {};

TEST_F(SalesHistoryTest, RecentSalesLimits) {
  EXPECT_EQ(ok("list_recent_sales").dump(), "[]");
  // 600 rows are more than the cap of 500, so the cap can be told apart from simply running out of
  // sales.
  db([](db::Connection& c) {
    db::Transaction tx(c);
    auto stmt = c.prepare(
        "INSERT INTO sales_transactions (reference, subtotal, total, payment_method_code, amount_paid) "
        "VALUES (?1, 1, 1, 'cash', 1)");
    for (int i = 1; i <= 600; ++i) {
      stmt.reset();
      stmt.bind(1, "R-" + std::to_string(i)).run();
    }
    tx.commit();
  });
  struct Case {
    json limit;
    std::size_t count;
  };
  // The discarded value marks the case where the limit argument is not sent at all, which differs
  // from sending null. Missing, null, 0 and negative limits give 30, and 100000 is cut to 500.
  const std::vector<Case> cases = {{json(json::value_t::discarded), 30}, {nullptr, 30}, {0, 30}, {-5, 30},
                                   {1, 1}, {500, 500}, {100000, 500}};
  for (const auto& c : cases) {
    json args = json::object();
    if (!c.limit.is_discarded()) args["limit"] = c.limit;
    auto list = ok("list_recent_sales", args);
    ASSERT_EQ(list.size(), c.count) << c.limit.dump();
    // Sorted by reference text, R-99 would come before R-600, so this also shows that the list
    // goes by age and not by reference.
    EXPECT_EQ(list[0]["reference"], "R-600");
  }
  EXPECT_EQ(err("list_recent_sales", {{"limit", 1.5}}),
            "invalid args `limit` for command `list_recent_sales`: invalid type: floating point `1.5`, expected i64");
}

TEST_F(SalesHistoryTest, SearchFindsAnySaleByReferenceOrDay) {
  // 1,000 sales, one every hour from 2025-01-01 00:00 UTC; the newest 500 are all a plain list can reach.
  db([](db::Connection& c) {
    db::Transaction tx(c);
    auto stmt = c.prepare(
        "INSERT INTO sales_transactions (reference, subtotal, total, payment_method_code, amount_paid, created_at) "
        "VALUES (?1, 1, 1, 'cash', 1, datetime('2025-01-01 00:00:00', '+' || ?2 || ' hours'))");
    for (int i = 0; i < 1000; ++i) {
      stmt.reset();
      // The number in the reference and created_at both advance by one hour, so row i can be
      // worked out from either. The LL suffix is needed: 999 x 3600000 is 3596400000, more than a
      // 32-bit int can hold.
      stmt.bind(1, "TXN-" + std::to_string(1735689600000 + i * 3600000LL)).bind(2, i).run();
    }
    tx.commit();
  });
  auto references = [](const json& list) {
    std::vector<std::string> out;
    for (const auto& sale : list) out.push_back(sale["reference"]);
    return out;
  };
  struct Case {
    json args;
    std::vector<std::string> expected;
  };
  // The start of a time range is included and its end is not: 16:00 to 19:00 gives hours 16, 17
  // and 18. Hour 16 is 1735689600000 + 16 x 3600000 = 1735747200000, the last of the three because
  // the newest comes first.
  const std::vector<Case> cases = {
      // the oldest sale, by its whole reference, lower-cased and padded
      {{{"search", "  txn-1735689600000 "}}, {"TXN-1735689600000"}},
      // a beginning shared by three sales, highest reference first, within the limit
      {{{"search", "TXN-173569"}, {"limit", 2}}, {"TXN-1735696800000", "TXN-1735693200000"}},
      {{{"search", "TXN-9"}}, {}},
      // three hours of an old day, newest first
      {{{"createdFrom", "2025-01-01 16:00:00"}, {"createdBefore", "2025-01-01 19:00:00"}},
       {"TXN-1735754400000", "TXN-1735750800000", "TXN-1735747200000"}},
      // a day and a reference together
      {{{"search", "TXN-17357472"}, {"createdFrom", "2025-01-01 16:00:00"}, {"createdBefore", "2025-01-02 16:00:00"}},
       {"TXN-1735747200000"}},
      {{{"createdFrom", "2030-01-01 00:00:00"}}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(references(ok("list_recent_sales", c.args)), c.expected) << c.args.dump();

  // A blank search is no search: the newest sales, as without one.
  EXPECT_EQ(ok("list_recent_sales", {{"search", " "}, {"limit", 1}})[0]["reference"], "TXN-1739286000000");
  // A whole year asks for no more than the limit, newest first.
  const auto year = ok("list_recent_sales", {{"createdFrom", "2025-01-01 00:00:00"}, {"limit", 1000}});
  // The requested 1000 is cut to 500. The list starts at row 999 and its last entry is row 500:
  // 1735689600000 + 500 x 3600000 = 1737489600000.
  ASSERT_EQ(year.size(), 500u);
  EXPECT_EQ(year[0]["reference"], "TXN-1739286000000");
  EXPECT_EQ(year[499]["reference"], "TXN-1737489600000");
  // Both searches read an index.
  const auto plan = [&](const std::string& where) {
    // SQLite describes an index lookup with the word USING and a full table scan without it. The
    // conditions are written out here in the test, so they have to be kept in step with the
    // searches they represent.
    return rows("EXPLAIN QUERY PLAN SELECT id FROM sales_transactions WHERE " + where).dump();
  };
  EXPECT_NE(plan("reference >= 'TXN-1' AND reference < 'TXN-2' ORDER BY reference DESC").find("USING"), std::string::npos);
  EXPECT_NE(plan("created_at >= '2025' ORDER BY created_at DESC, id DESC").find("idx_sales_transactions_created_at"),
            std::string::npos);
  EXPECT_EQ(err("list_recent_sales", {{"search", 5}}),
            "invalid args `search` for command `list_recent_sales`: invalid type: integer `5`, expected a string");
}

TEST_F(SalesHistoryTest, LookupAndReprint) {
  // An unknown id is an error for both commands, not an empty reply. The sum of reprint counts
  // further down also shows that the failed reprint counted nowhere.
  EXPECT_EQ(err("get_sale_transaction", {{"transactionId", 42}}), "Query returned no rows");
  EXPECT_EQ(err("record_sale_reprint", {{"transactionId", 42}}), "Query returned no rows");
  // The items are sent in the order 2, 1, 3 so that a list sorted by item id would fail: the lines
  // must come back as they stood in the cart.
  auto sale = ok("process_checkout", {{"request", request(json::array({ln(2, 1), ln(1, 1), ln(3, 2)}))}});
  const auto id = sale["transaction"]["id"];
  auto detail = ok("get_sale_transaction", {{"transactionId", id}});
  std::vector<std::string> names;
  for (auto& l : detail["lines"]) names.push_back(l["item_name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"Bagel", "Coffee", "Cup"}));

  auto first = ok("record_sale_reprint", {{"transactionId", id}});
  // The reprint returns the 16 transaction fields without the lines, with the count already
  // raised.
  EXPECT_EQ(keys_of(first).size(), 16u);
  EXPECT_EQ(first["reprint_count"], 1);
  EXPECT_TRUE(first["last_reprinted_at"].is_string());
  EXPECT_EQ(ok("record_sale_reprint", {{"transactionId", id}})["reprint_count"], 2);
  EXPECT_EQ(rows("SELECT SUM(reprint_count) FROM sales_transactions")[0][0], 2);

  // Restored rows: a line without an item id reads as null; a text total fails the read.
  exec("UPDATE sales_transaction_lines SET item_id = NULL WHERE item_name = 'Cup'");
  EXPECT_TRUE(ok("get_sale_transaction", {{"transactionId", id}})["lines"][2]["item_id"].is_null());
  // SQLite keeps text that does not look like a number even in a numeric column, so the bad value
  // reaches the reader. Index 6 counts from 0 in the column order id, reference, subtotal,
  // discount, tax, fee, total.
  exec("UPDATE sales_transactions SET total = 'x'");
  EXPECT_EQ(err("list_recent_sales"), "Invalid column type Text at index: 6, name: total");
}

TEST_F(CheckoutTest, FailedCommitIsRolledBack) {
  // A deferred foreign key that no parent satisfies makes the COMMIT itself fail.
  exec(
      "CREATE TABLE commit_guard_parent (id INTEGER PRIMARY KEY);"
      "CREATE TABLE commit_guard (parent_id INTEGER REFERENCES commit_guard_parent(id) DEFERRABLE INITIALLY "
      "DEFERRED);"
      "CREATE TRIGGER commit_guard_sale AFTER INSERT ON sales_transactions BEGIN "
      "INSERT INTO commit_guard (parent_id) VALUES (404); END;");
  // The trigger's row is accepted when the sale is inserted and is checked at COMMIT, so by the
  // time of the failure the sale, its lines and the stock changes have all been written within the
  // transaction.
  const json before = state();
  EXPECT_EQ(err("process_checkout", {{"request", request(json::array({ln(1, 1, kShot), ln(2, 1)}))}}),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(state(), before);
  // SQLite leaves the transaction open when a COMMIT fails on a deferred foreign key. Without an
  // explicit rollback the next checkout could not begin its own transaction on this connection.
  EXPECT_FALSE(db([](db::Connection& c) { return c.in_transaction(); }));
  exec("DROP TRIGGER commit_guard_sale");
  ok("process_checkout", {{"request", request(json::array({ln(2, 1)}))}});
  EXPECT_EQ(rows("SELECT COUNT(*) FROM sales_transactions")[0][0], 1);
}

// Calls insert_sale directly, without the pricing and payment checks of the checkout, to show
// which totals it trusts and which it adds up itself.
TEST_F(SalesHistoryTest, InsertSaleFillsMissingTotalsFromLines) {
  NewSale sale;
  sale.payment_method_code = "cash";
  sale.amount_paid = 100;
  sale.subtotal = 0;  // not above 0: taken from the lines
  sale.total = -1;
  sale.tax_total = 7;  // given: kept
  // The values go in by position and most of them are plain numbers, so a swapped pair would still
  // compile. The first line's total is 30 - 0 + 1 + 0 = 31, the second's 20 - 5 + 1 + 0 = 16.
  sale.lines.push_back(NewSaleLine{2, "Bagel", "pcs", 1, 30, 30, 0, 1, 0, std::nullopt, 31});
  sale.lines.push_back(NewSaleLine{std::nullopt, "Misc", "pcs", 1, 20, 20, 5, 1, 0, "{}", 16});
  auto detail = db([&](db::Connection& c) {
    db::Transaction tx(c);
    auto d = insert_sale(c, sale);
    tx.commit();
    return d;
  });
  // Missing totals are sums over the lines: 30 + 20 = 50 and 31 + 16 = 47. The total is not
  // derived from the other totals, since 50 - 5 + 7 would be 52. The given tax of 7 stands
  // although the lines add up to 2, and the change is 100 - 47 = 53.
  EXPECT_EQ(detail.transaction.subtotal, 50);
  EXPECT_EQ(detail.transaction.total, 47);
  EXPECT_EQ(detail.transaction.tax_total, 7);
  EXPECT_EQ(detail.transaction.discount_total, 5);
  EXPECT_EQ(detail.transaction.change_amount, 53);
  ASSERT_EQ(detail.lines.size(), 2u);
  EXPECT_FALSE(detail.lines[1].item_id);
  EXPECT_EQ(to_ojson(detail), ok("get_sale_transaction", {{"transactionId", detail.transaction.id}}));
  // An underpayment never gives a negative change.
  sale.amount_paid = 10;
  // insert_sale stores an underpaid sale instead of refusing it; the check against the total due
  // belongs to the checkout. Here 10 - 47 would be -37, and the change is held at 0.
  auto short_paid = db([&](db::Connection& c) { return insert_sale(c, sale); });
  EXPECT_EQ(short_paid.transaction.change_amount, 0);
}

// The total the screen showed travels as expectedTotal: a sale whose total due differs from it by a centavo
// (the owner changed a price after the cart was priced) is refused with both totals as money text and writes
// nothing; within the centavo it is sold. Without it the checkout is as before.
TEST_F(CheckoutTest, ExpectedTotalRefusesASaleWhosePricesChanged) {
  exec("INSERT INTO catalog_charges (name, charge_type, scope, rate_percent) VALUES ('VAT', 'tax', 'overall', 12);"
       "UPDATE inventory_items SET price = 97.5 WHERE id = 1;");
  // 2 x 97.50 + 50 = 245, VAT 29.40: 274.40 due; the screen still showed 2 x 100 + 50 with VAT, 280.00.
  const json req = request(json::array({ln(1, 2), ln(2, 1)}), "cash", 400);
  const json before = state();
  EXPECT_EQ(err("process_checkout", {{"request", req}, {"expectedTotal", 280}}),
            "Prices changed since the cart was priced: the total due is now 274.40, not 280.00. Check the cart and "
            "take the payment again.");
  EXPECT_EQ(state(), before);
  // 274.404 and the total due both come to 274.40 in money text, so the sale passes. The tolerance
  // of 1e-9 allows for binary rounding in 245 x 1.12.
  EXPECT_NEAR(ok("process_checkout", {{"request", req}, {"expectedTotal", 274.404}})["transaction"]["total"].get<double>(),
              274.4, 1e-9);
  // An explicit null counts as no expected total. The change is 400 - 274.40 = 125.60.
  EXPECT_EQ(ok("process_checkout", {{"request", req}, {"expectedTotal", nullptr}})["transaction"]["change_amount"], 125.6);
  EXPECT_NEAR(ok("process_checkout", {{"request", req}})["transaction"]["total"].get<double>(), 274.4, 1e-9);
  // The amount-paid refusal writes its amounts as money text too.
  EXPECT_EQ(err("process_checkout", {{"request", request(json::array({ln(1, 2), ln(2, 1)}), "cash", 274.39)}}),
            "Amount paid (274.39 ) is less than total due (274.40).");
}
