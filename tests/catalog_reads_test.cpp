// The catalog reads that checkout, the kiosk and the LAN API use, and the two JSON forms of their records.
#include "backend/repositories/catalog.hpp"
#include "support/test_support.hpp"

using namespace korvane;
using namespace korvane::testing;

namespace {


// Seeds catalog rows with raw SQL, reads them back through the repository's list functions and
// checks which rows come back, in which order, and how they look as JSON. Control runs from exec,
// which inserts, to read, which hands a database connection to a callable and returns its result.
// The records are then compared field by field or dumped. Two forms are compared as exact text:
// the write_ functions keep a fixed key order that starts with id, while the _to_value functions
// give sorted keys. The last test checks that one unreadable row fails a whole list.
class CatalogReadsTest : public AppFixture {
 protected:
  // The plain auto return type returns by value, so a list read here can still be used after the
  // callback and its connection reference are gone. F is a template parameter so that each test
  // can pass a generic lambda with its own result type.
  template <typename F>
  auto read(F f) {
    return db([&](db::Connection& c) { return f(c); });
  }
};

}  // namespace

TEST_F(CatalogReadsTest, DiscountsActiveOnlyRespectWindowAndFlag) {
  // Each row changes one thing against row 1: the flag (0 or 2) or one or both ends of the window.
  // Rows 7 and 8 use date('now'), which has no time part. As text, '2026-01-02' sorts before
  // '2026-01-02 00:00:00', so a date-only end of today counts as past and a date-only start of
  // today as reached.
  exec(
      "INSERT INTO catalog_discounts (id, name, scope, discount_type, value, min_purchase, is_active, starts_at, "
      "ends_at) VALUES "
      "(1, 'plain', 'cart', 'fixed', 10, 0, 1, NULL, NULL),"
      "(2, 'off', 'cart', 'fixed', 10, 0, 0, NULL, NULL),"
      "(3, 'two', 'cart', 'fixed', 10, 0, 2, NULL, NULL),"
      "(4, 'empty window', 'cart', 'fixed', 10, 0, 1, '', ''),"
      "(5, 'future', 'cart', 'fixed', 10, 0, 1, '2999-01-01 00:00:00', NULL),"
      "(6, 'expired', 'cart', 'fixed', 10, 0, 1, NULL, '2000-01-01 00:00:00'),"
      "(7, 'ends today (date only)', 'cart', 'fixed', 10, 0, 1, NULL, date('now')),"
      "(8, 'starts today (date only)', 'cart', 'fixed', 10, 0, 1, date('now'), NULL),"
      "(9, 'open window', 'cart', 'fixed', 10, 0, 1, '2000-01-01', '2999-12-31')");
  // Comparing plain id lists checks membership and order in one step, and a failure prints both
  // lists.
  auto ids = [](const std::vector<CatalogDiscount>& v) {
    std::vector<std::int64_t> out;
    for (auto& d : v) out.push_back(d.id);
    return out;
  };
  // The highest id comes first. Rows 2 and 3 fall out by their flag, 5 has not started, and 6 and
  // 7 are over. Row 4 stays because an empty string as a bound means no bound, just like NULL.
  EXPECT_EQ(ids(read([](auto& c) { return list_discounts(c, false); })), (std::vector<std::int64_t>{9, 8, 4, 1}));
  // Passing true lifts the window check as well as the flag check, so future and expired rows are
  // listed too.
  auto all = read([](auto& c) { return list_discounts(c, true); });
  EXPECT_EQ(ids(all), (std::vector<std::int64_t>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
  // The ids run from 9 down to 1, so index 6 is id 3.
  EXPECT_FALSE(all[6].is_active);  // stored 2 reads as false
}

TEST_F(CatalogReadsTest, DiscountForms) {
  // The timestamps are given explicitly because the dumps below are compared as whole strings and
  // a default time would change with each run.
  exec(
      "INSERT INTO catalog_discounts (id, name, scope, target_item_id, discount_type, value, min_purchase, is_active, "
      "notes, created_at, updated_at) VALUES (3, 'Promo', 'item', 7, 'percentage', 10, 2.5, 1, NULL, "
      "'2026-01-01 00:00:00', '2026-01-02 00:00:00')");
  // at(0) throws on an empty list, so a row that was wrongly filtered out ends the test instead of
  // being read out of range.
  auto d = read([](auto& c) { return list_discounts(c, false); }).at(0);
  // The value stored as 10 must print as 10.0, and unset fields must appear as null rather than be
  // left out.
  EXPECT_EQ(write_discount_json(d).dump(),
            R"({"id":3,"name":"Promo","scope":"item","target_item_id":7,"discount_type":"percentage","value":10.0,)"
            R"("min_purchase":2.5,"is_active":true,"starts_at":null,"ends_at":null,"notes":null,)"
            R"("created_at":"2026-01-01 00:00:00","updated_at":"2026-01-02 00:00:00"})");
  EXPECT_EQ(discount_to_value(d).dump(),
            R"({"created_at":"2026-01-01 00:00:00","discount_type":"percentage","ends_at":null,"id":3,)"
            R"("is_active":true,"min_purchase":2.5,"name":"Promo","notes":null,"scope":"item","starts_at":null,)"
            R"("target_item_id":7,"updated_at":"2026-01-02 00:00:00","value":10.0})");
}

TEST_F(CatalogReadsTest, ChargesOrderFilterAndForms) {
  // Rows 2, 3 and 4 share sort_order 0, so their ids decide between them, while VAT with
  // sort_order 2 goes last despite the lowest id.
  exec(
      "INSERT INTO catalog_charges (id, name, charge_type, scope, target_item_id, rate_percent, fixed_amount, "
      "is_active, sort_order, notes, created_at, updated_at) VALUES "
      "(1, 'VAT', 'tax', 'overall', NULL, 12, 0, 1, 2, NULL, 't1', 't2'),"
      "(2, 'Service', 'fee', 'overall', NULL, 0, 5.5, 1, 0, 'n', 't1', 't2'),"
      "(3, 'Old', 'fee', 'overall', NULL, 0, 1, 0, 0, NULL, 't1', 't2'),"
      "(4, 'Bag', 'fee', 'item', 9, 0, 1, 1, 0, NULL, 't1', 't2')");
  auto active = read([](auto& c) { return list_charges(c, false); });
  // An ASSERT rather than an EXPECT, since the lines below index into the list.
  ASSERT_EQ(active.size(), 3u);
  EXPECT_EQ(active[0].id, 2);
  EXPECT_EQ(active[1].id, 4);
  EXPECT_EQ(active[2].id, 1);
  EXPECT_EQ(read([](auto& c) { return list_charges(c, true); }).size(), 4u);

  // Amounts print as 12.0 and 0.0, but sort_order stays the integer 2.
  EXPECT_EQ(write_charge_json(active[2]).dump(),
            R"({"id":1,"name":"VAT","charge_type":"tax","scope":"overall","target_item_id":null,)"
            R"("rate_percent":12.0,"fixed_amount":0.0,"is_active":true,"sort_order":2,"notes":null,)"
            R"("created_at":"t1","updated_at":"t2"})");
  auto value = charge_to_value(active[2]);
  EXPECT_EQ(keys_of(value), (std::vector<std::string>{"charge_type", "created_at", "fixed_amount", "id", "is_active",
                                                      "name", "notes", "rate_percent", "scope", "sort_order",
                                                      "target_item_id", "updated_at"}));
  // The key list says nothing about number types, so this checks that the rate is still a
  // floating-point number in the sorted form.
  EXPECT_EQ(value.dump().find("\"rate_percent\":12.0") != std::string::npos, true);
}

TEST_F(CatalogReadsTest, ItemModifierRowsOrderAndContents) {
  exec(
      "INSERT INTO inventory_items (id, name, stock_qty, image_urls_json) VALUES (10, 'Burger', 5, NULL),"
      "(20, 'Fries', 3, NULL), (30, 'Cheese', 7, '[\"a\"]');"
      "INSERT INTO catalog_modifiers (id, name, modifier_kind, selection_type, min_select, max_select, is_required, "
      "is_active, created_at, updated_at) VALUES "
      "(1, 'A', 'addon', 'multiple', 0, 2, 0, 1, 'c', 'u'),"
      "(2, 'B', 'variant', 'single', 1, 1, 1, 1, 'c', 'u'),"
      "(3, 'Hidden', 'addon', 'single', 0, 1, 0, 0, 'c', 'u'),"
      "(4, 'C', 'addon', 'single', 0, 1, 0, 1, 'c', 'u');"
      // A lists [10, 20]; B lists [20]; Hidden lists [20]; C lists [30, 20] (20 at position 1, like A).
      "INSERT INTO catalog_item_modifiers (item_id, modifier_id, sort_order) VALUES "
      "(10, 1, 0), (20, 1, 1), (20, 2, 0), (20, 3, 0), (30, 4, 0), (20, 4, 1);"
      "INSERT INTO catalog_modifier_options (id, modifier_id, name, price_delta, is_default, sort_order, "
      "inventory_item_id, is_active, created_at, updated_at) VALUES "
      "(11, 1, 'Cheese', 25, 0, 1, 30, 1, 'c', 'u'),"
      "(12, 1, 'Bacon', 30, 0, 0, 999, 0, 'c', 'u'),"
      "(13, 1, 'Egg', 15, 1, 1, NULL, 1, 'c', 'u')");
  // For item 20, B is at position 0 and both A and C are at position 1, where the lower id wins:
  // 2, 1, 4. Hidden also sits at position 0 but is inactive.
  auto groups = read([](auto& c) { return list_item_modifier_rows(c, 20, false); });
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].id, 2);  // position 0
  EXPECT_EQ(groups[1].id, 1);  // position 1, lower id
  EXPECT_EQ(groups[2].id, 4);
  // Every option of the group, inactive ones included, by sort_order then id.
  const auto& a = groups[1];
  ASSERT_EQ(a.options.size(), 3u);
  EXPECT_EQ(a.options[0].id, 12);
  EXPECT_FALSE(a.options[0].is_active);
  // The stored link survives even though no item 999 exists; only the fields looked up from the
  // item are empty.
  EXPECT_EQ(a.options[0].inventory_item_id, 999);
  EXPECT_FALSE(a.options[0].linked_item_name.has_value());  // the linked item row is gone
  EXPECT_EQ(a.options[1].id, 11);
  EXPECT_EQ(a.options[1].linked_item_name, "Cheese");
  // Stock and images come from inventory item 30, not from the option row.
  EXPECT_EQ(a.options[1].linked_item_stock_qty, 7.0);
  EXPECT_EQ(a.options[1].linked_item_image_urls_json, "[\"a\"]");
  EXPECT_EQ(a.options[2].id, 13);
  // The group names all its items in position order, not just the item that was asked for.
  EXPECT_EQ(a.item_ids, (std::vector<std::int64_t>{10, 20}));
  // A group without options is still returned, so a missing option row must not drop its group.
  EXPECT_TRUE(groups[0].options.empty());

  auto with_inactive = read([](auto& c) { return list_item_modifier_rows(c, 20, true); });
  ASSERT_EQ(with_inactive.size(), 4u);
  // Hidden ties with B at position 0 and follows it by id, which moves A and C one place down.
  EXPECT_EQ(with_inactive[1].id, 3);
  // An unknown item gives an empty list, not an error.
  EXPECT_TRUE(read([](auto& c) { return list_item_modifier_rows(c, 12345, false); }).empty());

  auto all = read([](auto& c) { return list_modifiers(c, true); });
  ASSERT_EQ(all.size(), 4u);
  // Without an item there is no position to sort by: id 4 leads here, though it came last for item
  // 20.
  EXPECT_EQ(all[0].id, 4);
  EXPECT_EQ(read([](auto& c) { return list_modifiers(c, false); }).size(), 3u);
}

TEST_F(CatalogReadsTest, ModifierForms) {
  exec(
      "INSERT INTO inventory_items (id, name, stock_qty) VALUES (30, 'Cheese', 7);"
      "INSERT INTO catalog_modifiers (id, name, description, modifier_kind, selection_type, min_select, max_select, "
      "is_required, is_active, image_urls_json, created_at, updated_at) VALUES "
      "(1, 'Extras', NULL, 'addon', 'multiple', 0, 2, 0, 2, '[]', 'c', 'u');"
      "INSERT INTO catalog_item_modifiers (item_id, modifier_id, sort_order) VALUES (30, 1, 0);"
      "INSERT INTO catalog_modifier_options (id, modifier_id, name, price_delta, is_default, sort_order, "
      "inventory_item_id, is_active, created_at, updated_at) VALUES (11, 1, 'Cheese', 25, 1, 0, 30, 1, 'c', 'u')");
  // Inactive groups are asked for because the group's stored flag of 2 does not read as active.
  auto m = read([](auto& c) { return list_modifiers(c, true); }).at(0);
  EXPECT_FALSE(m.is_active);  // stored 2
  // The image list stays a JSON text, "[]" in quotes, and is not unpacked into an array. The
  // nested option has its own fixed key order, which also starts with id.
  EXPECT_EQ(write_modifier_json(m).dump(),
            R"({"id":1,"name":"Extras","description":null,"modifier_kind":"addon","selection_type":"multiple",)"
            R"("min_select":0,"max_select":2,"is_required":false,"is_active":false,"image_urls_json":"[]",)"
            R"("options":[{"id":11,"modifier_id":1,"name":"Cheese","price_delta":25.0,"is_default":true,)"
            R"("sort_order":0,"image_urls_json":null,"inventory_item_id":30,"linked_item_name":"Cheese",)"
            R"("linked_item_stock_qty":7.0,"linked_item_image_urls_json":null,"is_active":true,)"
            R"("created_at":"c","updated_at":"u"}],"item_ids":[30],"created_at":"c","updated_at":"u"})");
  // Keys are sorted at both levels, in the group and inside each option.
  EXPECT_EQ(modifier_to_value(m).dump(),
            R"({"created_at":"c","description":null,"id":1,"image_urls_json":"[]","is_active":false,)"
            R"("is_required":false,"item_ids":[30],"max_select":2,"min_select":0,"modifier_kind":"addon",)"
            R"("name":"Extras","options":[{"created_at":"c","id":11,"image_urls_json":null,"inventory_item_id":30,)"
            R"("is_active":true,"is_default":true,"linked_item_image_urls_json":null,"linked_item_name":"Cheese",)"
            R"("linked_item_stock_qty":7.0,"modifier_id":1,"name":"Cheese","price_delta":25.0,"sort_order":0,)"
            R"("updated_at":"u"}],"selection_type":"multiple","updated_at":"u"})");
  // An option written alone follows the same two key orders as one nested in its group.
  EXPECT_EQ(keys_of(write_modifier_option_json(m.options[0])).front(), "id");
  EXPECT_EQ(keys_of(modifier_option_to_value(m.options[0])).front(), "created_at");
}

TEST_F(CatalogReadsTest, UnreadableRowFailsTheWholeList) {
  // SQLite keeps 'x' as text in rate_percent because it cannot be turned into a number, so the
  // insert succeeds and only the read fails.
  exec(
      "INSERT INTO catalog_charges (id, name, charge_type, scope, rate_percent, fixed_amount, is_active, sort_order) "
      "VALUES (1, 'ok', 'tax', 'overall', 1, 0, 1, 0), (2, 'bad', 'tax', 'overall', 'x', 0, 1, 1)");
  try {
    // The good row sorts first, yet the caller gets no partial list: the error on row 2 replaces
    // the whole result.
    read([](auto& c) { return list_charges(c, false); });
    FAIL() << "expected a column type error";
  } catch (const db::DbError& e) {
    // The index counts from zero. In the field order of write_charge_json, id is 0, target_item_id
    // is 4 and rate_percent is 5.
    EXPECT_EQ(std::string(e.what()), "Invalid column type Text at index: 5, name: rate_percent");
  }
}
