// Inventory item commands: the record forms, validation in order, normalisation, storage, delete,
// kiosk visibility, the active flag and the item list.
#include "backend/repositories/inventory.hpp"
#include "support/inventory_inputs.hpp"
#include "lib/picture_address.hpp"
#include "support/test_support.hpp"

using namespace korvane;
using namespace korvane::testing;

namespace {

// The keys of an item answer in the order they are written. keys_of() is compared with this as a
// sequence, so moving a field fails the test just as dropping one does.
const std::vector<std::string> kItemKeys = {
    "id",        "name",      "category",      "item_type",     "sku",          "barcode",
    "machine_part_id",        "unit",          "allows_decimal", "stock_qty",   "reorder_level",
    "cost_price", "price",    "allergens",     "details_json",  "image_urls_json", "show_on_kiosk",
    "hide_when_out_of_stock", "is_active",     "created_at",    "updated_at"};

}  // namespace

// Tests write through the commands and then look at the rows through db(), so an answer and what
// was stored are checked separately. Several tests name literal ids and row counts, so they depend
// on starting with no items from another test.
class InventoryItemsTest : public AppFixture {
 protected:
  // Goes through the real command, so trimming, defaults and validation apply to the items that
  // tests set up. changes replaces single fields of the item_input() record.
  ojson create(const std::string& name, const json& changes = json::object()) {
    return ok("create_inventory_item", {{"input", item_input(name, changes)}});
  }
  // For queries that answer one integer; it reads the database directly, so it also sees what a
  // refused command left behind.
  std::int64_t count(const char* sql) {
    return db([&](db::Connection& c) { return query_int(c, sql); });
  }
};

TEST_F(InventoryItemsTest, CreateAnswersTheStoredRecord) {
  // Each text is padded or blank on purpose. Blank category, item type and unit take defaults, and
  // the no-break space in item_type shows that blank means more than ASCII spaces.
  auto item = create("  Iced Latte ", {{"category", " "},
                                       {"item_type", "\u00a0"},
                                       {"unit", ""},
                                       {"sku", " SKU-1 "},
                                       {"barcode", "   "},
                                       {"allergens", " milk "},
                                       {"details_json", "{\"a\": 1}"},
                                       {"image_urls_json", " [\"data:x\"] "},
                                       {"price", 5},
                                       {"stock_qty", 3.00000005}});
  EXPECT_EQ(keys_of(item), kItemKeys);
  EXPECT_EQ(item["name"], "Iced Latte");
  EXPECT_EQ(item["category"], "Uncategorized");
  EXPECT_EQ(item["item_type"], "retail");
  EXPECT_EQ(item["unit"], "pcs");
  EXPECT_EQ(item["sku"], "SKU-1");
  // A blank optional text becomes null, not an empty string. The unique index relies on this: two
  // empty strings would clash, two nulls do not.
  EXPECT_TRUE(item["barcode"].is_null());
  EXPECT_TRUE(item["machine_part_id"].is_null());
  EXPECT_EQ(item["allergens"], "milk");
  EXPECT_EQ(item["details_json"], "{\"a\": 1}");          // a string, never parsed
  // Trimmed, still a string; the picture sent as a data URL is kept by its address.
  EXPECT_EQ(item["image_urls_json"], "[\"/pictures/" + pictures::hash_of("data:x") + "\"]");
  // The price was sent as the integer 5. Comparing the dumped text shows that it is answered as a
  // floating point number, which a numeric comparison would not reveal.
  EXPECT_EQ(item["price"].dump(), "5.0");
  // The item takes whole units only, yet this quantity passed: it is 0.00000005 away from 3,
  // inside the tolerance. The 2.0000002 in the validation table is 0.0000002 away from 2 and is
  // refused.
  EXPECT_EQ(item["stock_qty"].get<double>(), 3.00000005);  // not rounded
  EXPECT_EQ(item["created_at"], item["updated_at"]);
  // The length of a "2020-01-01 00:00:00" style text: seconds are the finest step, with no
  // fraction or zone.
  EXPECT_EQ(item["created_at"].get<std::string>().size(), 19u);

  // The value form is the same data with sorted keys.
  auto stored = db([&](db::Connection& c) { return *get_inventory_item(c, item["id"].get<std::int64_t>()); });
  auto value = item_to_value(stored).dump();
  // rfind with position 0 can match at the start alone, so this is a prefix check. It pins
  // allergens and allows_decimal as the first two keys.
  EXPECT_EQ(value.rfind("{\"allergens\":\"milk\",\"allows_decimal\":false,", 0), 0u) << value;
  // The closing brace in the searched text makes updated_at the last key.
  EXPECT_NE(value.find("\"updated_at\":\"" + item["updated_at"].get<std::string>() + "\"}"), std::string::npos);
  // The command's ordered answer and the stored struct must convert to the same value, so either
  // can serve where the sorted form is wanted.
  EXPECT_EQ(to_value(item), item_to_value(stored));
}

// Several cases carry two faults, and the expected text tells which check comes first: name before
// price, price before stock, negative before whole units, pictures before SKU, SKU before barcode.
// Swapping checks in the command therefore fails here even if each check still works.
TEST_F(InventoryItemsTest, ValidationTextsInOrder) {
  // Holds the SKU and barcode that the duplicate cases run into. It is also one of the rows
  // counted after the loop.
  create("Existing", {{"sku", "ABC"}, {"barcode", "123"}});
  // The upper limit is exclusive: 1e9 is refused and 999999999.99 accepted. For pictures the count
  // is checked before blanks: six entries with a blank one give the "up to 5" text, while five
  // entries with a blank one give the empty URL text. SKU and barcode are trimmed before the
  // comparison, so " ABC " clashes with ABC.
  struct Case {
    json changes;
    const char* expected;  // null: accepted
  } cases[] = {
      {{{"name", " \t "}, {"price", -1}}, "Item name is required."},
      {{{"price", -1}, {"stock_qty", -1}}, "Price and cost cannot be negative."},
      {{{"cost_price", -0.01}}, "Price and cost cannot be negative."},
      {{{"price", 0}, {"cost_price", 0}}, nullptr},
      {{{"stock_qty", -1}, {"reorder_level", 0.5}}, "Stock and reorder level cannot be negative."},
      {{{"reorder_level", -1}}, "Stock and reorder level cannot be negative."},
      {{{"price", 1e20}}, "Price and cost must be less than 1,000,000,000."},
      {{{"cost_price", 1e9}}, "Price and cost must be less than 1,000,000,000."},
      {{{"price", 999999999.99}, {"cost_price", 999999999}}, nullptr},
      {{{"stock_qty", 1e20}}, "Stock and reorder level must be less than 1,000,000,000."},
      {{{"reorder_level", 1e9}, {"stock_qty", 12345678901234567890.0}}, "Stock and reorder level must be less than 1,000,000,000."},
      {{{"stock_qty", 999999999}}, nullptr},
      {{{"stock_qty", 2.5}}, "This item uses whole units only."},
      {{{"reorder_level", 0.5}}, "This item uses whole units only."},
      {{{"stock_qty", 2.0000002}}, "This item uses whole units only."},
      {{{"stock_qty", 2.5}, {"reorder_level", 0.5}, {"allows_decimal", true}}, nullptr},
      {{{"image_urls_json", "null"}, {"sku", "ABC"}}, "Invalid JSON format for item images."},
      {{{"image_urls_json", "{}"}}, "Invalid JSON format for item images."},
      {{{"image_urls_json", "[1]"}}, "Invalid JSON format for item images."},
      {{{"image_urls_json", "[\"a\"] x"}}, "Invalid JSON format for item images."},
      {{{"image_urls_json", "[\"a\",\"b\",\"c\",\"d\",\"e\",\" \"]"}}, "You can upload up to 5 item images."},
      {{{"image_urls_json", "[\"a\",\"b\",\"c\",\"d\",\"\u2003\"]"}}, "item images cannot contain empty URLs."},
      {{{"image_urls_json", "[\"a\",\"b\",\"c\",\"d\",\"e\"]"}}, nullptr},
      {{{"image_urls_json", "[]"}}, nullptr},
      {{{"image_urls_json", "  "}}, nullptr},
      {{{"sku", " ABC "}, {"barcode", "123"}}, "SKU already exists."},
      {{{"sku", "abc"}, {"barcode", " 123"}}, "Barcode already exists."},
      {{{"sku", "abc2"}}, nullptr},  // case-sensitive: no clash with ABC
  };
  int n = 0;
  for (const auto& c : cases) {
    auto before = count("SELECT COUNT(1) FROM inventory_items");
    json changes = c.changes;
    // Accepted cases are really stored, so each one without a SKU gets its own: the case with both
    // prices at 0 is number 3 and becomes "free-3". Refused cases stay as written, so that nothing
    // but the listed faults is tested.
    if (!changes.contains("sku") && !c.expected) changes["sku"] = "free-" + std::to_string(n);
    ++n;
    auto r = call("create_inventory_item", {{"input", item_input("Item", changes)}});
    if (c.expected) {
      EXPECT_FALSE(r.ok) << c.changes.dump();
      EXPECT_EQ(r.error, c.expected) << c.changes.dump();
      // A refusal must come before anything is written; the error text alone would not show a row
      // left behind.
      EXPECT_EQ(count("SELECT COUNT(1) FROM inventory_items"), before);
    } else {
      EXPECT_TRUE(r.ok) << c.changes.dump() << ": " << r.error;
    }
  }
  // Stored forms of the accepted optional texts.
  EXPECT_EQ(count("SELECT COUNT(1) FROM inventory_items WHERE image_urls_json = '[]'"), 1);
  // Existing plus six accepted cases: zero prices, the highest prices, the highest stock, the
  // decimal item, the blank picture text and abc2. Blank is stored as NULL, whereas "[]" stays as
  // text and is counted above.
  EXPECT_EQ(count("SELECT COUNT(1) FROM inventory_items WHERE image_urls_json IS NULL"), 7);
  // The quantity 2.5 is sent twice, but the row that does not allow decimals was refused, leaving
  // one.
  EXPECT_EQ(count("SELECT COUNT(1) FROM inventory_items WHERE stock_qty = 2.5"), 1);
}

TEST_F(InventoryItemsTest, InputRecordIsReadStrictly) {
  // Values are not converted: 1 is no boolean and "5" is no number. An unknown field is ignored
  // and a null sku is accepted, while null for category is refused. With both is_active and name
  // missing, the error names `name`, whichever was erased first.
  struct Case {
    json input;
    const char* reason;  // null: accepted
  } cases[] = {
      {[] { auto i = item_input("A"); i.erase("category"); return i; }(), "missing field `category`"},
      {[] { auto i = item_input("A"); i.erase("is_active"); i.erase("name"); return i; }(), "missing field `name`"},
      {item_input("A", {{"is_active", 1}}), "invalid type: integer `1`, expected a boolean"},
      {item_input("A", {{"price", "5"}}), "invalid type: string \"5\", expected f64"},
      {item_input("A", {{"category", nullptr}}), "invalid type: null, expected a string"},
      {item_input("A", {{"sku", nullptr}, {"extra", true}}), nullptr},
      {json(nullptr), "invalid type: null, expected struct InventoryItemInput"},
  };
  for (const auto& c : cases) {
    auto r = call("create_inventory_item", {{"input", c.input}});
    if (c.reason) {
      // The reason follows a prefix naming the argument and the command, so the caller can tell
      // which argument was unreadable.
      EXPECT_EQ(r.error, std::string("invalid args `input` for command `create_inventory_item`: ") + c.reason);
    } else {
      EXPECT_TRUE(r.ok) << r.error;
      EXPECT_TRUE(r.value["sku"].is_null());
    }
  }
  // Leaving out the input key altogether gives another text than sending null for it, which is
  // reported as a wrong type in the table above.
  EXPECT_EQ(err("create_inventory_item"),
            "invalid args `input` for command `create_inventory_item`: command create_inventory_item missing required "
            "key input");
  // Two items may both have no SKU or barcode.
  create("B", {{"sku", " "}});
  // SQLite treats NULLs in a unique index as distinct, so another item without SKU and barcode is
  // accepted.
  create("C");
}

TEST_F(InventoryItemsTest, UpdateRewritesTheRowWithoutAMovement) {
  auto a = create("Alpha", {{"sku", "A1"}, {"barcode", "111"}});
  auto b = create("Beta", {{"sku", "B1"}, {"barcode", "222"}});
  auto id = a["id"].get<std::int64_t>();
  // Timestamps hold whole seconds, so an update made right after the create could store the same
  // text again. Moving both into the past makes a renewed updated_at visible, and shows that
  // created_at is left alone.
  db([&](db::Connection& c) {
    c.prepare("UPDATE inventory_items SET created_at = '2020-01-01 00:00:00', updated_at = '2020-01-01 00:00:00' "
              "WHERE id = ?1").bind(1, id).run();
  });
  // Keeping its own SKU and barcode is fine.
  auto updated = ok("update_inventory_item",
                    {{"itemId", id}, {"input", item_input(" Alpha 2 ", {{"sku", "A1"}, {"barcode", "111"}, {"stock_qty", 99}})}});
  EXPECT_EQ(updated["name"], "Alpha 2");
  EXPECT_EQ(updated["stock_qty"].dump(), "99.0");
  EXPECT_EQ(updated["created_at"], "2020-01-01 00:00:00");
  EXPECT_NE(updated["updated_at"], "2020-01-01 00:00:00");
  // Setting stock_qty to 99 through an update overwrites the number without a movement row, so the
  // movement history does not account for such a change.
  EXPECT_EQ(count("SELECT COUNT(1) FROM inventory_stock_movements"), 0);

  // Id 999999 has no row, yet an empty name and a taken SKU are reported first; "Item not found."
  // appears once the input itself passes. The first case clashes on both SKU and barcode and gets
  // the SKU text.
  struct Case {
    std::int64_t id;
    json changes;
    const char* expected;
  } cases[] = {
      {id, {{"sku", "B1"}, {"barcode", "222"}}, "SKU already exists."},
      {id, {{"sku", "A1"}, {"barcode", "222"}}, "Barcode already exists."},
      {999999, {{"name", ""}}, "Item name is required."},  // validation before the lookup
      {999999, {{"sku", "B1"}}, "SKU already exists."},
      {999999, {{"sku", "Z9"}}, "Item not found."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(err("update_inventory_item", {{"itemId", c.id}, {"input", item_input("X", c.changes)}}), c.expected);
  }
  // After the refused updates, B1 must still lead to Beta.
  EXPECT_EQ(ok("list_inventory_items", {{"search", "B1"}})[0]["name"], b["name"]);
  // A whole number written as 1.0 is still a floating point value in JSON and is not accepted as
  // an id.
  EXPECT_EQ(err("update_inventory_item", {{"itemId", 1.0}, {"input", item_input("X")}}),
            "invalid args `itemId` for command `update_inventory_item`: invalid type: floating point `1.0`, expected i64");
}

// Each of three items gets a different kind of history, and the fourth stays without any so that a
// delete can succeed. The history rows are inserted directly, so no purchase or sale has to be
// played through.
TEST_F(InventoryItemsTest, DeleteRefusesItemsWithHistory) {
  auto id_of = [&](const char* name) { return create(name)["id"].get<std::int64_t>(); };
  auto moved = id_of("Moved");
  auto bought = id_of("Bought");
  auto sold = id_of("Sold");
  auto free = id_of("Free");
  db([&](db::Connection& c) {
    c.prepare("INSERT INTO inventory_stock_movements (item_id, movement_type, quantity) VALUES (?1, 'x', 1)").bind(1, moved).run();
    // Moved gets a sales line as well as a movement. Its refusal names the movement, which shows
    // that movements are checked before sales.
    c.prepare("INSERT INTO sales_transaction_lines (transaction_id, item_id, item_name, unit, quantity, unit_price, line_total) VALUES (1, ?1, 'x', 'pcs', 1, 1, 1)").bind(1, moved).run();
    c.prepare("INSERT INTO purchase_order_lines (purchase_order_id, item_id, quantity) VALUES (1, ?1, 1)").bind(1, bought).run();
    c.prepare("INSERT INTO sales_transaction_lines (transaction_id, item_id, item_name, unit, quantity, unit_price, line_total) VALUES (1, ?1, 'x', 'pcs', 1, 1, 1)").bind(1, sold).run();
  });
  EXPECT_EQ(err("delete_inventory_item", {{"itemId", moved}}), "Cannot delete 'Moved'. It already has stock movement history.");
  EXPECT_EQ(err("delete_inventory_item", {{"itemId", bought}}), "Cannot delete 'Bought'. It is already used in purchase orders.");
  EXPECT_EQ(err("delete_inventory_item", {{"itemId", sold}}), "Cannot delete 'Sold'. It is already used in transaction history.");
  EXPECT_EQ(err("delete_inventory_item", {{"itemId", 999999}}), "Item not found.");
  // Four items were created and the refused deletes removed none of them.
  EXPECT_EQ(count("SELECT COUNT(1) FROM inventory_items"), 4);
  EXPECT_EQ(ok("delete_inventory_item", {{"itemId", free}}).dump(), "null");
  // Deleting twice is an error, not a silent success.
  EXPECT_EQ(err("delete_inventory_item", {{"itemId", free}}), "Item not found.");
}

TEST_F(InventoryItemsTest, DeleteRemovesCatalogLinksAllOrNothing) {
  auto id = create("Pearls")["id"].get<std::int64_t>();
  auto other = create("Jelly")["id"].get<std::int64_t>();
  // Gives Pearls the links 1 and 2 and Jelly link 3, plus one modifier option each. Jelly is the
  // control: its rows must survive the delete of Pearls. The old updated_at on the options makes a
  // later change of that column visible.
  auto seed_links = [&] {
    db([&](db::Connection& c) {
      c.execute("DELETE FROM catalog_item_modifiers; DELETE FROM catalog_modifier_options;");
      for (int m : {1, 2}) {
        c.prepare("INSERT INTO catalog_item_modifiers (item_id, modifier_id) VALUES (?1, ?2)").bind_all(id, m).run();
      }
      c.prepare("INSERT INTO catalog_item_modifiers (item_id, modifier_id) VALUES (?1, 1)").bind(1, other).run();
      c.prepare("INSERT INTO catalog_modifier_options (modifier_id, name, inventory_item_id, updated_at) "
                "VALUES (1, 'Add pearls', ?1, '2020-01-01 00:00:00')").bind(1, id).run();
      c.prepare("INSERT INTO catalog_modifier_options (modifier_id, name, inventory_item_id, updated_at) "
                "VALUES (1, 'Add jelly', ?1, '2020-01-01 00:00:00')").bind(1, other).run();
    });
  };
  // Three arrays in a fixed order: links at 0, options at 1, items at 2. The checks below use
  // these positions, and ordering by id makes two snapshots comparable.
  auto snapshot = [&] {
    return db([](db::Connection& c) {
      return json::array({query_rows(c, "SELECT id, item_id, modifier_id FROM catalog_item_modifiers ORDER BY id"),
                          query_rows(c, "SELECT id, name, inventory_item_id, updated_at FROM catalog_modifier_options ORDER BY id"),
                          query_rows(c, "SELECT id FROM inventory_items ORDER BY id")});
    });
  };
  seed_links();

  // A failure at the last statement leaves the links and the options as they were.
  const json before = snapshot();
  // The trigger fails the delete of the item row itself. RAISE(ABORT) undoes just the statement
  // that hit it, so the links and options can be unchanged afterwards only if the whole delete is
  // rolled back as one transaction. A temporary trigger is seen by the connection that created it
  // alone, so this works because the command uses the same connection as db().
  db([](db::Connection& c) {
    c.execute("CREATE TEMP TRIGGER refuse_delete BEFORE DELETE ON inventory_items BEGIN SELECT RAISE(ABORT, 'delete refused'); END");
  });
  EXPECT_EQ(err("delete_inventory_item", {{"itemId", id}}), "delete refused");
  EXPECT_EQ(snapshot(), before);
  // Must go before the next delete, which is expected to succeed.
  db([](db::Connection& c) { c.execute("DROP TRIGGER refuse_delete"); });

  EXPECT_EQ(ok("delete_inventory_item", {{"itemId", id}}).dump(), "null");
  auto after = snapshot();
  EXPECT_EQ(after[0], json::parse(R"([[3, 2, 1]])"));  // only the other item's link is left
  // The option itself stays on the menu; it loses its link to the item and gets a new updated_at.
  EXPECT_EQ(after[1][0][1], "Add pearls");
  EXPECT_TRUE(after[1][0][2].is_null());
  EXPECT_NE(after[1][0][3], "2020-01-01 00:00:00");
  // Jelly's option keeps its old timestamp, so the clean-up touches just the options that name the
  // deleted item.
  EXPECT_EQ(after[1][1], json::parse(R"([2, "Add jelly", 2, "2020-01-01 00:00:00"])"));
  EXPECT_EQ(after[2], json::parse("[[2]]"));

  // Without an item row, links that name the id are still cleaned up.
  db([&](db::Connection& c) {
    // The item is already gone, so the answer is false. The second call also answers false
    // although it removes the link inserted in between: the result tells whether an item row was
    // deleted, not whether anything changed.
    EXPECT_FALSE(delete_item_row(c, id));
    c.prepare("INSERT INTO catalog_item_modifiers (item_id, modifier_id) VALUES (?1, 7)").bind(1, id).run();
    EXPECT_FALSE(delete_item_row(c, id));
    EXPECT_EQ(query_int(c, "SELECT COUNT(1) FROM catalog_item_modifiers WHERE modifier_id = 7"), 0);
  });
}

TEST_F(InventoryItemsTest, KioskVisibilityAndActiveFlag) {
  auto retail = create("Latte")["id"].get<std::int64_t>();
  auto addon = create("Pearls", {{"item_type", "AddOn"}})["id"].get<std::int64_t>();
  // Written straight to the table because create would trim the type. The refusal below must
  // therefore recognise an add-on despite its capitals and the trailing space.
  db([&](db::Connection& c) {
    c.prepare("UPDATE inventory_items SET item_type = 'AddOn ' WHERE id = ?1").bind(1, addon).run();
  });
  // Kept in a named string because the cases hold a pointer into it; a temporary would be gone
  // before the loop reads it.
  const std::string refusal =
      "Add-ons and variants stay under their parent item and cannot be shown as standalone kiosk items.";
  // Only showing is refused for an add-on; its hide flag can still be set. An unknown id gives an
  // error even though both flags are false.
  struct Case {
    std::int64_t id;
    bool show;
    bool hide;
    const char* expected;  // null: accepted
  } cases[] = {
      {addon, true, false, refusal.c_str()}, {addon, false, true, nullptr}, {retail, false, true, nullptr},
      {retail, true, false, nullptr},        {999999, false, false, "Item not found."},
  };
  for (const auto& c : cases) {
    auto r = call("set_inventory_item_visibility", {{"itemId", c.id}, {"showOnKiosk", c.show}, {"hideWhenOutOfStock", c.hide}});
    if (c.expected) {
      EXPECT_EQ(r.error, c.expected);
    } else {
      ASSERT_TRUE(r.ok) << r.error;
      EXPECT_EQ(r.value.dump(), "null");
      // The command answers null, so the stored row is the one place where the new flags can be
      // seen.
      auto item = db([&](db::Connection& conn) { return *get_inventory_item(conn, c.id); });
      EXPECT_EQ(item.show_on_kiosk, c.show);
      EXPECT_EQ(item.hide_when_out_of_stock, c.hide);
    }
  }
  // Variants get the same refusal as add-ons.
  auto variant = create("Large", {{"item_type", "variant"}})["id"].get<std::int64_t>();
  EXPECT_EQ(err("set_inventory_item_visibility", {{"itemId", variant}, {"showOnKiosk", true}, {"hideWhenOutOfStock", false}}),
            refusal);

  EXPECT_EQ(ok("set_inventory_item_active", {{"itemId", retail}, {"isActive", false}}).dump(), "null");
  EXPECT_EQ(err("set_inventory_item_active", {{"itemId", 999999}, {"isActive", false}}), "Item not found.");
  // Latte was switched off and drops out here. The next two calls show that an omitted and a null
  // includeInactive both mean that inactive items are listed.
  EXPECT_EQ(names_of(ok("list_inventory_items", {{"includeInactive", false}})), (std::vector<std::string>{"Large", "Pearls"}));
  EXPECT_EQ(names_of(ok("list_inventory_items")), (std::vector<std::string>{"Large", "Latte", "Pearls"}));
  EXPECT_EQ(names_of(ok("list_inventory_items", {{"includeInactive", nullptr}})), (std::vector<std::string>{"Large", "Latte", "Pearls"}));
  ok("set_inventory_item_active", {{"itemId", retail}, {"isActive", true}});
  EXPECT_EQ(ok("list_inventory_items", {{"includeInactive", false}}).size(), 3u);
}

TEST_F(InventoryItemsTest, ListSearchAndOrder) {
  create("PENCIL", {{"category", "Office"}});
  create("apple", {{"sku", "FRUIT-1"}});
  create("Zebra", {{"barcode", "9001"}});
  create("abc", {{"machine_part_id", "MP-77"}});
  // An accented capital first letter. In the list it comes after the lowercase names, because the
  // order goes by bytes and its UTF-8 bytes are higher than those of ASCII letters.
  create("\u00c9clair");
  create("Old pen", {{"is_active", false}});
  // The search looks in name, SKU, barcode and machine part id, ignoring ASCII case. In the search
  // text _ and % act as wildcards: "a_c" finds abc and "%" finds each item. A blank search filters
  // nothing.
  struct Case {
    json args;
    std::vector<std::string> expected;
  } cases[] = {
      {json::object(), {"Old pen", "PENCIL", "Zebra", "abc", "apple", "\u00c9clair"}},
      {{{"search", "  "}, {"includeInactive", false}}, {"PENCIL", "Zebra", "abc", "apple", "\u00c9clair"}},
      {{{"search", "pen"}}, {"Old pen", "PENCIL"}},
      {{{"search", "pen"}, {"includeInactive", false}}, {"PENCIL"}},
      {{{"search", "a_c"}}, {"abc"}},
      {{{"search", "fruit"}}, {"apple"}},
      {{{"search", "900"}}, {"Zebra"}},
      {{{"search", "mp-7"}}, {"abc"}},
      {{{"search", "office"}}, {}},          // category is not searched
      {{{"search", "\u00e9clair"}}, {}},     // only ASCII letters ignore case
      {{{"search", "%"}}, {"Old pen", "PENCIL", "Zebra", "abc", "apple", "\u00c9clair"}},
  };
  for (const auto& c : cases) EXPECT_EQ(names_of(ok("list_inventory_items", c.args)), c.expected) << c.args.dump();

  // A stored flag reads as true only when it is exactly 1; an unreadable row fails the list.
  db([](db::Connection& c) { c.execute("UPDATE inventory_items SET allows_decimal = 2 WHERE name = 'abc'"); });
  // The 2 was written past the command, and it must read as false instead of failing the row.
  EXPECT_EQ(ok("list_inventory_items", {{"search", "abc"}})[0]["allows_decimal"], false);
  db([](db::Connection& c) { c.execute("UPDATE inventory_items SET is_active = 1.5 WHERE name = 'abc'"); });
  // A fraction cannot be read as a flag, so the whole list fails instead of leaving the row out.
  // Index 18 counts from 0 and is the place of is_active in kItemKeys.
  EXPECT_EQ(err("list_inventory_items"), "Invalid column type Real at index: 18, name: is_active");
  // The search leaves out the broken abc row, so it is not read and the list succeeds.
  EXPECT_EQ(ok("list_inventory_items", {{"search", "zebra"}}).size(), 1u);
}

TEST_F(InventoryItemsTest, PagesSearchSortAndCountInTheBackEnd) {
  // The values contain deliberate ties: stock 5 twice, price 12.5 twice, and categories that
  // differ by case alone. The space before Animals would affect the order if texts were not
  // trimmed for sorting.
  create("PENCIL", {{"category", "office"}, {"unit", "box"}, {"stock_qty", 5}, {"price", 30}});
  create("apple", {{"category", "Fruit"}, {"sku", "FRUIT-1"}, {"stock_qty", 5}, {"price", 12.5}});
  create("Zebra", {{"category", " Animals"}, {"barcode", "9001"}, {"stock_qty", 1}, {"price", 99}});
  create("abc", {{"category", "fruit"}, {"machine_part_id", "MP-77"}, {"stock_qty", 20}, {"price", 12.5}});
  create("Old pen", {{"category", "Office"}, {"stock_qty", 0}, {"price", 1}, {"is_active", false}});
  // Descending is not the ascending list reversed. By category it gives Old pen, PENCIL, abc,
  // apple, Zebra: the groups turn round, but inside office and fruit the name order stays. In the
  // last case stock descending is 20, 5, 5, 1, 0; offset 1 with limit 2 cuts out the two fives. An
  // offset past the end gives no items but still the full total.
  struct Case {
    json args;
    std::vector<std::string> expected;
    std::int64_t total;
  } cases[] = {
      // The list's own order (name, then id), cut into pages; the count is the whole list's.
      {{{"limit", 2}}, {"Old pen", "PENCIL"}, 5},
      {{{"limit", 2}, {"offset", 2}}, {"Zebra", "abc"}, 5},
      {{{"limit", 2}, {"offset", 4}}, {"apple"}, 5},
      {{{"limit", 2}, {"offset", 5}}, {}, 5},
      {{{"limit", 500}, {"offset", 0}}, {"Old pen", "PENCIL", "Zebra", "abc", "apple"}, 5},
      {{{"limit", 10}, {"includeInactive", false}}, {"PENCIL", "Zebra", "abc", "apple"}, 4},
      // The list's search rules.
      {{{"limit", 10}, {"search", " pen "}}, {"Old pen", "PENCIL"}, 2},
      {{{"limit", 1}, {"search", "pen"}, {"includeInactive", false}}, {"PENCIL"}, 1},
      {{{"limit", 10}, {"search", "mp-7"}}, {"abc"}, 1},
      {{{"limit", 10}, {"search", "office"}}, {}, 0},
      // Texts compare trimmed and case-blind; equal values keep the list's order in both directions.
      {{{"limit", 10}, {"sort", "category"}}, {"Zebra", "abc", "apple", "Old pen", "PENCIL"}, 5},
      {{{"limit", 10}, {"sort", "category"}, {"descending", true}}, {"Old pen", "PENCIL", "abc", "apple", "Zebra"}, 5},
      {{{"limit", 10}, {"sort", "name"}}, {"abc", "apple", "Old pen", "PENCIL", "Zebra"}, 5},
      {{{"limit", 10}, {"sort", "unit"}, {"descending", true}}, {"Old pen", "Zebra", "abc", "apple", "PENCIL"}, 5},
      {{{"limit", 10}, {"sort", "stock_qty"}}, {"Old pen", "Zebra", "PENCIL", "apple", "abc"}, 5},
      {{{"limit", 10}, {"sort", "price"}, {"descending", true}}, {"Zebra", "PENCIL", "abc", "apple", "Old pen"}, 5},
      {{{"limit", 10}, {"sort", "cost_price"}, {"descending", true}}, {"Old pen", "PENCIL", "Zebra", "abc", "apple"}, 5},
      {{{"limit", 10}, {"sort", "status"}}, {"Old pen", "PENCIL", "Zebra", "abc", "apple"}, 5},
      {{{"limit", 2}, {"offset", 1}, {"sort", "stock_qty"}, {"descending", true}}, {"PENCIL", "apple"}, 5},
  };
  for (const auto& c : cases) {
    auto page = ok("page_inventory_items", c.args);
    // The answer is an object with these two keys in this order, whatever the page holds.
    EXPECT_EQ(keys_of(page), (std::vector<std::string>{"items", "total"})) << c.args.dump();
    EXPECT_EQ(names_of(page["items"]), c.expected) << c.args.dump();
    EXPECT_EQ(page["total"], c.total) << c.args.dump();
  }
  // A page's items are the whole list's records.
  EXPECT_EQ(ok("page_inventory_items", {{"limit", 500}})["items"], ok("list_inventory_items"));

  // Sort names are checked against a fixed set, so even created_at, a real column, is refused.
  // Limits outside 1 to 500 are errors and are not pulled into range, and limit has no default.
  struct Refusal {
    json args;
    const char* text;
  } refusals[] = {
      {{{"limit", 10}, {"sort", "cost_price; DROP TABLE inventory_items"}},
       "Unknown sort column 'cost_price; DROP TABLE inventory_items'."},
      {{{"limit", 10}, {"sort", "created_at"}}, "Unknown sort column 'created_at'."},
      {{{"limit", 10}, {"offset", -1}}, "The offset cannot be negative."},
      {{{"limit", 0}}, "A page holds 1 to 500 items."},
      {{{"limit", 501}}, "A page holds 1 to 500 items."},
      {{{"offset", 0}}, "invalid args `limit` for command `page_inventory_items`: command page_inventory_items missing required key limit"},
  };
  for (const auto& r : refusals) EXPECT_EQ(err("page_inventory_items", r.args), r.text) << r.args.dump();
  // The five items are still there, so the sort text containing a DROP statement was not run as
  // SQL.
  EXPECT_EQ(ok("list_inventory_items").size(), 5u);
}

TEST_F(InventoryItemsTest, KioskFilterListsTheItemsSwitchedOnAndTheItemsTheKioskShows) {
  // The items differ in stock, the hide flag, the kiosk switch and the active flag, so that each
  // rule of the two filters decides about at least one of them.
  create("Tea", {{"stock_qty", 5}});
  create("bun", {{"sku", "BUN-1"}, {"stock_qty", 0}});                                         // shown, in stock or not
  create("Cake", {{"stock_qty", 0}, {"hide_when_out_of_stock", true}});                       // hidden while sold out
  create("Donut", {{"stock_qty", 2}, {"hide_when_out_of_stock", true}});
  create("Egg tart", {{"show_on_kiosk", false}});
  create("Fig roll", {{"is_active", false}});                                                 // archived, switched on
  create("Gum", {{"show_on_kiosk", false}, {"is_active", false}});
  // The kiosk switch is off: the filter still lists what the kiosk would show once it is on.
  db([](db::Connection& c) { c.execute("DELETE FROM store_settings; INSERT INTO store_settings (store_name, kiosk_enabled) VALUES ('Shop', 0)"); });
  // "shown" goes by the item's switch alone, so sold-out Cake is in it, and archived Fig roll too
  // unless inactive items are left out. "listed" also needs an active item, and stock where the
  // hide flag is set: bun has none but stays, Cake drops out. includeInactive makes no difference
  // to "listed". A quote in the search is plain text.
  struct Case {
    json args;
    std::vector<std::string> expected;
  } cases[] = {
      {{{"kiosk", "shown"}}, {"Cake", "Donut", "Fig roll", "Tea", "bun"}},
      {{{"kiosk", "shown"}, {"includeInactive", false}}, {"Cake", "Donut", "Tea", "bun"}},
      {{{"kiosk", "listed"}}, {"Donut", "Tea", "bun"}},
      {{{"kiosk", "listed"}, {"includeInactive", false}}, {"Donut", "Tea", "bun"}},
      {{{"kiosk", "listed"}, {"search", " bun-1 "}}, {"bun"}},
      {{{"kiosk", "shown"}, {"search", "o"}}, {"Donut", "Fig roll"}},
      {{{"kiosk", "shown"}, {"search", "x' OR 1=1 --"}}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(names_of(ok("list_kiosk_filtered_items", c.args)), c.expected) << c.args.dump();
    // The page form: the same list cut at the limit, and its count.
    json paged = c.args;
    // Limit 2 from offset 1 skips the first item and, for the longer lists, also cuts the end, so
    // a page that ignored either value would be noticed.
    paged["limit"] = 2;
    paged["offset"] = 1;
    auto page = ok("page_kiosk_filtered_items", paged);
    EXPECT_EQ(keys_of(page), (std::vector<std::string>{"items", "total"})) << paged.dump();
    // Takes positions 1 and 2 of the expected list: from Cake, Donut, Fig roll, Tea, bun it leaves
    // Donut and Fig roll. Both ends are held to the list's size, since a list of one or none would
    // otherwise put the iterators past the end; the slice is then empty.
    std::vector<std::string> slice(c.expected.begin() + std::min<std::size_t>(1, c.expected.size()),
                                   c.expected.begin() + std::min<std::size_t>(3, c.expected.size()));
    EXPECT_EQ(names_of(page["items"]), slice) << paged.dump();
    // The total counts the filtered list before the cut, not the items on the page.
    EXPECT_EQ(page["total"], c.expected.size()) << paged.dump();
  }
  EXPECT_EQ(ok("page_kiosk_filtered_items", {{"kiosk", "listed"}, {"limit", 500}})["items"],
            ok("list_kiosk_filtered_items", {{"kiosk", "listed"}}));
  // The kiosk's own catalog does obey the store switch, which is off here, so it is empty while
  // the filter still lists items.
  EXPECT_EQ(ok("list_kiosk_catalog").size(), 0u);

  // The filter name is matched by exact case, so "Listed" is refused. The page form has the same
  // offset and limit rules as page_inventory_items.
  struct Refusal {
    const char* command;
    json args;
    const char* text;
  } refusals[] = {
      {"list_kiosk_filtered_items", {{"kiosk", "all"}}, "Unknown kiosk filter 'all'."},
      {"list_kiosk_filtered_items", json::object(),
       "invalid args `kiosk` for command `list_kiosk_filtered_items`: command list_kiosk_filtered_items missing required key kiosk"},
      {"page_kiosk_filtered_items", {{"kiosk", "Listed"}, {"limit", 10}}, "Unknown kiosk filter 'Listed'."},
      {"page_kiosk_filtered_items", {{"kiosk", "listed"}, {"limit", 10}, {"offset", -1}}, "The offset cannot be negative."},
      {"page_kiosk_filtered_items", {{"kiosk", "shown"}, {"limit", 0}}, "A page holds 1 to 500 items."},
      {"page_kiosk_filtered_items", {{"kiosk", "shown"}, {"limit", 501}}, "A page holds 1 to 500 items."},
      {"page_kiosk_filtered_items", {{"kiosk", "shown"}},
       "invalid args `limit` for command `page_kiosk_filtered_items`: command page_kiosk_filtered_items missing required key limit"},
  };
  for (const auto& r : refusals) EXPECT_EQ(err(r.command, r.args), r.text) << r.command << " " << r.args.dump();
  // A number as the filter must be refused, but the wording is left open here.
  EXPECT_FALSE(err("list_kiosk_filtered_items", {{"kiosk", 1}}).empty());
  EXPECT_EQ(ok("list_inventory_items").size(), 7u);
}

TEST_F(InventoryItemsTest, LooksUpItemsByIdInThePageForm) {
  const auto pencil = create("PENCIL")["id"].get<std::int64_t>();
  const auto apple = create("apple")["id"].get<std::int64_t>();
  const auto zebra = create("Zebra")["id"].get<std::int64_t>();
  const auto old_pen = create("Old pen", {{"is_active", false}})["id"].get<std::int64_t>();
  // Higher than the ids created in this test, so no row can match it.
  const auto missing = old_pen + 100;
  // The ids select rows but do not order them: apple, zebra, pencil come back as PENCIL, Zebra,
  // apple. total counts the items found, not the ids sent, so zebra twice plus a missing id gives
  // 1. Inactive items are included unless includeInactive is false.
  struct Case {
    json args;
    std::vector<std::string> expected;
  } cases[] = {
      // The list's order whatever the order given; a repeated id is answered once; unknown ids are absent.
      {{{"ids", {apple, zebra, pencil}}}, {"PENCIL", "Zebra", "apple"}},
      {{{"ids", {zebra, zebra, missing}}}, {"Zebra"}},
      {{{"ids", {old_pen, apple}}}, {"Old pen", "apple"}},
      {{{"ids", {old_pen, apple}}, {"includeInactive", false}}, {"apple"}},
      {{{"ids", {missing, -1, 0}}}, {}},
      {{{"ids", json::array()}}, {}},
  };
  for (const auto& c : cases) {
    auto page = ok("get_inventory_items_by_ids", c.args);
    EXPECT_EQ(keys_of(page), (std::vector<std::string>{"items", "total"})) << c.args.dump();
    EXPECT_EQ(names_of(page["items"]), c.expected) << c.args.dump();
    EXPECT_EQ(page["total"], c.expected.size()) << c.args.dump();
  }
  // The items are the list's own records.
  EXPECT_EQ(ok("get_inventory_items_by_ids", {{"ids", json::array({apple})}})["items"][0], ok("list_inventory_items", {{"search", "apple"}})[0]);

  // These constructors repeat one id 500 and 501 times. The limit counts the ids as sent, before
  // repeats are dropped, so 501 copies of one id are refused while 500 answer a single item.
  json at_most(500, apple), too_many(501, apple);
  EXPECT_EQ(names_of(ok("get_inventory_items_by_ids", {{"ids", at_most}})["items"]), std::vector<std::string>{"apple"});
  // Where the text ends after the colon, just the prefix is fixed and the reason behind it is free
  // to change. No element is converted: "1" and 1.5 are both refused as ids.
  struct Refusal {
    json args;
    const char* text;
  } refusals[] = {
      {{{"ids", too_many}}, "At most 500 item ids can be looked up at once."},
      {json::object(), "invalid args `ids` for command `get_inventory_items_by_ids`: command get_inventory_items_by_ids missing required key ids"},
      {{{"ids", nullptr}}, "invalid args `ids` for command `get_inventory_items_by_ids`: "},
      {{{"ids", "1,2"}}, "invalid args `ids` for command `get_inventory_items_by_ids`: "},
      {{{"ids", json::array({"1"})}}, "invalid args `ids` for command `get_inventory_items_by_ids`: "},
      {{{"ids", json::array({1.5})}}, "invalid args `ids` for command `get_inventory_items_by_ids`: "},
      {{{"ids", json::array({json{{"id", 1}}})}}, "invalid args `ids` for command `get_inventory_items_by_ids`: "},
  };
  for (const auto& r : refusals) {
    // Compares the start alone because some expected texts are prefixes; the failure message
    // prints the full answer.
    EXPECT_TRUE(err("get_inventory_items_by_ids", r.args).starts_with(r.text)) << r.args.dump() << " " << err("get_inventory_items_by_ids", r.args);
  }
}

// Uniqueness is kept twice: the probes let a command answer with its own text, and the index still
// holds when an insert is made without them.
TEST_F(InventoryItemsTest, UniqueIndexRefusesDuplicatesBehindTheProbes) {
  create("Alpha", {{"sku", "A1"}});
  db([](db::Connection& c) {
    EXPECT_FALSE(sku_exists(c, "B1"));
    EXPECT_TRUE(sku_exists(c, "A1"));
    // Alpha is the first item and has id 1. Leaving out that id is what lets an item keep its own
    // SKU on update; seen from id 2 the same SKU is taken.
    EXPECT_FALSE(sku_exists_elsewhere(c, "A1", 1));
    EXPECT_TRUE(sku_exists_elsewhere(c, "A1", 2));
    // The repository's insert has no probe of its own: the unique index answers with SQLite's text.
    std::string error;
    // If the insert went through, error would stay empty and the comparison below would fail, so
    // no separate check for a missing exception is needed.
    try {
      // read_record only turns the JSON into the input struct; calling insert_item directly skips
      // the duplicate check that the create command makes.
      insert_item(c, read_record<InventoryItemInput>(item_input("Dup", {{"sku", "A1"}})));
    } catch (const db::DbError& e) {
      error = e.what();
    }
    EXPECT_EQ(error, "UNIQUE constraint failed: inventory_items.sku");
    // The failed insert left no second row.
    EXPECT_EQ(query_int(c, "SELECT COUNT(1) FROM inventory_items"), 1);
  });
}

TEST_F(InventoryItemsTest, StoredRecordReadsBackFromJson) {
  auto answer = create("Latte", {{"sku", "L1"}});
  auto stored = db([&](db::Connection& c) { return *get_inventory_item(c, answer["id"].get<std::int64_t>()); });
  // Held order snapshots keep the record as JSON and read it back.
  json value = to_value(answer);
  // Reads the record back from the sorted form and writes it again. Ordered JSON compares its keys
  // in sequence, so the field order has to be restored along with the values.
  EXPECT_EQ(to_ojson(read_record<InventoryItem>(value)), answer);
  EXPECT_EQ(to_ojson(read_record<InventoryItem>(item_to_value(stored))), answer);
  // Fields that may be null can also be absent, and unknown fields are ignored. Required fields
  // are held to their exact type, so 1 is refused for is_active although the database stores the
  // flag as a number.
  struct Case {
    std::function<void(json&)> change;
    const char* expected;  // null: accepted
  } cases[] = {
      {[](json& v) { v.erase("sku"); v.erase("allergens"); }, nullptr},
      {[](json& v) { v["extra"] = 1; }, nullptr},
      {[](json& v) { v.erase("price"); }, "missing field `price`"},
      {[](json& v) { v["id"] = 1.5; }, "invalid type: floating point `1.5`, expected i64"},
      {[](json& v) { v["is_active"] = 1; }, "invalid type: integer `1`, expected a boolean"},
      {[](json& v) { v["updated_at"] = nullptr; }, "invalid type: null, expected a string"},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case; otherwise the fields erased by one case would be missing in the
    // next.
    json v = value;
    c.change(v);
    try {
      auto item = read_record<InventoryItem>(v);
      // Reached when the record was accepted, so a case that expects an error text fails at this
      // point.
      EXPECT_EQ(c.expected, nullptr) << v.dump();
      EXPECT_EQ(item.name, "Latte");
    } catch (const DecodeError& e) {
      // Has to stop the test when no error was expected, because the next line compares against
      // the expected text and needs one.
      ASSERT_NE(c.expected, nullptr) << e.what();
      EXPECT_STREQ(e.what(), c.expected);
    }
  }
}
