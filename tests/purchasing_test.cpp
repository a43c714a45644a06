// Suppliers and received purchase orders.
#include <regex>

#include "backend/repositories/inventory.hpp"
#include "support/inventory_inputs.hpp"
#include "support/test_support.hpp"

using namespace korvane;
using namespace korvane::testing;

namespace {

// Builds the shortest input that create_supplier accepts: a name and is_active. update replaces
// keys that are present and adds the others, so an is_active of false overrides the default, while
// a phone is added beside it.
json supplier_input(const std::string& name, const json& changes = json::object()) {
  json in = {{"name", name}, {"is_active", true}};
  in.update(changes);
  return in;
}

}  // namespace

// Sets up suppliers and items through the commands themselves. Tests go to the database directly
// where they need raw rows or a state the commands here do not produce, such as a draft order.
class PurchasingTest : public AppFixture {
 protected:
  std::int64_t supplier(const std::string& name, const json& changes = json::object()) {
    return ok("create_supplier", {{"input", supplier_input(name, changes)}})["id"].get<std::int64_t>();
  }
  // Cost price is fixed at 7 so that a purchase at another unit cost would show if it changed the
  // item. Opening stock is not booked as a movement: ReceivedOrderBooksStock starts Beans at 1 and
  // still finds just its three purchases.
  std::int64_t item(const std::string& name, bool allows_decimal = false, double stock = 0) {
    json in = item_input(name, {{"allows_decimal", allows_decimal}, {"stock_qty", stock}, {"cost_price", 7}});
    return ok("create_inventory_item", {{"input", in}})["id"].get<std::int64_t>();
  }
  // Every row of the tables a purchase order writes.
  json purchasing_tables() {
    // Returns one value that can be compared with ==. Ordering by id keeps the comparison
    // independent of how SQLite returns rows, and updated_at can reveal an item that was touched
    // without a change in quantity.
    return db([](db::Connection& c) {
      return json::array({query_rows(c, "SELECT * FROM purchase_orders ORDER BY id"),
                          query_rows(c, "SELECT * FROM purchase_order_lines ORDER BY id"),
                          query_rows(c, "SELECT * FROM inventory_stock_movements ORDER BY id"),
                          query_rows(c, "SELECT id, stock_qty, updated_at FROM inventory_items ORDER BY id")});
    });
  }
};

// ---- suppliers ----

TEST_F(PurchasingTest, SupplierRecordAndCreate) {
  // The text fields left out come back as null, and the extra key is dropped. Trimming is used to
  // judge whether a name is blank, not to change what is stored.
  auto s = ok("create_supplier",
              {{"input", {{"name", " ACME Trading "}, {"contact_person", ""}, {"is_active", true}, {"extra", 1}}}});
  EXPECT_EQ(keys_of(s), (std::vector<std::string>{"id", "name", "contact_person", "phone", "email", "address", "notes",
                                            "is_active", "created_at"}));
  EXPECT_EQ(s["name"], " ACME Trading ");  // stored as sent
  EXPECT_EQ(s["contact_person"], "");      // an empty text stays empty
  EXPECT_TRUE(s["phone"].is_null());
  EXPECT_EQ(s["is_active"], true);
  // The same name twice is allowed; the array form is read too.
  EXPECT_EQ(ok("create_supplier", {{"input", json::array({" ACME Trading ", nullptr, "0917", nullptr, nullptr, "n", false})}})
                ["phone"], "0917");

  // The ideographic space U+3000 counts as blank. An object with a gap is reported by field name,
  // but the array form has just positions, so two elements are reported as a length of 2 against
  // the 7 expected.
  struct Case {
    json input;
    const char* expected;
  } cases[] = {
      {supplier_input(" \u3000 "), "Supplier name is required."},
      {{{"name", "X"}}, "invalid args `input` for command `create_supplier`: missing field `is_active`"},
      {{{"name", nullptr}, {"is_active", true}},
       "invalid args `input` for command `create_supplier`: invalid type: null, expected a string"},
      {nullptr, "invalid args `input` for command `create_supplier`: invalid type: null, expected struct SupplierInput"},
      {json::array({"X", nullptr}),
       "invalid args `input` for command `create_supplier`: invalid length 2, expected struct SupplierInput with 7 "
       "elements"},
  };
  for (const auto& c : cases) EXPECT_EQ(err("create_supplier", {{"input", c.input}}), c.expected) << c.input.dump();
  EXPECT_EQ(ok("list_suppliers").size(), 2u);
}

// Active suppliers come first, then names in byte order, which puts capitals before small letters.
// Archived Co would be second by name but is last because it is inactive.
TEST_F(PurchasingTest, SupplierListSearchAndOrder) {
  supplier("ACME Trading");
  supplier("Zeta", {{"contact_person", "Jack"}});
  supplier("alpha", {{"phone", "0917-555"}, {"email", "ac@x.ph"}});
  supplier("Archived Co", {{"is_active", false}});
  // The search ignores case and covers name, contact person and phone. ac finds ACME by name and
  // Zeta by its contact Jack. Blank text means no filter. LIKE wildcards keep their meaning: _
  // matches one character of whatever kind, and % spans the letters between ar and co.
  struct Case {
    json search;
    std::vector<std::string> expected;
  } cases[] = {
      {nullptr, {"ACME Trading", "Zeta", "alpha", "Archived Co"}},
      {"", {"ACME Trading", "Zeta", "alpha", "Archived Co"}},
      {"  ", {"ACME Trading", "Zeta", "alpha", "Archived Co"}},
      {"ac", {"ACME Trading", "Zeta"}},  // name or contact person
      {"ac@", {}},                       // email is not searched
      {"555", {"alpha"}},
      {"_", {"ACME Trading", "Zeta", "alpha", "Archived Co"}},
      {"ar%co", {"Archived Co"}},
  };
  for (const auto& c : cases) {
    json args = json::object();
    if (!c.search.is_null()) args["search"] = c.search;
    EXPECT_EQ(names_of(ok("list_suppliers", args)), c.expected) << c.search.dump();
  }
  EXPECT_EQ(names_of(ok("list_suppliers", {{"search", nullptr}})).size(), 4u);
}

TEST_F(PurchasingTest, SupplierUpdateAndDelete) {
  auto id = supplier("ACME", {{"phone", "1"}});
  auto other = supplier("Beta");
  // The new input has no phone, so the old value 1 is cleared. A caller has to send the full
  // record to keep a field.
  auto updated = ok("update_supplier", {{"supplierId", id}, {"input", supplier_input("ACME", {{"is_active", false}})}});
  EXPECT_EQ(updated["is_active"], false);
  EXPECT_TRUE(updated["phone"].is_null());  // every column is written
  EXPECT_EQ(names_of(ok("list_suppliers")), (std::vector<std::string>{"Beta", "ACME"}));

  EXPECT_EQ(err("update_supplier", {{"supplierId", 999999}, {"input", supplier_input("X")}}), "Supplier not found.");
  // The id is unknown here too, yet the blank name is reported: the input is checked before the
  // supplier is looked up.
  EXPECT_EQ(err("update_supplier", {{"supplierId", 999999}, {"input", supplier_input(" ")}}), "Supplier name is required.");
  EXPECT_EQ(err("delete_supplier", {{"supplierId", 3.0}}),
            "invalid args `supplierId` for command `delete_supplier`: invalid type: floating point `3.0`, expected i64");
  EXPECT_EQ(err("delete_supplier", {{"supplierId", "3"}}),
            "invalid args `supplierId` for command `delete_supplier`: invalid type: string \"3\", expected i64");

  // An order names the supplier: it stays, whatever the order's status.
  db([&](db::Connection& c) {
    // Inserted directly because create_received_purchase_order stores its orders as received. The
    // draft has no lines, and its supplier_id alone is enough to block the delete.
    c.prepare("INSERT INTO purchase_orders (supplier_id, reference_no, status) VALUES (?1, 'PO-1', 'draft')").bind(1, id).run();
  });
  EXPECT_EQ(err("delete_supplier", {{"supplierId", id}}),
            "Cannot delete 'ACME'. It is already used in purchase order history.");
  EXPECT_EQ(err("delete_supplier", {{"supplierId", 999999}}), "Supplier not found.");
  EXPECT_EQ(ok("delete_supplier", {{"supplierId", other}}).dump(), "null");
  EXPECT_EQ(err("update_supplier", {{"supplierId", other}, {"input", supplier_input("Beta")}}), "Supplier not found.");
  EXPECT_EQ(names_of(ok("list_suppliers")), (std::vector<std::string>{"ACME"}));
}

// ---- received purchase orders ----

TEST_F(PurchasingTest, ReceivedOrderBooksStock) {
  auto sup = supplier("ACME");
  auto beans = item("Beans", false, 1);
  auto milk = item("Milk", true);
  // Two lines for the same item must stay separate rows and both add to its stock; a unit cost of
  // zero is allowed. The third line uses the array form: item id, quantity, unit cost.
  auto order = ok("create_received_purchase_order",
                  {{"supplierId", sup},
                   {"notes", ""},
                   {"lines", json::array({{{"item_id", beans}, {"quantity", 5}, {"unit_cost", 10.5}},
                                          {{"item_id", beans}, {"quantity", 3}, {"unit_cost", 0}},
                                          json::array({milk, 2.25, 4})})}});
  EXPECT_EQ(keys_of(order), (std::vector<std::string>{"id", "reference_no", "supplier_id", "supplier_name", "status", "notes",
                                            "total_cost", "created_at"}));
  const std::string reference = order["reference_no"];
  EXPECT_TRUE(std::regex_match(reference, std::regex("PO-[1-9][0-9]{12}"))) << reference;
  EXPECT_EQ(order["supplier_id"], sup);
  EXPECT_EQ(order["supplier_name"], "ACME");
  EXPECT_EQ(order["status"], "received");
  EXPECT_EQ(order["notes"], "");
  // 52.5 + 0 + 9 = 61.5. These numbers have exact binary forms, so the doubles can be compared for
  // equality.
  EXPECT_EQ(order["total_cost"].get<double>(), 5 * 10.5 + 3 * 0 + 2.25 * 4);

  auto movements = ok("list_inventory_movements", {{"limit", 10}});
  ASSERT_EQ(movements.size(), 3u);
  for (const auto& m : movements) {
    EXPECT_EQ(m["movement_type"], "purchase");
    EXPECT_EQ(m["note"], "PO " + reference);
  }
  // Movements are listed newest first, so index 2 is the first line of the order. Comparing the
  // dumped text checks that whole numbers leave as floats, 5.0 and not 5.
  EXPECT_EQ(movements[2]["quantity"].dump(), "5.0");
  EXPECT_EQ(movements[2]["unit_cost"].dump(), "10.5");
  EXPECT_EQ(movements[1]["unit_cost"].dump(), "0.0");
  db([&](db::Connection& c) {
    EXPECT_EQ(get_inventory_item(c, beans)->stock_qty, 9);  // 1 + 5 + 3
    EXPECT_EQ(get_inventory_item(c, beans)->cost_price, 7);  // the cost price is left alone
    EXPECT_EQ(get_inventory_item(c, milk)->stock_qty, 2.25);
    EXPECT_EQ(query_rows(c, "SELECT purchase_order_id, item_id, quantity, unit_cost FROM purchase_order_lines ORDER BY id"),
              json::parse("[[1,1,5.0,10.5],[1,1,3.0,0.0],[1,2,2.25,4.0]]"));
  });

  // Without supplier and notes; with a supplier id that no supplier has.
  auto bare = ok("create_received_purchase_order", {{"lines", json::array({json::array({beans, 1, 2})})}});
  EXPECT_TRUE(bare["supplier_id"].is_null());
  EXPECT_TRUE(bare["supplier_name"].is_null());
  EXPECT_TRUE(bare["notes"].is_null());
  // An unknown supplier id does not refuse the order. The id is kept as sent, and the name that
  // would be looked up through it is null.
  auto ghost = ok("create_received_purchase_order",
                  {{"supplierId", 999999}, {"notes", " as sent "}, {"lines", json::array({json::array({beans, 1, 2})})}});
  EXPECT_EQ(ghost["supplier_id"], 999999);
  EXPECT_TRUE(ghost["supplier_name"].is_null());
  EXPECT_EQ(ghost["notes"], " as sent ");
  // References stay apart even when orders come within one millisecond.
  EXPECT_NE(bare["reference_no"], ghost["reference_no"]);
  EXPECT_NE(bare["reference_no"], order["reference_no"]);

  auto list = ok("list_purchase_orders");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], ghost);
  EXPECT_EQ(list[2], order);
  // The supplier's current name is shown.
  ok("update_supplier", {{"supplierId", sup}, {"input", supplier_input("ACME Corp")}});
  EXPECT_EQ(ok("list_purchase_orders")[2]["supplier_name"], "ACME Corp");
}

TEST_F(PurchasingTest, RefusedOrdersWriteNothing) {
  auto beans = item("Beans");
  auto rice = item("Rice", true);
  auto line = [](std::int64_t id, double q, double cost) {
    return json{{"item_id", id}, {"quantity", q}, {"unit_cost", cost}};
  };
  // Where an order has two lines, the valid one comes first, so writing line by line before
  // checking would leave traces. With quantity 0 and cost -1 together, the quantity is reported.
  // Rice allows decimals, so the last case fails on Beans.
  struct Case {
    json lines;
    const char* expected;
  } cases[] = {
      {json::array(), "At least one purchase line is required."},
      {json::array({line(beans, 0, -1)}), "Purchase quantity must be greater than zero."},
      {json::array({line(beans, -2, 1)}), "Purchase quantity must be greater than zero."},
      {json::array({line(beans, 2, 1), line(beans, 1, -0.01)}), "Unit cost cannot be negative."},
      {json::array({line(beans, 2, 1), line(999999, 1, 1)}), "Item not found."},
      {json::array({line(rice, 0.5, 1), line(beans, 2.5, 1)}), "Item 'Beans' only accepts whole quantities."},
  };
  const json before = purchasing_tables();
  for (const auto& c : cases) {
    EXPECT_EQ(err("create_received_purchase_order", {{"lines", c.lines}}), c.expected) << c.lines.dump();
    EXPECT_EQ(purchasing_tables(), before) << c.lines.dump();
  }
  // These fail while the arguments are decoded, before the order rules apply: with supplierId 1.5
  // and no lines, the type of the id is reported and not the empty list.
  struct ArgCase {
    json args;
    const char* expected;
  } arg_cases[] = {
      {json::object(),
       "invalid args `lines` for command `create_received_purchase_order`: command create_received_purchase_order "
       "missing required key lines"},
      {{{"lines", json::array({{{"item_id", beans}, {"quantity", 1}}})}},
       "invalid args `lines` for command `create_received_purchase_order`: missing field `unit_cost`"},
      {{{"lines", json::array({json::array({beans, 1})})}},
       "invalid args `lines` for command `create_received_purchase_order`: invalid length 2, expected struct "
       "PurchaseOrderLineInput with 3 elements"},
      {{{"supplierId", 1.5}, {"lines", json::array()}},
       "invalid args `supplierId` for command `create_received_purchase_order`: invalid type: floating point `1.5`, "
       "expected i64"},
  };
  for (const auto& c : arg_cases) EXPECT_EQ(err("create_received_purchase_order", c.args), c.expected);
}

TEST_F(PurchasingTest, FailureMidwayLeavesEveryTableAsItWas) {
  auto beans = item("Beans", false, 4);
  auto milk = item("Milk", false, 2);
  auto sugar = item("Sugar", false, 1);
  ok("create_received_purchase_order", {{"lines", json::array({json::array({beans, 1, 1})})}});
  const json before = purchasing_tables();
  // The stock movement of the third line fails after two lines and their movements were written.
  db([&](db::Connection& c) {
    // A TEMP trigger exists just for the connection that made it, so this relies on the command
    // using the connection that db hands out. The item id is part of the SQL text because SQLite
    // takes no bound parameters inside a trigger.
    c.prepare("CREATE TEMP TRIGGER refuse_sugar BEFORE INSERT ON inventory_stock_movements "
              "WHEN NEW.item_id = " + std::to_string(sugar) + " BEGIN SELECT RAISE(ABORT, 'ledger refused'); END").run();
  });
  // Beans and Milk are processed before Sugar meets the trigger. The trigger's message becomes the
  // command's error, and the order, its lines, their movements and the stock changes must be
  // undone together.
  EXPECT_EQ(err("create_received_purchase_order",
                {{"notes", "n"},
                 {"lines", json::array({json::array({beans, 2, 1}), json::array({milk, 3, 1}), json::array({sugar, 4, 1})})}}),
            "ledger refused");
  EXPECT_EQ(purchasing_tables(), before);
  // A transaction left open would take in the writes of later commands on this connection, so the
  // failure path has to end it.
  db([](db::Connection& c) { EXPECT_FALSE(c.in_transaction()); });

  // A line insert failing midway likewise.
  db([](db::Connection& c) {
    // Quantity 7 picks out the second line of the next order, so 2 Beans are written before the
    // failure. The earlier snapshot still applies because the first failure left nothing behind.
    c.execute("DROP TRIGGER refuse_sugar;"
              "CREATE TEMP TRIGGER refuse_line BEFORE INSERT ON purchase_order_lines WHEN NEW.quantity = 7 "
              "BEGIN SELECT RAISE(ABORT, 'line refused'); END");
  });
  EXPECT_EQ(err("create_received_purchase_order",
                {{"lines", json::array({json::array({beans, 2, 1}), json::array({milk, 7, 1})})}}),
            "line refused");
  EXPECT_EQ(purchasing_tables(), before);
}

TEST_F(PurchasingTest, OrderListLimits) {
  db([&](db::Connection& c) {
    db::Transaction tx(c);
    // 520 rows exceed both the default of 100 and the cap of 500, so either one shows in the list
    // size. A single transaction replaces 520 separate commits.
    for (int i = 0; i < 520; ++i) {
      c.prepare("INSERT INTO purchase_orders (supplier_id, reference_no, status) VALUES (NULL, ?1, 'received')")
          .bind(1, "PO-" + std::to_string(i))
          .run();
    }
    tx.commit();
  });
  // Zero, negative, null and missing limits fall back to 100, and 1000 is cut to 500. Zero does
  // not mean an empty list here, unlike in list_pickup_orders.
  struct Case {
    json args;
    size_t expected;
  } cases[] = {{json::object(), 100}, {{{"limit", 0}}, 100}, {{{"limit", -1}}, 100},
               {{{"limit", 1000}}, 500}, {{{"limit", 30}}, 30}, {{{"limit", nullptr}}, 100}};
  for (const auto& c : cases) {
    auto list = ok("list_purchase_orders", c.args);
    EXPECT_EQ(list.size(), c.expected) << c.args.dump();
    EXPECT_EQ(list[0]["reference_no"], "PO-519");  // newest first
    EXPECT_EQ(list[0]["total_cost"].dump(), "0.0");
  }
}
