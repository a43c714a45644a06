// The catalog commands: argument reading, validation texts in their order, normalisation, storage and lists.
#include "lib/image_list.hpp"
#include "support/test_support.hpp"

using namespace korvane;
using namespace korvane::testing;

namespace {

// Builds a category that passes validation, with a null id so that saving inserts a row. Keys in
// extra overwrite the defaults through update(), which replaces a value whole instead of merging
// into it. An update sent with this helper therefore carries the defaults for fields the test did
// not name.
json category(const std::string& name, json extra = json::object()) {
  json in = {{"id", nullptr},        {"name", name},        {"description", nullptr},
             {"sort_order", 0},      {"is_active", true},   {"show_on_kiosk", true}};
  in.update(extra);
  return in;
}

// Builds a cart discount that passes validation unchanged: 10 percent, no target item, no minimum.
// A failing case needs to name just the fields it breaks, and whatever it leaves out cannot be the
// cause of the error.
json discount(json extra = json::object()) {
  json in = {{"id", nullptr},        {"name", "Promo"},        {"scope", "cart"},    {"target_item_id", nullptr},
             {"discount_type", "percentage"}, {"value", 10},    {"min_purchase", 0},  {"is_active", true},
             {"starts_at", nullptr}, {"ends_at", nullptr},     {"notes", nullptr}};
  in.update(extra);
  return in;
}

// Builds an overall tax of 12 percent that passes validation unchanged. The numbers are written as
// integers on purpose of use: the answers come back as floating point, which the tests check
// through dump().
json charge(json extra = json::object()) {
  json in = {{"id", nullptr},  {"name", "VAT"},        {"charge_type", "tax"}, {"scope", "overall"},
             {"target_item_id", nullptr}, {"rate_percent", 12}, {"fixed_amount", 0}, {"is_active", true},
             {"sort_order", 0}, {"notes", nullptr}};
  in.update(extra);
  return in;
}

// Builds one element for the options array of modifier(). The null id marks a new option; a test
// that updates an existing one passes its id in extra.
json option(const std::string& name, json extra = json::object()) {
  json in = {{"id", nullptr},         {"name", name},       {"price_delta", 10},   {"is_default", false},
             {"sort_order", 0},       {"image_urls_json", nullptr}, {"inventory_item_id", nullptr},
             {"is_active", true}};
  in.update(extra);
  return in;
}

// Builds a modifier group with no options and no linked items. Since a save replaces both lists,
// an update that uses these defaults removes the group's options and links, and
// ModifierOptionsUpsertAndLinks relies on that.
json modifier(json extra = json::object()) {
  json in = {{"id", nullptr},          {"name", "Extras"},      {"description", nullptr},
             {"modifier_kind", "addon"}, {"selection_type", "multiple"}, {"min_select", 0},
             {"max_select", 2},        {"is_required", false},  {"is_active", true},
             {"image_urls_json", nullptr}, {"options", json::array()}, {"item_ids", json::array()}};
  in.update(extra);
  return in;
}

json input(const json& v) { return json{{"input", v}}; }

std::string prefix(const std::string& command) { return "invalid args `input` for command `" + command + "`: "; }

// Gives the tests the application fixture, whose ok, err, exec, count and rows calls they use to
// send commands and to look at the stored rows directly.
class CatalogCommandsTest : public AppFixture {
 protected:
  // Items 1..3 exist; item 3 is inactive.
  void add_items() {
    // The ids are fixed so that tests can name items by number: 1 and 2 are active, 3 is inactive,
    // and numbers such as 42, 77 or 99 are known to be missing.
    exec("INSERT INTO inventory_items (id, name, stock_qty, is_active) VALUES (1, 'Burger', 5, 1), "
         "(2, 'Cheese', 9, 1), (3, 'Old', 0, 0)");
  }
};

}  // namespace

// ---- argument reading ----

TEST_F(CatalogCommandsTest, InputReadingRefusals) {
  // In the array form a value's position decides its field, so the order here is the one charge()
  // lists: id, name, charge_type, scope, target_item_id, rate_percent, fixed_amount, is_active,
  // sort_order, notes. Ten elements are required, and the copies with nine and eleven miss that by
  // one on either side.
  json arr = json::array({nullptr, "VAT", "tax", "overall", nullptr, 12, 0, true, 0, nullptr});
  json nine = arr;
  nine.erase(nine.end() - 1);
  json eleven = arr;
  eleven.push_back(1);
  json no_name = charge();
  no_name.erase("name");
  // The fields inside input are read in snake case. The extra key isActive is not what gets
  // reported; the answer is that is_active is missing.
  json camel = charge();
  camel.erase("is_active");
  camel["isActive"] = true;
  // With two fields absent the answer names just one of them, name, which stands before
  // show_on_kiosk in the field order.
  json two_missing = category("x");
  two_missing.erase("name");
  two_missing.erase("show_on_kiosk");
  json third_option_nameless = modifier({{"options", json::array({option("a"), option("b"), option("c")})}});
  third_option_nameless["options"][2].erase("name");

  struct Case {
    std::string command;
    json args;
    std::string reason;
  };
  // A null name is a type error while an absent one is a missing field. 9223372036854775808 is one
  // above the largest i64, so it gives "invalid value" and not "invalid type". In the last case
  // both name and is_active have a wrong type and is_active is reported, so wrong types do not
  // follow the order in which category() lists the fields.
  const std::vector<Case> cases = {
      {"save_catalog_charge", input(nine), "invalid length 9, expected struct CatalogChargeInput with 10 elements"},
      {"save_catalog_charge", input(eleven), "invalid length 11, expected fewer elements in array"},
      {"save_catalog_charge", input(json::array()), "invalid length 0, expected struct CatalogChargeInput with 10 elements"},
      {"save_catalog_charge", input(no_name), "missing field `name`"},
      {"save_catalog_charge", input(camel), "missing field `is_active`"},
      {"save_catalog_category", input(two_missing), "missing field `name`"},
      {"save_catalog_charge", input(charge({{"name", nullptr}})), "invalid type: null, expected a string"},
      {"save_catalog_charge", input(charge({{"sort_order", 3.0}})), "invalid type: floating point `3.0`, expected i64"},
      {"save_catalog_charge", input(charge({{"is_active", 1}})), "invalid type: integer `1`, expected a boolean"},
      {"save_catalog_charge", input(charge({{"rate_percent", "12"}})), "invalid type: string \"12\", expected f64"},
      {"save_catalog_charge", input(charge({{"id", 9223372036854775808ull}})),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"save_catalog_charge", input(nullptr), "invalid type: null, expected struct CatalogChargeInput"},
      {"save_catalog_discount", input("x"), "invalid type: string \"x\", expected struct CatalogDiscountInput"},
      {"save_catalog_charge", json::object(), "command save_catalog_charge missing required key input"},
      {"save_catalog_modifier", input(third_option_nameless), "missing field `name`"},
      {"save_catalog_modifier", input(modifier({{"options", nullptr}})), "invalid type: null, expected a sequence"},
      {"save_catalog_modifier", input(modifier({{"item_ids", json::array({1, nullptr})}})),
       "invalid type: null, expected i64"},
      {"save_catalog_modifier", input(modifier({{"options", json::array({5})}})),
       "invalid type: integer `5`, expected struct CatalogModifierOptionInput"},
      {"save_catalog_category", input(category("x", {{"name", 5}, {"is_active", "yes"}})),
       "invalid type: string \"yes\", expected a boolean"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(err(c.command, c.args), prefix(c.command) + c.reason) << c.args.dump();
  }
  // The refused inputs must leave no row behind; this runs before the accepted charges below are
  // saved.
  EXPECT_EQ(count("SELECT COUNT(*) FROM catalog_charges"), 0);

  // The array form reads like the object form; integers are accepted for numbers.
  auto saved = ok("save_catalog_charge", input(arr));
  // The array carried the integer 12. Comparing the dumped text shows that the answer holds a
  // floating-point number, which a plain comparison with 12 would not tell.
  EXPECT_EQ(saved["rate_percent"].dump(), "12.0");
  // The three fields erased here may be left out and then count as null, unlike is_active and
  // name, whose absence is refused above.
  json sparse = charge();
  sparse.erase("id");
  sparse.erase("target_item_id");
  sparse.erase("notes");
  EXPECT_EQ(ok("save_catalog_charge", input(sparse))["name"], "VAT");
}

TEST_F(CatalogCommandsTest, ListAndDeleteArgumentRefusals) {
  // Command arguments outside input use camel case, and the message names that key. A whole number
  // written as 1.0 is still refused as an i64.
  EXPECT_EQ(err("delete_catalog_category", {{"categoryId", 1.0}}),
            "invalid args `categoryId` for command `delete_catalog_category`: invalid type: floating point `1.0`, "
            "expected i64");
  EXPECT_EQ(err("list_item_modifiers", json::object()),
            "invalid args `itemId` for command `list_item_modifiers`: command list_item_modifiers missing required "
            "key itemId");
  // Zero does not stand for false here. Null is accepted for the same argument, as
  // CategoriesSaveNormaliseAndList shows.
  EXPECT_EQ(err("list_catalog_charges", {{"includeInactive", 0}}),
            "invalid args `includeInactive` for command `list_catalog_charges`: invalid type: integer `0`, expected "
            "a boolean");
}

// ---- categories ----

TEST_F(CatalogCommandsTest, CategoriesSaveNormaliseAndList) {
  // Seeds: Beverages, Meals, Snacks, Services, Parts with sort 1..5 and an empty description.
  auto seeded = ok("list_catalog_categories");
  ASSERT_EQ(seeded.size(), 5u);
  EXPECT_EQ(seeded[0]["name"], "Beverages");
  EXPECT_EQ(seeded[0]["description"], "");

  // One save exercises several rules: the name loses its outer spaces, including the ideographic
  // space U+3000, the sort order -3 is raised to 0, and a description of nothing but whitespace
  // becomes null. The seeds differ in that last point, since theirs is an empty string.
  auto saved = ok("save_catalog_category",
                  input(category("  Drinks \u3000", {{"sort_order", -3}, {"description", " \t "},
                                                      {"is_active", false}})));
  // Collects the keys in the order of the answer, so the comparison fixes their order as well as
  // their names.
  std::vector<std::string> keys;
  for (auto it = saved.begin(); it != saved.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "description", "sort_order", "is_active", "show_on_kiosk",
                                            "created_at", "updated_at"}));
  EXPECT_EQ(saved["name"], "Drinks");
  EXPECT_EQ(saved["sort_order"], 0);
  EXPECT_TRUE(saved["description"].is_null());
  EXPECT_EQ(saved["is_active"], false);

  // The name differs from the seed "Beverages" in case alone and is accepted, so uniqueness is
  // case-sensitive. Both rows have sort order 1, and the seed is expected first.
  ok("save_catalog_category", input(category("beverages", {{"sort_order", 1}})));
  // A null includeInactive acts like an absent one and keeps inactive rows. Drinks is inactive and
  // leads the list because its sort order was raised to 0, ahead of the seeds that start at 1.
  auto all = ok("list_catalog_categories", {{"includeInactive", nullptr}});
  std::vector<std::string> names;
  for (auto& c : all) names.push_back(c["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"Drinks", "Beverages", "beverages", "Meals", "Snacks", "Services",
                                             "Parts"}));
  // Five seeds and two saved categories make seven; without the inactive Drinks six are left.
  EXPECT_EQ(ok("list_catalog_categories", {{"includeInactive", false}}).size(), 6u);

  // Update by id keeps created_at and rewrites the rest.
  auto updated = ok("save_catalog_category", input(category(" Cold drinks ", {{"id", saved["id"]},
                                                                              {"description", " iced "}})));
  EXPECT_EQ(updated["id"], saved["id"]);
  EXPECT_EQ(updated["name"], "Cold drinks");
  EXPECT_EQ(updated["description"], "iced");
  EXPECT_EQ(updated["created_at"], saved["created_at"]);
}

TEST_F(CatalogCommandsTest, CategoryFailures) {
  // The starting count is taken from the table because the seeds are already in it, so zero would
  // be the wrong expectation.
  const auto before = count("SELECT COUNT(*) FROM catalog_categories");
  EXPECT_EQ(err("save_catalog_category", input(category(" \n "))), "Category name is required.");
  // The name is trimmed before it is stored, so " Meals " collides with the seed "Meals", and the
  // database's own constraint text reaches the caller.
  EXPECT_EQ(err("save_catalog_category", input(category(" Meals "))),
            "UNIQUE constraint failed: catalog_categories.name");
  // A save with an unknown id fails and does not fall back to inserting a new category; the
  // unchanged count below confirms it.
  EXPECT_EQ(err("save_catalog_category", input(category("Ghost", {{"id", 999}}))), "Query returned no rows");
  EXPECT_EQ(count("SELECT COUNT(*) FROM catalog_categories"), before);
  EXPECT_EQ(err("delete_catalog_category", {{"categoryId", 999}}), "Category not found.");
}

TEST_F(CatalogCommandsTest, DeletedSeedCategoryReturnsAtNextStart) {
  // count() returns the integer that the query yields, so it serves here to fetch an id and not a
  // number of rows.
  const auto id = count("SELECT id FROM catalog_categories WHERE name = 'Snacks'");
  EXPECT_TRUE(ok("delete_catalog_category", {{"categoryId", id}}).is_null());
  EXPECT_EQ(count("SELECT COUNT(*) FROM catalog_categories WHERE name = 'Snacks'"), 0);
  restart();
  // The larger id shows that start-up inserted a new row and did not bring the old one back, so a
  // reference to the old id would not find the new Snacks.
  EXPECT_GT(count("SELECT id FROM catalog_categories WHERE name = 'Snacks'"), id);
}

TEST_F(CatalogCommandsTest, CategoryStoredFlagTwoReadsFalse) {
  // The value 2 is written straight to the table, since the command takes a boolean and could not
  // store it.
  exec("UPDATE catalog_categories SET is_active = 2 WHERE name = 'Meals'");
  auto all = ok("list_catalog_categories");
  for (auto& c : all)
    if (c["name"] == "Meals") {
      EXPECT_EQ(c["is_active"], false);
    }
  // The filter agrees with the reading of the flag: a row with 2 is left out of the active list,
  // which leaves four of the five seeds.
  EXPECT_EQ(ok("list_catalog_categories", {{"includeInactive", false}}).size(), 4u);
}

// ---- discounts ----

TEST_F(CatalogCommandsTest, DiscountValidationOrder) {
  add_items();
  struct Case {
    json extra;
    std::string error;
  };
  // Several cases break more than one rule, so the expected text tells which check comes first.
  // The first has a blank name, a bad scope and a bad type, and the name is reported. The limit is
  // exclusive, as 1e9 itself is refused. The existence of a target is checked for cart discounts
  // too, although they do not need one.
  const std::vector<Case> cases = {
      {{{"name", " "}, {"scope", "carts"}, {"discount_type", "percent"}}, "Discount name is required."},
      {{{"scope", "carts"}, {"discount_type", "percent"}}, "Discount scope must be 'item' or 'cart'."},
      {{{"discount_type", "percent"}, {"value", -1}}, "Discount type must be 'percentage' or 'fixed'."},
      {{{"value", -0.01}, {"scope", "item"}}, "Discount value cannot be negative."},
      {{{"value", 1e20}, {"scope", "item"}}, "Discount value and minimum purchase must be less than 1,000,000,000."},
      {{{"min_purchase", 1e9}}, "Discount value and minimum purchase must be less than 1,000,000,000."},
      {{{"scope", "item"}, {"target_item_id", nullptr}}, "Item discounts require a target item."},
      {{{"scope", "cart"}, {"target_item_id", 99}}, "Target item does not exist."},
      {{{"scope", "item"}, {"target_item_id", 99}}, "Target item does not exist."},
      {{{"id", 999}}, "Query returned no rows"},
  };
  // extra is printed on failure because the loop shares one source line among its cases.
  for (const auto& c : cases) EXPECT_EQ(err("save_catalog_discount", input(discount(c.extra))), c.error) << c.extra;
  EXPECT_EQ(count("SELECT COUNT(*) FROM catalog_discounts"), 0);
  EXPECT_EQ(err("delete_catalog_discount", {{"discountId", 5}}), "Discount not found.");
}

TEST_F(CatalogCommandsTest, DiscountNormalisationAndStorage) {
  add_items();
  // Scope and type are trimmed or lowercased before they are checked, and blank notes and end date
  // become null. A negative minimum purchase is raised to 0, whereas a negative value is refused.
  // The cart discount keeps its target item 2. A fixed value of 150 is fine, as this is an amount.
  auto d = ok("save_catalog_discount",
              input(discount({{"name", " Sale "}, {"scope", " Cart "}, {"discount_type", "FIXED"}, {"value", 150},
                              {"min_purchase", -5}, {"target_item_id", 2}, {"notes", "  "},
                              {"starts_at", " 2026-01-01 "}, {"ends_at", "\t"}})));
  // The whole answer is compared as text, which fixes the key order and the decimal form of the
  // numbers. The two timestamps are known only at run time, so they are copied in from the answer
  // itself.
  EXPECT_EQ(d.dump(),
            R"({"id":1,"name":"Sale","scope":"cart","target_item_id":2,"discount_type":"fixed","value":150.0,)"
            R"("min_purchase":0.0,"is_active":true,"starts_at":"2026-01-01","ends_at":null,"notes":null,)"
            R"("created_at":")" +
                d["created_at"].get<std::string>() + R"(","updated_at":")" + d["updated_at"].get<std::string>() +
                R"("})");
  // An item discount on an inactive item is accepted; value 0 is accepted.
  auto item = ok("save_catalog_discount",
                 input(discount({{"scope", "item"}, {"target_item_id", 3}, {"value", 0}, {"is_active", false}})));
  EXPECT_EQ(item["scope"], "item");
  auto list = ok("list_catalog_discounts");
  ASSERT_EQ(list.size(), 2u);
  // The discount saved later is listed first, even though it is inactive.
  EXPECT_EQ(list[0]["id"], item["id"]);
  EXPECT_EQ(ok("list_catalog_discounts", {{"includeInactive", false}}).size(), 1u);

  // The input leaves target_item_id at the helper's null, and the stored target 2 is gone
  // afterwards: an update writes the full record and does not keep the fields a caller left empty.
  // created_at is the exception.
  auto updated = ok("save_catalog_discount", input(discount({{"id", d["id"]}, {"name", "Renamed"}})));
  EXPECT_EQ(updated["name"], "Renamed");
  EXPECT_TRUE(updated["target_item_id"].is_null());
  EXPECT_EQ(updated["created_at"], d["created_at"]);
  EXPECT_TRUE(ok("delete_catalog_discount", {{"discountId", d["id"]}}).is_null());
  EXPECT_EQ(ok("list_catalog_discounts").size(), 1u);
}

// ---- charges ----

TEST_F(CatalogCommandsTest, ChargeValidationOrder) {
  add_items();
  struct Case {
    json extra;
    std::string error;
  };
  // The cases run down the order of the checks: name, scope, type, negative amounts, upper limit,
  // target required, target exists, and last the row to update. A no-break space alone counts as a
  // blank name. Unlike the minimum purchase of a discount, a negative fixed amount is refused even
  // when the rate is valid.
  const std::vector<Case> cases = {
      {{{"name", "\u00a0"}, {"scope", "all"}, {"charge_type", "VAT"}}, "Tax/Fee name is required."},
      {{{"scope", "all"}, {"charge_type", "VAT"}}, "Charge scope must be 'item' or 'overall'."},
      {{{"charge_type", "VAT"}, {"rate_percent", -1}}, "Charge type must be 'tax' or 'fee'."},
      {{{"rate_percent", -1}, {"fixed_amount", 5}}, "Rate and fixed amount cannot be negative."},
      {{{"fixed_amount", -1}, {"scope", "item"}}, "Rate and fixed amount cannot be negative."},
      {{{"fixed_amount", 1e20}, {"scope", "item"}}, "Rate and fixed amount must be less than 1,000,000,000."},
      {{{"rate_percent", 1e9}}, "Rate and fixed amount must be less than 1,000,000,000."},
      {{{"scope", "item"}}, "Item-level tax/fee requires a target item."},
      {{{"scope", "overall"}, {"target_item_id", 42}}, "Target item does not exist."},
      {{{"id", 7}}, "Query returned no rows"},
  };
  for (const auto& c : cases) EXPECT_EQ(err("save_catalog_charge", input(charge(c.extra))), c.error) << c.extra;
  EXPECT_EQ(count("SELECT COUNT(*) FROM catalog_charges"), 0);
  EXPECT_EQ(err("delete_catalog_charge", {{"chargeId", 7}}), "Charge not found.");
}

// A rule keeps naming an item after that item is deleted. Archiving it still works (the stored rule sent back
// with its flag off); making it active again, or pointing an archived rule at a missing item, is refused.
TEST_F(CatalogCommandsTest, RuleWhoseTargetWasDeletedCanBeArchived) {
  add_items();
  struct Case {
    const char* save;
    json rule;
  };
  const std::vector<Case> cases = {
      {"save_catalog_discount", discount({{"scope", "item"}, {"target_item_id", 2}})},
      {"save_catalog_charge", charge({{"scope", "item"}, {"target_item_id", 2}})},
  };
  // Both commands must follow the same rule, so the one sequence of save, delete, archive and
  // restore runs for discounts and charges alike.
  for (const auto& c : cases) {
    json stored = ok(c.save, input(c.rule));
    // The item has to go after the first save, because that save is active and would be refused
    // without its target.
    exec("DELETE FROM inventory_items WHERE id = 2");
    json archive = c.rule;
    archive["id"] = stored["id"];
    archive["is_active"] = false;
    json archived = ok(c.save, input(archive));
    EXPECT_EQ(archived["is_active"], false) << c.save;
    EXPECT_EQ(archived["target_item_id"], 2) << c.save;
    EXPECT_EQ(archived["name"], stored["name"]) << c.save;

    // The same record differs from the accepted one only in its flag, so the refusal comes from
    // making it active.
    json restore = archive;
    restore["is_active"] = true;
    EXPECT_EQ(err(c.save, input(restore)), "Target item does not exist.") << c.save;
    // The flag stays off here, but 77 is not the stored target 2. Being archived is therefore not
    // enough to skip the check; the target must also be unchanged.
    json elsewhere = archive;
    elsewhere["target_item_id"] = 77;
    EXPECT_EQ(err(c.save, input(elsewhere)), "Target item does not exist.") << c.save;
    // Puts item 2 back for the next case, whose first save needs it to exist.
    exec("INSERT INTO inventory_items (id, name, stock_qty, is_active) VALUES (2, 'Cheese', 9, 1)");
  }
}

TEST_F(CatalogCommandsTest, ChargeNormalisationAndOrder) {
  add_items();
  // Rate and fixed amount may both be set on one charge: 12 and 5 are stored side by side, with
  // neither cleared by the other.
  auto a = ok("save_catalog_charge", input(charge({{"scope", " Overall "}, {"charge_type", "TAX"}, {"rate_percent", 12},
                                                   {"fixed_amount", 5}, {"sort_order", 1}, {"notes", " n "}})));
  EXPECT_EQ(a["scope"], "overall");
  EXPECT_EQ(a["charge_type"], "tax");
  EXPECT_EQ(a["rate_percent"].dump(), "12.0");
  EXPECT_EQ(a["fixed_amount"].dump(), "5.0");
  EXPECT_EQ(a["notes"], "n");
  auto b = ok("save_catalog_charge",
              input(charge({{"name", "Bag"}, {"charge_type", "fee"}, {"scope", "item"}, {"target_item_id", 3},
                            {"sort_order", -4}, {"is_active", false}})));
  EXPECT_EQ(b["sort_order"], 0);
  // An overall charge keeps a target item that exists, although its scope does not ask for one.
  auto c = ok("save_catalog_charge", input(charge({{"name", "Keep target"}, {"target_item_id", 1}})));
  EXPECT_EQ(c["target_item_id"], 1);

  std::vector<std::int64_t> ids;
  for (auto& r : ok("list_catalog_charges")) ids.push_back(r["id"]);
  // b was sent with -4 and raised to 0, so it ties with c and is expected before it; a has sort
  // order 1 and comes last despite being saved first.
  EXPECT_EQ(ids, (std::vector<std::int64_t>{b["id"], c["id"], a["id"]}));
  EXPECT_EQ(ok("list_catalog_charges", {{"includeInactive", false}}).size(), 2u);
  EXPECT_TRUE(ok("delete_catalog_charge", {{"chargeId", b["id"]}}).is_null());
}

// ---- picture lists ----

TEST(ImageList, Cases) {
  struct Case {
    std::optional<std::string> value;
    std::string error;  // empty: accepted
  };
  // An absent, empty or blank text counts as no pictures. Spaces inside a URL and whitespace after
  // the list are accepted, but other text after it is not. The list of five URLs and an empty
  // sixth gets the "up to 5" message, so the number is checked before the contents.
  const std::vector<Case> cases = {
      {std::nullopt, ""},
      {"", ""},
      {"   ", ""},
      {"[]", ""},
      {R"(["a","b","c","d","e"])", ""},
      {"[\" a \"]\n ", ""},
      {R"(["a","b","c","d","e",""])", "You can upload up to 5 modifier images."},
      {R"(["a"," "])", "modifier images cannot contain empty image URLs."},
      {R"(["a",""])", "modifier images cannot contain empty image URLs."},
      {"[1]", "Invalid JSON format for modifier images."},
      {"{}", "Invalid JSON format for modifier images."},
      {"null", "Invalid JSON format for modifier images."},
      {R"("a")", "Invalid JSON format for modifier images."},
      {"not json", "Invalid JSON format for modifier images."},
      {R"(["a"] x)", "Invalid JSON format for modifier images."},
      {R"(["a", null])", "Invalid JSON format for modifier images."},
  };
  for (const auto& c : cases) {
    std::string got;
    // A refusal arrives as a thrown CommandError. When nothing is thrown, got stays empty and
    // matches the empty error of the accepted cases.
    try {
      validate_image_urls(c.value, "modifier images");
    } catch (const CommandError& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.error) << c.value.value_or("<none>");
  }
  // check_image_list hands its message back as a value, and its wording is "empty URLs" where
  // validate_image_urls says "empty image URLs".
  EXPECT_EQ(check_image_list(R"([""])", "item images"), "item images cannot contain empty URLs.");
}

// ---- modifier groups ----

TEST_F(CatalogCommandsTest, ModifierNormalisation) {
  struct Case {
    json extra;
    std::int64_t min, max;
    std::string selection, kind;
  };
  // A negative minimum becomes 0 and a maximum below the minimum is raised to it, so 3 and 2 give
  // 3 and 3. A maximum of -5 gives 1, yet an explicit 0 stays 0. The selection type must read
  // exactly "multiple", otherwise it is stored as "single"; the kind is trimmed and lowercased
  // first, and an unknown one falls back to "addon". A single selection does not lower the maximum
  // of 2.
  const std::vector<Case> cases = {
      {{{"min_select", -2}, {"max_select", -5}}, 0, 1, "multiple", "addon"},
      {{{"min_select", 3}, {"max_select", 2}}, 3, 3, "multiple", "addon"},
      {{{"min_select", 0}, {"max_select", 0}}, 0, 0, "multiple", "addon"},
      {{{"min_select", 2}, {"max_select", 9}}, 2, 9, "multiple", "addon"},
      {{{"selection_type", "Multiple"}}, 0, 2, "single", "addon"},
      {{{"selection_type", " multiple"}}, 0, 2, "single", "addon"},
      {{{"selection_type", "single"}, {"modifier_kind", " VARIANT "}}, 0, 2, "single", "variant"},
      {{{"modifier_kind", "size"}}, 0, 2, "multiple", "addon"},
      {{{"modifier_kind", ""}}, 0, 2, "multiple", "addon"},
  };
  for (const auto& c : cases) {
    auto m = ok("save_catalog_modifier", input(modifier(c.extra)));
    EXPECT_EQ(m["min_select"], c.min) << c.extra;
    EXPECT_EQ(m["max_select"], c.max) << c.extra;
    EXPECT_EQ(m["selection_type"], c.selection) << c.extra;
    EXPECT_EQ(m["modifier_kind"], c.kind) << c.extra;
  }
  // Blank picture lists are treated differently on the two levels: the group stores the three
  // spaces as sent, while the option stores null. The option's inventory id of -3 also becomes
  // null and is not reported as a missing item.
  auto m = ok("save_catalog_modifier",
              input(modifier({{"name", " Sides "}, {"description", "  "}, {"image_urls_json", "   "},
                              {"options", json::array({option(" Fries ", {{"image_urls_json", "  "},
                                                                          {"inventory_item_id", -3},
                                                                          {"sort_order", -1}})})}})));
  EXPECT_EQ(m["name"], "Sides");
  EXPECT_TRUE(m["description"].is_null());
  EXPECT_EQ(m["image_urls_json"], "   ");
  EXPECT_EQ(m["options"][0]["name"], "Fries");
  EXPECT_TRUE(m["options"][0]["image_urls_json"].is_null());
  EXPECT_TRUE(m["options"][0]["inventory_item_id"].is_null());
  EXPECT_EQ(m["options"][0]["sort_order"], 0);
}

TEST_F(CatalogCommandsTest, ModifierValidationOrderWritesNothing) {
  add_items();
  struct Case {
    json extra;
    std::string error;
  };
  // Six entries, one more than the limit of five.
  const std::string six = R"(["a","b","c","d","e","f"])";
  // The group's name and pictures are checked before its options, and the options before the item
  // links: the Bacon case also carries the bad item id 0, but the option's missing item 77 is
  // reported. Names quoted in a message are already trimmed. For item_ids, zero and negative ids
  // are refused, unlike a negative id on an option.
  const std::vector<Case> cases = {
      {{{"name", " "}, {"image_urls_json", "x"}}, "Modifier name is required."},
      {{{"image_urls_json", "x"}, {"options", json::array({option(" ")})}}, "Invalid JSON format for modifier images."},
      {{{"options", json::array({option("ok"), option(" ")})}}, "Modifier option name is required."},
      {{{"options", json::array({option(" Cheese ", {{"price_delta", -1}})})}},
       "Modifier option 'Cheese' cannot have a negative price."},
      {{{"options", json::array({option("Gold", {{"price_delta", 1e20}})})}},
       "Modifier option 'Gold' price must be less than 1,000,000,000."},
      {{{"options", json::array({option("a", {{"image_urls_json", six}})})}},
       "You can upload up to 5 modifier option images."},
      {{{"options", json::array({option("a", {{"image_urls_json", "[\" \"]"}})})}},
       "modifier option images cannot contain empty image URLs."},
      {{{"options", json::array({option(" Bacon ", {{"inventory_item_id", 77}})})}, {"item_ids", {0}}},
       "Linked inventory item 77 does not exist for option 'Bacon'."},
      {{{"item_ids", {1, 0}}}, "Item ID 0 does not exist."},
      {{{"item_ids", {1, -4}}}, "Item ID -4 does not exist."},
      {{{"id", 999}, {"options", json::array({option("a")})}, {"item_ids", {1}}}, "Query returned no rows"},
  };
  for (const auto& c : cases) EXPECT_EQ(err("save_catalog_modifier", input(modifier(c.extra))), c.error) << c.extra;
  // The last case has a valid option and item and fails on the group id alone, so these three
  // counts also show that its option and link were not left behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM catalog_modifiers"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM catalog_modifier_options"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM catalog_item_modifiers"), 0);
}

TEST_F(CatalogCommandsTest, ModifierOptionsUpsertAndLinks) {
  add_items();
  // Item 2 is sent twice to show what happens to a repeated link, and the options are sent in an
  // order that differs from the one they are listed in.
  auto first = ok("save_catalog_modifier",
                  input(modifier({{"options", json::array({option("A", {{"sort_order", 1}}), option("B"),
                                                           option("C", {{"inventory_item_id", 3}})})},
                                  {"item_ids", {2, 2, 1}}})));
  ASSERT_EQ(first["options"].size(), 3u);
  const std::int64_t gid = first["id"];
  // Options come by sort_order then id: B (0), C (0), A (1).
  EXPECT_EQ(first["options"][0]["name"], "B");
  EXPECT_EQ(first["options"][1]["linked_item_name"], "Old");  // an inactive item may be linked
  EXPECT_EQ(first["item_ids"], json::array({2, 1}));
  // The stored sort order is the position in the list as sent. Item 2 takes position 0, its repeat
  // at position 1 is dropped, and item 1 keeps position 2, which leaves a gap.
  EXPECT_EQ(rows("SELECT item_id, sort_order FROM catalog_item_modifiers ORDER BY sort_order"),
            json::parse("[[2,0],[1,2]]"));

  // Another group with one option, to show that its option is never touched.
  auto other = ok("save_catalog_modifier", input(modifier({{"name", "Other"}, {"options", json::array({option("X")})}})));
  const std::int64_t other_opt = other["options"][0]["id"];

  // The id is looked up by name because the answer is sorted, so A is not at the index where it
  // was sent.
  std::int64_t a_id = 0;
  for (auto& o : first["options"])
    if (o["name"] == "A") a_id = o["id"];
  // Four options go in and two remain. A2 carries an id of this group and is updated in place; D
  // has no id and is inserted. Ghost names an option of another group and Neg an id of -1, and
  // both are dropped without an error. B and C were not sent, so they are deleted.
  auto second = ok("save_catalog_modifier",
                   input(modifier({{"id", gid},
                                   {"name", "Extras 2"},
                                   {"options", json::array({option("A2", {{"id", a_id}, {"price_delta", 25}}),
                                                            option("D"), option("Ghost", {{"id", other_opt}}),
                                                            option("Neg", {{"id", -1}})})},
                                   {"item_ids", json::array()}})));
  EXPECT_EQ(second["name"], "Extras 2");
  EXPECT_EQ(second["created_at"], first["created_at"]);
  ASSERT_EQ(second["options"].size(), 2u);
  EXPECT_EQ(second["options"][0]["id"], a_id);  // both at sort_order 0: by id
  EXPECT_EQ(second["options"][0]["name"], "A2");
  EXPECT_EQ(second["options"][0]["price_delta"].dump(), "25.0");
  EXPECT_EQ(second["options"][1]["name"], "D");
  EXPECT_EQ(second["item_ids"], json::array());
  EXPECT_EQ(count("SELECT COUNT(*) FROM catalog_item_modifiers"), 0);
  // The other group's option must still be called X, which shows that an id from outside the group
  // neither changes nor moves that row.
  EXPECT_EQ(rows("SELECT name FROM catalog_modifier_options WHERE id = " + std::to_string(other_opt)),
            json::parse(R"([["X"]])"));

  // Two options with the same id: the later one wins. An empty option list deletes every option.
  auto twice = ok("save_catalog_modifier",
                  input(modifier({{"id", gid},
                                  {"options", json::array({option("first", {{"id", a_id}}),
                                                           option("second", {{"id", a_id}})})}})));
  ASSERT_EQ(twice["options"].size(), 1u);
  EXPECT_EQ(twice["options"][0]["name"], "second");
  EXPECT_EQ(ok("save_catalog_modifier", input(modifier({{"id", gid}})))["options"], json::array());
  EXPECT_EQ(count("SELECT COUNT(*) FROM catalog_modifier_options WHERE modifier_id = " + std::to_string(gid)), 0);
}

TEST_F(CatalogCommandsTest, ModifierSaveIsAllOrNothing) {
  add_items();
  auto m = ok("save_catalog_modifier",
              input(modifier({{"options", json::array({option("A"), option("B")})}, {"item_ids", {1}}})));
  // updated_at is read as well, so a rewrite that left the names alone would still show up in the
  // comparison below.
  const auto before = rows("SELECT id, name, updated_at FROM catalog_modifier_options ORDER BY id");
  // The trigger makes the insert of a link fail inside an otherwise valid save. A temporary
  // trigger exists only on the connection that created it, so the test depends on exec and the
  // commands sharing one.
  exec("CREATE TEMP TRIGGER refuse_links BEFORE INSERT ON catalog_item_modifiers "
       "BEGIN SELECT RAISE(ABORT, 'links are refused'); END");
  EXPECT_EQ(err("save_catalog_modifier",
                input(modifier({{"id", m["id"]}, {"name", "Changed"}, {"options", json::array({option("C")})},
                                {"item_ids", {2}}}))),
            "links are refused");
  // The rename, the swap of options A and B for C, and the swap of item 1 for item 2 must all be
  // undone together, or the group would end up with a mix of old and new parts.
  EXPECT_EQ(rows("SELECT name FROM catalog_modifiers"), json::parse(R"([["Extras"]])"));
  EXPECT_EQ(rows("SELECT id, name, updated_at FROM catalog_modifier_options ORDER BY id"), before);
  EXPECT_EQ(rows("SELECT item_id FROM catalog_item_modifiers"), json::parse("[[1]]"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM catalog_modifiers"), 1);
}

TEST_F(CatalogCommandsTest, ModifierListsAndDelete) {
  add_items();
  // Item 2 stands at position 1 in this group's list but at position 0 in those of B and C below.
  // The expected order of list_item_modifiers depends on that.
  auto a = ok("save_catalog_modifier", input(modifier({{"name", "A"}, {"item_ids", {1, 2}},
                                                       {"options", json::array({option("x", {{"is_active", false}})})}})));
  auto b = ok("save_catalog_modifier", input(modifier({{"name", "B"}, {"item_ids", {2}}, {"is_active", false}})));
  auto c = ok("save_catalog_modifier", input(modifier({{"name", "C"}, {"item_ids", {2}}})));

  // Reduces a list to its group names, so that order and membership are checked in one comparison.
  auto names = [](const ojson& list) {
    std::vector<std::string> out;
    for (auto& g : list) out.push_back(g["name"]);
    return out;
  };
  // The full list gives the group saved last first, and it includes the inactive B when the flag
  // is absent.
  EXPECT_EQ(names(ok("list_catalog_modifiers")), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(names(ok("list_catalog_modifiers", {{"includeInactive", false}})), (std::vector<std::string>{"C", "A"}));
  // Here an absent flag hides inactive groups, the opposite of list_catalog_modifiers.
  EXPECT_EQ(names(ok("list_item_modifiers", {{"itemId", 2}})), (std::vector<std::string>{"C", "A"}));
  // The order follows the position of the item in each group's list, not the order of the full
  // list: B and C hold item 2 at position 0, and A holds it at 1.
  EXPECT_EQ(names(ok("list_item_modifiers", {{"itemId", 2}, {"includeInactive", true}})),
            (std::vector<std::string>{"B", "C", "A"}));
  // An item that does not exist yields an empty list and no error.
  EXPECT_EQ(ok("list_item_modifiers", {{"itemId", 404}}), ojson::array());
  // Index 2 is group A. Its inactive option is still part of the answer, so a reader of the list
  // has to look at the option's own flag.
  EXPECT_EQ(ok("list_catalog_modifiers")[2]["options"][0]["is_active"], false);

  EXPECT_TRUE(ok("delete_catalog_modifier", {{"modifierId", b["id"]}}).is_null());
  EXPECT_EQ(err("delete_catalog_modifier", {{"modifierId", b["id"]}}), "Modifier not found.");
  EXPECT_TRUE(ok("delete_catalog_modifier", {{"modifierId", a["id"]}}).is_null());
  // A had the one option in this test, so an empty table shows that deleting a group takes its
  // options along.
  EXPECT_EQ(count("SELECT COUNT(*) FROM catalog_modifier_options"), 0);
  // Four links were stored: two from A, one from B and one from C. After A and B are deleted just
  // C's is left, while the items themselves stay, as the count of three below shows.
  EXPECT_EQ(rows("SELECT item_id, modifier_id FROM catalog_item_modifiers"),
            json::array({json::array({2, c["id"]})}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM inventory_items"), 3);
}
