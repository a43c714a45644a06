// Stock movements, stock counts, low-stock alerts, and the checkout and kiosk item listings.
#include "backend/repositories/inventory.hpp"
#include "support/inventory_inputs.hpp"
#include "support/test_support.hpp"

using namespace korvane;
using namespace korvane::testing;


// Common base of the tests below. Its helpers create items through the real command but read stock
// and ledger rows straight from the database, so a test can compare what a command replies with
// what was stored.
class InventoryStockTest : public AppFixture {
 protected:
  // The item goes through create_inventory_item, so it must pass that command's own checks. A
  // field not named in changes keeps the figure from item_input; AdjustmentRefusalsInOrder relies
  // on a starting stock of 10.
  std::int64_t create(const std::string& name, const json& changes = json::object()) {
    return ok("create_inventory_item", {{"input", item_input(name, changes)}})["id"].get<std::int64_t>();
  }
  // Reads the stored figure, not a reply. The result of the lookup is dereferenced unchecked, so
  // the id must belong to an existing item.
  double stock_of(std::int64_t id) {
    return db([&](db::Connection& c) { return get_inventory_item(c, id)->stock_qty; });
  }
  // Counts the rows of every item together. Creating an item with opening stock adds no row, so a
  // test that has only created items starts from 0.
  std::int64_t movement_count() {
    return db([](db::Connection& c) { return query_int(c, "SELECT COUNT(1) FROM inventory_stock_movements"); });
  }
};

// ---- stock movements ----

TEST_F(InventoryStockTest, AdjustmentWritesTheMovementAndChangesStock) {
  auto id = create("Cola", {{"stock_qty", 3}});
  // The trailing space, the negative cost and the empty note are there to show that none of them
  // is trimmed, refused or turned into null. The stock goes from 3 to 3 - 10 = -7.
  auto m = ok("adjust_inventory_stock",
              {{"itemId", id}, {"movementType", "damage "}, {"quantity", -10}, {"unitCost", -1.5}, {"note", ""}});
  EXPECT_EQ(keys_of(m), (std::vector<std::string>{"id", "item_id", "item_name", "movement_type", "quantity", "unit_cost",
                                            "note", "created_at"}));
  EXPECT_EQ(m["item_id"], id);
  EXPECT_EQ(m["item_name"], "Cola");
  EXPECT_EQ(m["movement_type"], "damage ");  // stored as sent
  // Comparing the dumped text also pins the number's kind: the quantity was sent as the integer
  // -10 and must come back as a floating point number.
  EXPECT_EQ(m["quantity"].dump(), "-10.0");
  EXPECT_EQ(m["unit_cost"].dump(), "-1.5");
  EXPECT_EQ(m["note"], "");  // an empty note stays an empty text
  EXPECT_EQ(m["created_at"].get<std::string>().size(), 19u);
  EXPECT_DOUBLE_EQ(stock_of(id), -7);  // never floored at zero

  // Leaving out unitCost and note gives null for both, which is distinct from the empty note
  // above. An empty movement type is accepted too.
  auto bare = ok("adjust_inventory_stock", {{"itemId", id}, {"movementType", ""}, {"quantity", 1}});
  EXPECT_EQ(bare["movement_type"], "");
  EXPECT_TRUE(bare["unit_cost"].is_null());
  EXPECT_TRUE(bare["note"].is_null());
}

TEST_F(InventoryStockTest, AdjustmentRefusalsInOrder) {
  auto whole = create("Cola");
  auto decimal = create("Rice", {{"allows_decimal", true}});
  // The cases run in order on the same two items, so accepted quantities add up in the stock. The
  // whole-unit check has a small tolerance: 2.00000005 is 0.00000005 away from 2 and passes, while
  // 2.0000002 is 0.0000002 away and is refused. An item that allows decimals skips this check but
  // not the zero check.
  struct Case {
    std::int64_t item;
    double quantity;
    const char* expected;  // null: accepted
  } cases[] = {
      {999999, 0, "Item not found."},  // the item check comes before the zero check
      {whole, 0, "Quantity cannot be zero."},
      {whole, -0.0, "Quantity cannot be zero."},
      {whole, 2.5, "Item 'Cola' only accepts whole quantities."},
      {whole, 2.0000002, "Item 'Cola' only accepts whole quantities."},
      {whole, 2.00000005, nullptr},
      {whole, -3, nullptr},
      {decimal, 2.5, nullptr},
      {decimal, 0, "Quantity cannot be zero."},
  };
  for (const auto& c : cases) {
    // Taken anew for each case, because earlier accepted cases have already added rows.
    auto before = movement_count();
    auto r = call("adjust_inventory_stock", {{"itemId", c.item}, {"movementType", "adjustment"}, {"quantity", c.quantity}});
    if (c.expected) {
      EXPECT_FALSE(r.ok) << c.quantity;
      EXPECT_EQ(r.error, c.expected) << c.quantity;
      EXPECT_EQ(movement_count(), before);
    } else {
      EXPECT_TRUE(r.ok) << c.quantity << ": " << r.error;
      EXPECT_EQ(r.value["quantity"].get<double>(), c.quantity);  // used as sent, not rounded
      EXPECT_EQ(movement_count(), before + 1);
    }
  }
  // An exact comparison of doubles works because the sum is written in the order the accepted
  // changes were applied. A new accepted case for this item must be added here at the same place
  // in the sequence.
  EXPECT_EQ(stock_of(whole), 10 + 2.00000005 - 3);
}

TEST_F(InventoryStockTest, StockCountWritesTheDifference) {
  auto id = create("Cola", {{"stock_qty", 4}});
  // Counting 4 when the stock is already 4 gives a difference of 0. An adjustment of 0 is refused,
  // but a count of the same figure is still recorded.
  auto same = ok("set_inventory_stock", {{"itemId", id}, {"newStockQty", 4}, {"note", "Manual stock count"}});
  EXPECT_EQ(same["movement_type"], "stock_count");
  EXPECT_EQ(same["quantity"].dump(), "0.0");  // every count leaves a ledger row
  EXPECT_EQ(same["note"], "Manual stock count");

  // The difference is the new figure minus the old: -2 - 4 = -6. A negative count is accepted.
  auto down = ok("set_inventory_stock", {{"itemId", id}, {"newStockQty", -2}});
  EXPECT_EQ(down["quantity"].dump(), "-6.0");
  EXPECT_TRUE(down["note"].is_null());
  EXPECT_DOUBLE_EQ(stock_of(id), -2);

  // The whole-unit check reads the counted figure, not the difference.
  db([&](db::Connection& c) { c.prepare("UPDATE inventory_items SET stock_qty = 2.5 WHERE id = ?1").bind(1, id).run(); });
  // From 2.5 to 3 the difference is 0.5, which a whole-unit item would not accept as an
  // adjustment. It passes because the counted figure, 3, is whole; 3.5 below is refused for the
  // opposite reason.
  EXPECT_EQ(ok("set_inventory_stock", {{"itemId", id}, {"newStockQty", 3}})["quantity"].dump(), "0.5");
  EXPECT_EQ(err("set_inventory_stock", {{"itemId", id}, {"newStockQty", 3.5}}),
            "Item 'Cola' only accepts whole quantities.");
  EXPECT_EQ(err("set_inventory_stock", {{"itemId", 424242}, {"newStockQty", 1}}), "Item not found.");

  // Fractions add up as SQLite adds them.
  auto rice = create("Rice", {{"allows_decimal", true}, {"stock_qty", 0.2}});
  // The expected value is written as the same subtraction of doubles, because a rounded literal
  // such as 0.7 need not be the identical double.
  EXPECT_EQ(ok("set_inventory_stock", {{"itemId", rice}, {"newStockQty", 0.9}})["quantity"].get<double>(), 0.9 - 0.2);
  // A count adds the difference to the old stock instead of storing the counted figure, so the
  // exact expectation is this sum and not the literal 0.9.
  EXPECT_EQ(stock_of(rice), 0.2 + (0.9 - 0.2));
}

TEST_F(InventoryStockTest, ApplyStockMovementIsAllOrNothing) {
  auto id = create("Cola", {{"stock_qty", 5}});
  // No item: the no-row text, nothing written.
  EXPECT_THROW(
      {
        try {
          // The inner catch checks the message and rethrows, so that the surrounding EXPECT_THROW
          // can check the type as well.
          db([&](db::Connection& c) { apply_stock_movement(c, 999, "sale", -1, std::nullopt, std::nullopt); });
        } catch (const db::DbError& e) {
          EXPECT_STREQ(e.what(), "Query returned no rows");
          throw;
        }
      },
      db::DbError);
  // The ledger row fails after the stock update: the stock update is undone too.
  db([](db::Connection& c) {
    // RAISE(ABORT) undoes only the failing insert, not statements that ran before it, so the stock
    // update disappears only if the code rolls back its own transaction. A TEMP trigger belongs to
    // one connection, so this also needs the commands to run on the connection that db() hands
    // out.
    c.execute(
        "CREATE TEMP TRIGGER refuse_movement BEFORE INSERT ON inventory_stock_movements "
        "BEGIN SELECT RAISE(ABORT, 'ledger refused'); END");
  });
  EXPECT_EQ(err("adjust_inventory_stock", {{"itemId", id}, {"movementType", "adjustment"}, {"quantity", 3}}),
            "ledger refused");
  EXPECT_EQ(err("set_inventory_stock", {{"itemId", id}, {"newStockQty", 9}}), "ledger refused");
  EXPECT_DOUBLE_EQ(stock_of(id), 5);
  // Neither refused command left a row, and creating the item wrote none.
  EXPECT_EQ(movement_count(), 0);
  db([](db::Connection& c) {
    // A failed call must also close its transaction; one left open would swallow the writes that
    // follow on this connection.
    EXPECT_FALSE(c.in_transaction());
    // The trigger has to go before the next step, which needs a ledger insert to succeed.
    c.execute("DROP TRIGGER refuse_movement");
  });

  // Inside a caller's transaction it joins that transaction.
  db([&](db::Connection& c) {
    // There is no commit on purpose: tx rolls back when the lambda ends. Had apply_stock_movement
    // committed by itself, the stock would be 3 and the ledger would hold one row, and the two
    // checks after this block would fail.
    db::Transaction tx(c);
    auto m = apply_stock_movement(c, id, "sale", -2, std::nullopt, std::string("sale via Cash"));
    EXPECT_EQ(m.note, "sale via Cash");
    EXPECT_TRUE(c.in_transaction());
  });  // rolled back
  EXPECT_DOUBLE_EQ(stock_of(id), 5);
  EXPECT_EQ(movement_count(), 0);
}

TEST_F(InventoryStockTest, MovementListLimitsAndOrder) {
  auto a = create("Cola");
  auto b = create("Tea");
  db([&](db::Connection& c) {
    db::Transaction tx(c);
    // Odd quantities go to a and even ones to b, 300 rows each. One transaction around the loop
    // avoids 600 separate commits.
    for (int i = 1; i <= 600; ++i) apply_stock_movement(c, i % 2 ? a : b, "adjustment", i, std::nullopt, std::nullopt);
    tx.commit();
  });
  // A missing or null limit gives 200 rows, a limit of 0 or less gives 100, and one above 500 is
  // cut to 500. The item filter applies before the limit: with limit 1000, item a still yields its
  // 300 rows.
  struct Case {
    json args;
    size_t expected;
  } cases[] = {
      {json::object(), 200},           {{{"limit", nullptr}}, 200}, {{{"limit", 0}}, 100},
      {{{"limit", -5}}, 100},          {{{"limit", 1000}}, 500},    {{{"limit", 500}}, 500},
      {{{"limit", 499}}, 499},         {{{"limit", 1}}, 1},         {{{"itemId", a}, {"limit", 1000}}, 300},
      {{{"itemId", 999999}}, 0},
  };
  for (const auto& c : cases) {
    auto list = ok("list_inventory_movements", c.args);
    EXPECT_EQ(list.size(), c.expected) << c.args.dump();
    for (size_t i = 1; i < list.size(); ++i) EXPECT_GT(list[i - 1]["id"], list[i]["id"]);  // newest first
  }
  auto only_a = ok("list_inventory_movements", {{"itemId", a}, {"limit", 2}});
  // Item a received 1, 3, 5 and so on up to 599, so its two newest rows are 599 and 597.
  EXPECT_EQ(only_a[0]["quantity"].dump(), "599.0");
  EXPECT_EQ(only_a[1]["quantity"].dump(), "597.0");

  // The item's current name shows on its movements.
  auto in = item_input("Cola Zero");
  ok("update_inventory_item", {{"itemId", a}, {"input", in}});
  EXPECT_EQ(ok("list_inventory_movements", {{"itemId", a}, {"limit", 1}})[0]["item_name"], "Cola Zero");
  // The JSON number kind decides, not the value: 2.0 is whole but is still refused as an integer
  // argument.
  EXPECT_EQ(err("list_inventory_movements", {{"limit", 2.0}}),
            "invalid args `limit` for command `list_inventory_movements`: invalid type: floating point `2.0`, "
            "expected i64");
}

TEST_F(InventoryStockTest, LowStockAlerts) {
  // An item is listed when it is active, its reorder level is above zero and its stock is at or
  // below that level. "No level" has 0 in stock against a level of 0 and stays out. Add-ons are
  // included here, although the checkout listing leaves them out.
  create("beta", {{"stock_qty", 1}, {"reorder_level", 5}});
  create("Alpha", {{"stock_qty", 1}, {"reorder_level", 2}, {"unit", "kg"}});
  create("At level", {{"stock_qty", 2}, {"reorder_level", 2}});
  create("Above", {{"stock_qty", 3}, {"reorder_level", 2}});
  create("No level", {{"stock_qty", 0}, {"reorder_level", 0}});
  create("Archived", {{"stock_qty", 0}, {"reorder_level", 2}, {"is_active", false}});
  create("Addon stock", {{"stock_qty", 0}, {"reorder_level", 2}, {"item_type", "addon"}});
  auto list = ok("list_low_stock_alerts");
  // Lowest stock comes first: 0, 1, 1, 2. The tie at 1 is settled by name, since beta was created
  // before Alpha. Sorting by shortfall would have put beta first, as it is 4 below its level.
  EXPECT_EQ(names_of(list), (std::vector<std::string>{"Addon stock", "Alpha", "beta", "At level"}));
  // The id is 2 because Alpha is the second item created in a fresh database. The exact text also
  // pins field order and the decimal form of the figures.
  EXPECT_EQ(list[1].dump(), R"({"item_id":2,"name":"Alpha","stock_qty":1.0,"reorder_level":2.0,"unit":"kg"})");
}

// ---- checkout and kiosk listings ----

TEST_F(InventoryStockTest, ListingMembership) {
  // Checkout takes active items whose type is not addon or variant in whatever letter case. The
  // kiosk also needs show_on_kiosk, and drops an item at zero stock only if hide_when_out_of_stock
  // is set; with 0.5 left it still shows.
  struct Case {
    const char* name;
    json changes;
    bool checkout;
    bool kiosk;
  } cases[] = {
      {"Plain", json::object(), true, true},
      {"Sold out hidden", {{"hide_when_out_of_stock", true}, {"stock_qty", 0}}, true, false},
      {"Fraction left", {{"hide_when_out_of_stock", true}, {"stock_qty", 0.5}, {"allows_decimal", true}}, true, true},
      {"Negative shown", {{"stock_qty", 0}}, true, true},
      {"Off kiosk", {{"show_on_kiosk", false}}, true, false},
      {"Archived", {{"is_active", false}}, false, false},
      {"Addon lower", {{"item_type", "addon"}}, false, false},
      {"Addon mixed", {{"item_type", "AdDoN"}}, false, false},
      {"Variant upper", {{"item_type", "VARIANT"}}, false, false},
      {"Combo", {{"item_type", "combo"}}, true, true},
  };
  for (const auto& c : cases) {
    auto id = create(c.name, c.changes);
    if (std::string(c.name) == "Negative shown") {
      // Takes the stock from 0 to -2, to show that stock below zero alone hides nothing when the
      // hide flag is not set.
      ok("adjust_inventory_stock", {{"itemId", id}, {"movementType", "adjustment"}, {"quantity", -2}});
    }
  }
  // A type with surrounding spaces is not an add-on to the listings (types are stored trimmed).
  db([](db::Connection& c) { c.execute("UPDATE inventory_items SET item_type = ' addon' WHERE name = 'Combo'"); });
  std::vector<std::string> checkout, kiosk;
  for (const auto& c : cases) {
    if (c.checkout) checkout.push_back(c.name);
    if (c.kiosk) kiosk.push_back(c.name);
  }
  // The listings sort by category and then by name in byte order. These items share one category,
  // so a plain std::string sort gives the same order; a case with its own category would break
  // that.
  std::sort(checkout.begin(), checkout.end());
  std::sort(kiosk.begin(), kiosk.end());
  EXPECT_EQ(names_of(ok("list_checkout_catalog")), checkout);
  EXPECT_EQ(names_of(ok("list_kiosk_catalog")), kiosk);  // no store row yet: the kiosk counts as on
}

TEST_F(InventoryStockTest, KioskSwitchGatesTheKioskList) {
  create("Latte");
  db([](db::Connection& c) { c.execute("INSERT INTO store_settings (id, store_name) VALUES (1, 'Shop')"); });
  // Among integers only 1 switches the kiosk on; 0, 2 and -1 give an empty list. The text 'on'
  // counts as on.
  struct Case {
    const char* value;
    size_t expected;
  } cases[] = {{"0", 0}, {"1", 1}, {"2", 0}, {"-1", 0}, {"'on'", 1}, {"1.0", 1}};
  for (const auto& c : cases) {
    // The value is pasted in as an SQL literal instead of being bound, so that each case keeps its
    // own SQL type, such as the quoted text.
    db([&](db::Connection& conn) { conn.execute(std::string("UPDATE store_settings SET kiosk_enabled = ") + c.value); });
    EXPECT_EQ(ok("list_kiosk_catalog").size(), c.expected) << c.value;
    // The checkout list ignores the kiosk switch.
    EXPECT_EQ(ok("list_checkout_catalog").size(), 1u) << c.value;
  }
}

TEST_F(InventoryStockTest, ListingOrderAndSearch) {
  create("Iced Coffee", {{"category", "drinks"}});
  create("Water", {{"category", "Drinks"}, {"sku", "COFFEE-FREE"}});
  create("Americano", {{"category", "Drinks"}, {"barcode", "480"}});
  create("bagel", {{"category", "Bakery"}, {"machine_part_id", "b_1"}});
  create("Zebra cake", {{"category", "Bakery"}});
  // Category then name, byte order: upper case before lower case.
  EXPECT_EQ(names_of(ok("list_checkout_catalog")),
            (std::vector<std::string>{"Zebra cake", "bagel", "Americano", "Water", "Iced Coffee"}));
  // The text is trimmed, including the wide space U+3000, and a blank one means no filter. It is
  // then matched as one run, without regard to case, against name, SKU, barcode and machine part
  // id: "CoFfEe" finds Water by its SKU, while "ice coffee" finds nothing because "Iced Coffee"
  // does not contain that run.
  struct Case {
    json search;
    std::vector<std::string> expected;
  } cases[] = {
      {nullptr, {"Zebra cake", "bagel", "Americano", "Water", "Iced Coffee"}},
      {" \t\u3000", {"Zebra cake", "bagel", "Americano", "Water", "Iced Coffee"}},
      {"CoFfEe", {"Water", "Iced Coffee"}},
      {" 48 ", {"Americano"}},
      {"%", {"Zebra cake", "bagel", "Americano", "Water", "Iced Coffee"}},  // LIKE's any-run wildcard
      {"b_1", {"bagel"}},
      {"W_ter", {"Water"}},                                                 // LIKE's one-character wildcard
      {"ice coffee", {}},
      {"' OR 1=1 --", {}},  // bound as a parameter: plain text
      {"\\%", {}},          // no escape character: a backslash is an ordinary character
  };
  for (const auto& c : cases) {
    json args = json::object();
    // For the null case the key is left out altogether, so it covers a call without a search
    // argument.
    if (!c.search.is_null()) args["search"] = c.search;
    EXPECT_EQ(names_of(ok("list_checkout_catalog", args)), c.expected) << c.search.dump();
  }
  EXPECT_EQ(err("list_checkout_catalog", {{"search", 5}}),
            "invalid args `search` for command `list_checkout_catalog`: invalid type: integer `5`, expected a string");
}

// The checkout screen's reads: a page of the catalog (search, shown category, offset), the shown categories
// and the sellable items among some ids.
class CheckoutCatalogPagesTest : public InventoryStockTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, because create() needs the running application.
    InventoryStockTest::SetUp();
    create("Iced Coffee", {{"category", "drinks"}});
    water = create("Water", {{"category", "Drinks"}, {"sku", "COFFEE-FREE"}});
    create("Americano", {{"category", "Drinks"}, {"barcode", "480"}});
    create("bagel", {{"category", "Bakery"}, {"machine_part_id", "b_1"}});
    create("Zebra cake", {{"category", "Bakery"}});
    create("Named General", {{"category", "General"}});
    plain = create("Plain");
    addon = create("Extra shot", {{"item_type", "addon"}});
    archived = create("Archived", {{"is_active", false}});
    // A blank category (written before categories were required) shows as "General".
    db([&](db::Connection& c) { c.prepare("UPDATE inventory_items SET category = ' ' WHERE id = ?1").bind(1, plain).run(); });
  }
  // Ids kept for lookups by id. The add-on and the archived item are there to be left out of the
  // results.
  std::int64_t water = 0, plain = 0, addon = 0, archived = 0;
};

TEST_F(CheckoutCatalogPagesTest, PagesFollowTheCatalogOrderSearchAndCategory) {
  // The whole list's order: category then name, byte order.
  const std::vector<std::string> all{"Plain", "Zebra cake", "bagel", "Americano", "Water", "Named General", "Iced Coffee"};
  // Sorting uses the stored category, not the shown one: Plain's single space sorts before
  // "Bakery", so it is first and apart from "Named General". Seven of the nine items are sellable;
  // the add-on and the archived one are not.
  EXPECT_EQ(names_of(ok("list_checkout_catalog")), all);
  // The total counts every match before limit and offset, so an offset of 100 gives no items but
  // still a total of 7. The category filter compares the shown category with exact case: "General"
  // finds Plain too, and "Drinks" leaves out "drinks". An empty category matches nothing, unlike a
  // blank search, which means no filter.
  struct Case {
    json args;
    std::vector<std::string> expected;
    std::int64_t total;
  } cases[] = {
      {{{"limit", 2}}, {"Plain", "Zebra cake"}, 7},
      {{{"limit", 2}, {"offset", 2}}, {"bagel", "Americano"}, 7},
      {{{"limit", 500}, {"offset", 6}}, {"Iced Coffee"}, 7},
      {{{"limit", 5}, {"offset", 100}}, {}, 7},
      {{{"limit", 10}, {"category", "General"}}, {"Plain", "Named General"}, 2},
      {{{"limit", 10}, {"category", "Drinks"}}, {"Americano", "Water"}, 2},
      {{{"limit", 1}, {"offset", 1}, {"category", "Drinks"}}, {"Water"}, 2},
      {{{"limit", 10}, {"category", "drinks"}}, {"Iced Coffee"}, 1},
      {{{"limit", 10}, {"category", "Nope"}}, {}, 0},
      {{{"limit", 10}, {"category", ""}}, {}, 0},
      {{{"limit", 10}, {"search", " "}}, all, 7},
      {{{"limit", 10}, {"search", "CoFfEe"}}, {"Water", "Iced Coffee"}, 2},
      {{{"limit", 10}, {"search", "bake"}}, {"Zebra cake", "bagel"}, 2},  // the category is searched too
      {{{"limit", 10}, {"search", "general"}}, {"Plain", "Named General"}, 2},
      {{{"limit", 10}, {"search", "480"}}, {"Americano"}, 1},
      {{{"limit", 10}, {"search", "b_1"}}, {"bagel"}, 1},
      {{{"limit", 10}, {"search", "shot"}}, {}, 0},  // add-ons are not sold alone
      {{{"limit", 10}, {"search", "coffee"}, {"category", "Drinks"}}, {"Water"}, 1},
      {{{"limit", 10}, {"search", "' OR 1=1 --"}}, {}, 0},  // bound as parameters: plain text
      {{{"limit", 10}, {"category", "' OR 1=1 --"}}, {}, 0},
  };
  for (const auto& c : cases) {
    auto page = ok("page_checkout_catalog", c.args);
    EXPECT_EQ(keys_of(page), (std::vector<std::string>{"items", "total"})) << c.args.dump();
    EXPECT_EQ(names_of(page["items"]), c.expected) << c.args.dump();
    EXPECT_EQ(page["total"], c.total) << c.args.dump();
  }
  // A page's items are the whole list's items, field for field.
  auto whole = ok("list_checkout_catalog");
  auto page = ok("page_checkout_catalog", {{"limit", 3}, {"offset", 1}});
  // The page starts at offset 1, so its item i is item i + 1 of the whole list.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(page["items"][i].dump(), whole[i + 1].dump());
}

TEST_F(CheckoutCatalogPagesTest, CategoriesAndItemsById) {
  // Each shown category appears once, in the order of its first item in the catalog. "General"
  // leads because of Plain's blank stored category; by its own spelling it would come between
  // "Drinks" and "drinks".
  EXPECT_EQ(ok("list_checkout_categories").dump(), R"(["General","Bakery","Drinks","drinks"])");
  // Unlike page_checkout_catalog, the whole-list search does not look at the category, so "bake"
  // does not find the Bakery items.
  EXPECT_EQ(names_of(ok("list_checkout_catalog", {{"search", "bake"}})), std::vector<std::string>{});

  // The result follows catalog order, not request order: water is asked for first, yet Plain comes
  // first. Ids that are unknown or not sellable are skipped without an error, and a repeated id
  // gives one item.
  struct Case {
    json ids;
    std::vector<std::string> expected;
  } cases[] = {
      {json::array({water, plain, addon, archived, 999999}), {"Plain", "Water"}},
      {json::array({water, water}), {"Water"}},
      {json::array(), {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(names_of(ok("get_checkout_items_by_ids", {{"ids", c.ids}})), c.expected) << c.ids.dump();
  }
  auto by_id = ok("get_checkout_items_by_ids", {{"ids", {water}}});
  auto whole = ok("list_checkout_catalog");
  // Water is at index 4 of the catalog, after Plain, Zebra cake, bagel and Americano.
  EXPECT_EQ(by_id[0].dump(), whole[4].dump());
}

TEST_F(CheckoutCatalogPagesTest, RefusesBadArguments) {
  json too_many = json::array();
  for (int i = 1; i <= 501; ++i) too_many.push_back(i);
  json five_hundred = json::array();
  for (int i = 1; i <= 500; ++i) five_hundred.push_back(i);
  // Exactly 500 ids is still accepted. Ids 1 to 500 cover the nine items of the set-up, of which
  // seven are sellable.
  EXPECT_EQ(ok("get_checkout_items_by_ids", {{"ids", five_hundred}}).size(), 7u);
  // The page command requires a limit and refuses one outside 1 to 500, whereas
  // list_inventory_movements supplies a default and adjusts the limit silently.
  struct Case {
    const char* command;
    json args;
    const char* expected;
  } cases[] = {
      {"page_checkout_catalog", {{"limit", 0}}, "A page holds 1 to 500 items."},
      {"page_checkout_catalog", {{"limit", 501}}, "A page holds 1 to 500 items."},
      {"page_checkout_catalog", {{"limit", 5}, {"offset", -1}}, "The offset cannot be negative."},
      {"page_checkout_catalog", {{"category", "Drinks"}},
       "invalid args `limit` for command `page_checkout_catalog`: command page_checkout_catalog missing required key limit"},
      {"page_checkout_catalog", {{"limit", 2.5}},
       "invalid args `limit` for command `page_checkout_catalog`: invalid type: floating point `2.5`, expected i64"},
      {"page_checkout_catalog", {{"limit", 5}, {"category", 5}},
       "invalid args `category` for command `page_checkout_catalog`: invalid type: integer `5`, expected a string"},
      {"get_checkout_items_by_ids", {{"ids", too_many}}, "At most 500 item ids can be looked up at once."},
      {"get_checkout_items_by_ids", json::object(),
       "invalid args `ids` for command `get_checkout_items_by_ids`: command get_checkout_items_by_ids missing required key ids"},
  };
  for (const auto& c : cases) EXPECT_EQ(err(c.command, c.args), c.expected) << c.command << " " << c.args.dump();
  // rfind with position 0 returns 0 only when the message starts with this text, so the rest of
  // the message is left open.
  EXPECT_EQ(err("get_checkout_items_by_ids", {{"ids", "1,2"}}).rfind("invalid args `ids` for command `get_checkout_items_by_ids`", 0), 0u);
}

TEST_F(InventoryStockTest, UnreadableRowFailsTheWholeList) {
  create("Good");
  auto bad = create("Bad");
  db([&](db::Connection& c) {
    // SQLite keeps text that is not a number as text even in a numeric column, so the bad value is
    // stored and fails only when the row is read.
    c.prepare("UPDATE inventory_items SET is_active = 1, stock_qty = 'abc' WHERE id = ?1").bind(1, bad).run();
  });
  // The good row is not returned on its own; the whole call fails. The index is the column's
  // position in the query, so moving stock_qty in the selected columns changes this message.
  EXPECT_EQ(err("list_checkout_catalog"), "Invalid column type Text at index: 9, name: stock_qty");
  EXPECT_EQ(err("list_kiosk_catalog"), "Invalid column type Text at index: 9, name: stock_qty");
}

// ---- batched stock writes ----

// The batch gives the stock figures and ledger rows that one record_stock_movement per change gives:
// fractions added one by one (not summed first), runs of one item longer than one update takes, an
// item coming back after another, more items than one update takes, and a missing item failing with
// nothing written.
TEST_F(InventoryStockTest, BatchedMovementsWriteWhatOneByOneWrites) {
  // There are 84 changes over 23 items. Item 2 comes in a run of 11, once more after item 1, and
  // in a final run of 25. Their order matters, because it decides both the ledger ids and the
  // rounding of each stock figure.
  const std::vector<StockChange> changes = [] {
    std::vector<StockChange> v;
    for (int i = 0; i < 11; ++i) v.push_back({2, "sale-addon", -0.1, std::nullopt, "shot"});
    v.push_back({1, "sale", -0.7, 1.25, std::nullopt});
    v.push_back({2, "sale", 0.3, std::nullopt, "back"});
    // Near 1e16 neighbouring doubles are 2 apart, so the following change of 1 is lost in rounding
    // and item 3 ends at -1e16.
    v.push_back({3, "sale", -1e16, std::nullopt, ""});
    v.push_back({3, "sale", 1, std::nullopt, ""});
    for (int i = 0; i < 4; ++i) v.push_back({1, "sale", -0.2, std::nullopt, "n" + std::to_string(i)});
    // Touches items 4 to 23 twice each, with quantities of -0.1, -0.2 and -0.3 in turn, so one
    // stretch of the batch holds many different items.
    for (int i = 0; i < 40; ++i) v.push_back({4 + i % 20, "sale", -0.1 * (i % 3 + 1), std::nullopt, std::nullopt});
    for (int i = 0; i < 25; ++i) v.push_back({2, "sale-addon", -0.1, std::nullopt, "shot"});
    return v;
  }();
  // Seventeen significant digits tell any two different doubles apart, and typeof shows whether a
  // stock figure was stored as an integer or a real. Of created_at only the length is taken,
  // because the two runs may happen at different times.
  const auto state_of = [](db::Connection& c) {
    return json::array(
        {query_rows(c, "SELECT id, printf('%!.17g', stock_qty), typeof(stock_qty) FROM inventory_items ORDER BY id"),
         query_rows(c, "SELECT id, item_id, movement_type, printf('%!.17g', quantity), unit_cost, note, "
                       "length(created_at) FROM inventory_stock_movements ORDER BY id")});
  };
  const auto run = [&](bool batched) {
    return db([&](db::Connection& c) {
      // Both runs start from the same rows. The movement seeded with id 7 makes new rows continue
      // from 8, so the batch has to follow the ledger's own numbering.
      c.execute(
          "INSERT INTO inventory_items (id, name, stock_qty) VALUES (1, 'A', 0.3), (2, 'B', 1.1), (3, 'C', 0); "
          "WITH RECURSIVE n(id) AS (SELECT 4 UNION ALL SELECT id + 1 FROM n WHERE id < 23) "
          "INSERT INTO inventory_items (id, name, stock_qty) SELECT id, 'D' || id, id / 7.0 FROM n; "
          "INSERT INTO inventory_stock_movements (id, item_id, movement_type, quantity) VALUES (7, 1, 'x', 1)");
      db::Transaction tx(c);
      if (batched) {
        record_stock_movements(c, changes);
      } else {
        for (const auto& m : changes) record_stock_movement(c, m.item_id, m.movement_type, m.quantity, m.unit_cost, m.note);
      }
      tx.commit();
      json rows = state_of(c);
      // Clearing sqlite_sequence resets the id counter. Without it the second run would number its
      // ledger rows higher and the comparison would fail.
      c.execute("DELETE FROM inventory_items; DELETE FROM inventory_stock_movements; DELETE FROM sqlite_sequence");
      return rows;
    });
  };
  const json one_by_one = run(false);
  EXPECT_EQ(run(true), one_by_one);
  // The data tells the two ways of adding apart: B's stock one by one differs from B's stock plus the sum.
  double in_turn = 1.1, sum = 0;
  for (int i = 0; i < 11; ++i) {
    in_turn += -0.1;
    sum += -0.1;
  }
  // This checks the test data, not the batch. If both ways of adding gave the same double, a batch
  // that summed first could pass the comparison above unnoticed.
  ASSERT_NE(in_turn, 1.1 + sum);

  // A missing item: nothing of the batch stays.
  const json before = db([&](db::Connection& c) {
    c.execute("INSERT INTO inventory_items (id, name, stock_qty) VALUES (1, 'A', 5)");
    return state_of(c);
  });
  // The existing item comes first, so a batch that stopped halfway would leave its stock at 4 or a
  // ledger row behind.
  const std::vector<StockChange> with_missing = {{1, "sale", -1, std::nullopt, std::nullopt},
                                                 {99, "sale", -1, std::nullopt, std::nullopt}};
  EXPECT_THROW(
      {
        try {
          // No transaction is opened here, so the batch has to undo its own writes.
          db([&](db::Connection& c) { record_stock_movements(c, with_missing); });
        } catch (const db::DbError& e) {
          EXPECT_STREQ(e.what(), db::kNoRows);
          throw;
        }
      },
      db::DbError);
  EXPECT_EQ(db([&](db::Connection& c) { return state_of(c); }), before);
}
