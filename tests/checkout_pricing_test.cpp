// The add-on selection payload, add-on pricing and the cart arithmetic, without a database.
#include <gtest/gtest.h>

#include "backend/services/checkout_service.hpp"

using namespace korvane;

namespace {

std::string error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const CommandError& e) {
    return e.what();
  }
  return "";
}

using Groups = std::map<std::int64_t, std::map<std::int64_t, double>>;

}  // namespace

TEST(SelectionPayloadTest, ReadsEveryAcceptedShape) {
  struct Case {
    std::optional<std::string> payload;
    std::optional<std::string> notes;
    Groups groups;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, {}},
      {"", std::nullopt, {}},
      {" \u00a0\t", std::nullopt, {}},
      {"{}", std::nullopt, {}},
      {"[]", std::nullopt, {}},
      {" {\"notes\":\"  less ice \"} ", "less ice", {}},
      {R"({"notes":"   ","groups":[]})", std::nullopt, {}},
      {R"({"notes":null,"extra":{"x":[1,2]},"groups":[{"modifier_id":3}]})", std::nullopt, {{3, {}}}},
      // option_ids give 1 each, repeated ids and ids <= 0 are skipped
      {R"({"groups":[{"modifier_id":3,"option_ids":[5,5,0,-2,6]}]})", std::nullopt, {{3, {{5, 1}, {6, 1}}}}},
      // selections add up: 1 + 2; a null quantity counts 1; 2.0 is whole
      {R"({"groups":[{"modifier_id":3,"selections":[{"option_id":5},{"option_id":5,"quantity":2.0},)"
       R"({"option_id":6,"quantity":null}]}]})",
       std::nullopt,
       {{3, {{5, 3}, {6, 1}}}}},
      // an option in option_ids and selections of the same entry takes only the selected quantity
      {R"({"groups":[{"modifier_id":3,"option_ids":[5],"selections":[{"option_id":5,"quantity":2}]}]})",
       std::nullopt,
       {{3, {{5, 2}}}}},
      // two entries of one group merge: 1 from option_ids plus 2 selected in the second entry
      {R"({"groups":[{"modifier_id":3,"option_ids":[5]},{"modifier_id":3,"selections":[[5,2]]}]})",
       std::nullopt,
       {{3, {{5, 3}}}}},
      // array forms: a group with its id only; with one option id; a selection of two
      {R"([null,[[4],[7,[8]],[9,[],[[10,2]]]]])", std::nullopt, {{4, {}}, {7, {{8, 1}}}, {9, {{10, 2}}}}},
      // within 1e-7 of a whole number counts as whole and stays unrounded
      {R"({"groups":[{"modifier_id":1,"selections":[{"option_id":2,"quantity":2.00000005}]}]})",
       std::nullopt,
       {{1, {{2, 2.00000005}}}}},
  };
  for (const auto& c : cases) {
    auto got = parse_modifier_selection(c.payload);
    EXPECT_EQ(got.notes, c.notes) << c.payload.value_or("<none>");
    EXPECT_EQ(got.groups, c.groups) << c.payload.value_or("<none>");
  }
}

TEST(SelectionPayloadTest, RefusesMalformedPayloads) {
  const std::string invalid = "Modifier selection payload is invalid.";
  const std::string not_whole = "Add-on quantity must be a whole number.";
  const std::string too_many = "Add-on quantity cannot be more than 1000.";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"null", invalid},
      {"5", invalid},
      {"\"x\"", invalid},
      {"true", invalid},
      {"{", invalid},
      {"{} {}", invalid},
      {"{}x", invalid},
      {R"({"groups":null})", invalid},
      {R"({"groups":[{"modifier_id":1,"option_ids":null}]})", invalid},
      {R"({"groups":[{"modifier_id":1,"selections":null}]})", invalid},
      {R"({"notes":5})", invalid},
      {R"({"notes":"a","notes":"b"})", invalid},
      {R"({"groups":[{"option_ids":[1]}]})", invalid},
      {R"({"groups":[{"modifier_id":1.0}]})", invalid},
      {R"({"groups":[{"modifier_id":1e2}]})", invalid},
      {R"({"groups":[{"modifier_id":"1"}]})", invalid},
      {R"({"groups":[{"modifier_id":0}]})", invalid},
      {R"({"groups":[{"modifier_id":-3}]})", invalid},
      {R"({"groups":[{"modifier_id":18446744073709551615}]})", invalid},
      {R"({"groups":[{"modifier_id":1,"selections":[{"quantity":1}]}]})", invalid},
      {R"({"groups":[{"modifier_id":1,"selections":[{"option_id":0}]}]})", invalid},
      {R"({"groups":[{"modifier_id":1,"selections":[{"option_id":2,"quantity":"2"}]}]})", invalid},
      {R"({"groups":[{"modifier_id":1,"option_ids":[1.5]}]})", invalid},
      {R"([null,[],3])", invalid},
      {R"({"groups":[[]]})", invalid},
      {R"({"groups":[{"modifier_id":1,"selections":[{"option_id":2,"quantity":2.5}]}]})", not_whole},
      {R"({"groups":[{"modifier_id":1,"selections":[{"option_id":2,"quantity":0}]}]})", not_whole},
      {R"({"groups":[{"modifier_id":1,"selections":[{"option_id":2,"quantity":-1}]}]})", not_whole},
      // add-on quantities are bounded like a line's quantity, one option's selections together
      {R"({"groups":[{"modifier_id":1,"selections":[{"option_id":2,"quantity":1001}]}]})", too_many},
      {R"({"groups":[{"modifier_id":1,"selections":[{"option_id":2,"quantity":1e308},{"option_id":3,"quantity":1e308}]}]})",
       too_many},
      // a number beyond the range of a double is no payload
      {R"({"groups":[{"modifier_id":1,"selections":[{"option_id":2,"quantity":1e400}]}]})", invalid},
      {R"({"groups":[{"modifier_id":1,"selections":[{"option_id":2,"quantity":600},[2,401]]}]})", too_many},
      {R"({"groups":[{"modifier_id":1,"selections":[[2,600]]},{"modifier_id":1,"selections":[[2,401]]}]})", too_many},
      // the shape is read whole before any value is judged
      {R"({"groups":[{"modifier_id":1,"selections":[{"option_id":2,"quantity":2.5}]},{"modifier_id":"x"}]})", invalid},
  };
  for (const auto& [payload, error] : cases) {
    EXPECT_EQ(error_of([&] { parse_modifier_selection(payload); }), error) << payload;
  }
}

namespace {

CatalogModifierOption option(std::int64_t id, std::int64_t group, const std::string& name, double delta,
                             std::optional<std::int64_t> linked = std::nullopt, std::optional<double> stock = std::nullopt,
                             std::optional<std::string> linked_name = std::nullopt, bool active = true) {
  CatalogModifierOption o;
  o.id = id;
  o.modifier_id = group;
  o.name = name;
  o.price_delta = delta;
  o.inventory_item_id = linked;
  o.linked_item_stock_qty = stock;
  o.linked_item_name = linked_name;
  o.is_active = active;
  return o;
}

CatalogModifier group(std::int64_t id, const std::string& name, const std::string& kind, const std::string& selection,
                      std::int64_t min, std::int64_t max, bool required, std::vector<CatalogModifierOption> options) {
  CatalogModifier g;
  g.id = id;
  g.name = name;
  g.modifier_kind = kind;
  g.selection_type = selection;
  g.min_select = min;
  g.max_select = max;
  g.is_required = required;
  g.options = std::move(options);
  return g;
}

// Size: single-choice variant, required. Extras: multiple-choice add-ons, at most 3, options 21 and 24
// linked to stock (24 to an item that no longer exists). Sauce: multiple-choice variant, at most 3.
std::vector<CatalogModifier> menu_groups() {
  return {
      group(1, "Size", "variant", "SINGLE", 0, 0, true, {option(11, 1, "Small", 0), option(12, 1, "Large", 20)}),
      group(2, "Extras", "AddOn", "multiple", 0, 3, false,
            {option(21, 2, "Shot", 25, 100, 4.9999995, "Espresso"), option(22, 2, "Syrup", -2),
             option(23, 2, "Gone", 5, std::nullopt, std::nullopt, std::nullopt, false),
             option(24, 2, "Straw", 0, 404)}),
      group(3, "Sauce", "variant", "multiple", 0, 3, false, {option(31, 3, "Red", 1), option(32, 3, "Green", 1)}),
  };
}

std::string payload(const std::string& groups, const std::string& notes = "null") {
  return "{\"notes\":" + notes + ",\"groups\":[" + groups + "]}";
}

}  // namespace

TEST(AddonPricingTest, RefusalsInCheckOrder) {
  const auto groups = menu_groups();
  const std::string size_small = R"({"modifier_id":1,"option_ids":[11]})";
  struct Case {
    std::string payload;
    double quantity;
    std::string error;
  };
  const std::vector<Case> cases = {
      {payload(""), 1, "Select at least 1 option(s) for 'Size'."},
      {payload(R"({"modifier_id":1,"selections":[[11,2]]})"), 1, "Select only one option for 'Size'."},
      {payload(R"({"modifier_id":1,"option_ids":[11,12]})"), 1, "Select only one option for 'Size'."},
      {payload(R"({"modifier_id":1,"option_ids":[21]})"), 1, "Invalid add-on option selected for 'Size'."},
      {payload(size_small + R"(,{"modifier_id":2,"option_ids":[23]})"), 1,
       "Invalid add-on option selected for 'Extras'."},
      // add-on group: 2 + 2 counts 4 > 3; the variant group counts distinct options (2 <= 3)
      {payload(size_small + R"(,{"modifier_id":2,"selections":[[21,2],[22,2]]})"), 1,
       "Select no more than 3 option(s) for 'Extras'."},
      // need 1 x 5 = 5 against 4.9999995 + 1e-6 passes; 2 x 3 = 6 does not
      {payload(size_small + R"(,{"modifier_id":2,"selections":[[21,3]]})"), 2,
       "'Espresso' does not have enough stock. Available: 4.9999995."},
      // a linked item that no longer exists counts 0 available and is named by the option
      {payload(size_small + R"(,{"modifier_id":2,"option_ids":[24]})"), 1,
       "'Straw' does not have enough stock. Available: 0."},
      // a group the item does not have, even with nothing chosen, after every own group passed
      {payload(size_small + R"(,{"modifier_id":9})"), 1, "One or more add-on groups are no longer available."},
      {payload(R"({"modifier_id":9},{"modifier_id":1,"option_ids":[12,11]})"), 1, "Select only one option for 'Size'."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of([&] { price_line_addons(c.payload, groups, c.quantity); }), c.error) << c.payload;
  }
  // variant group with 2 + 2 counts 2 distinct options: accepted
  auto ok = price_line_addons(payload(size_small + R"(,{"modifier_id":3,"selections":[[31,2],[32,2]]})"), groups, 1);
  EXPECT_DOUBLE_EQ(ok.extra_unit_price, 4.0);  // 2 x 1 + 2 x 1
  // min_select binds although the group is not required
  auto strict = groups;
  strict[1].min_select = 2;
  EXPECT_EQ(error_of([&] { price_line_addons(payload(size_small + R"(,{"modifier_id":2,"option_ids":[22]})"), strict, 1); }),
            "Select at least 2 option(s) for 'Extras'.");
}

TEST(AddonPricingTest, SnapshotPriceAndStockUses) {
  const auto groups = menu_groups();
  // Large (+20), Shot x1 (+25, 2 x 1 = 2 Espresso), Syrup x2 (delta -2 counts 0): extra 20 + 25 + 0 = 45
  auto priced = price_line_addons(payload(R"({"modifier_id":2,"selections":[[22,2],[21]]},{"modifier_id":1,"option_ids":[12]})",
                                          "\" no foam \""),
                                  groups, 2);
  EXPECT_EQ(priced.extra_unit_price, 45.0);
  ASSERT_EQ(priced.addon_stock_uses.size(), 1u);
  EXPECT_EQ(priced.addon_stock_uses[0].name, "Espresso");
  EXPECT_EQ(priced.addon_stock_uses[0].inventory_item_id, 100);
  EXPECT_EQ(priced.addon_stock_uses[0].quantity, 2.0);
  const std::string large =
      R"({"id":12,"modifier_id":1,"modifier_name":"Size","modifier_kind":"variant","name":"Large","quantity":1.0,)"
      R"("price_delta":20.0,"image_urls_json":null,"inventory_item_id":null,"inventory_item_name":null})";
  const std::string shot =
      R"({"id":21,"modifier_id":2,"modifier_name":"Extras","modifier_kind":"AddOn","name":"Shot","quantity":1.0,)"
      R"("price_delta":25.0,"image_urls_json":null,"inventory_item_id":100,"inventory_item_name":"Espresso"})";
  const std::string syrup =
      R"({"id":22,"modifier_id":2,"modifier_name":"Extras","modifier_kind":"AddOn","name":"Syrup","quantity":2.0,)"
      R"("price_delta":-2.0,"image_urls_json":null,"inventory_item_id":null,"inventory_item_name":null})";
  EXPECT_EQ(*priced.modifiers_json,
            R"({"notes":"no foam","groups":[)"
            R"({"modifier_id":1,"modifier_name":"Size","modifier_kind":"variant","selection_type":"single",)"
            R"("is_required":true,"selected_option_ids":[12],"selected_options":[)" + large + "]},"
            R"({"modifier_id":2,"modifier_name":"Extras","modifier_kind":"AddOn","selection_type":"multiple",)"
            R"("is_required":false,"selected_option_ids":[21,22],"selected_options":[)" + shot + "," + syrup + "]}],"
            R"("selected_options":[)" + large + "," + shot + "," + syrup + R"(],"extra_unit_price":45.0})");
}

TEST(AddonPricingTest, NoSnapshotWithoutChoiceOrNote) {
  auto groups = menu_groups();
  groups.erase(groups.begin());  // no required group left
  auto none = price_line_addons(std::nullopt, groups, 1);
  EXPECT_FALSE(none.modifiers_json);
  auto empty_entry = price_line_addons(payload(R"({"modifier_id":2})"), groups, 1);
  EXPECT_FALSE(empty_entry.modifiers_json);
  auto note_only = price_line_addons(payload("", "\"hot\""), groups, 1);
  EXPECT_EQ(*note_only.modifiers_json, R"({"notes":"hot","groups":[],"selected_options":[],"extra_unit_price":0.0})");
  // the option's own picture list wins over the linked item's, also when empty
  groups[0].options[0].image_urls_json = "";
  groups[0].options[0].linked_item_image_urls_json = "[\"a\"]";
  groups[0].options[1].linked_item_image_urls_json = "[\"b\"]";
  auto pics = price_line_addons(payload(R"({"modifier_id":2,"option_ids":[21,22]})"), groups, 1);
  EXPECT_NE(pics.modifiers_json->find(R"("name":"Shot","quantity":1.0,"price_delta":25.0,"image_urls_json":"")"),
            std::string::npos);
  EXPECT_NE(pics.modifiers_json->find(R"("image_urls_json":"[\"b\"]")"), std::string::npos);
}

namespace {

PricedCartLine line(std::int64_t item_id, double quantity, double unit_price) {
  PricedCartLine l;
  l.item_id = item_id;
  l.quantity = quantity;
  l.unit_price = unit_price;
  l.line_subtotal = quantity * unit_price;
  return l;
}

CatalogDiscount discount(std::int64_t id, const std::string& scope, const std::string& type, double value,
                         std::optional<std::int64_t> target = std::nullopt, double min_purchase = 0) {
  CatalogDiscount d;
  d.id = id;
  d.scope = scope;
  d.discount_type = type;
  d.value = value;
  d.target_item_id = target;
  d.min_purchase = min_purchase;
  return d;
}

CatalogCharge charge(std::int64_t id, const std::string& scope, const std::string& type, double rate, double fixed,
                     std::optional<std::int64_t> target = std::nullopt) {
  CatalogCharge c;
  c.id = id;
  c.scope = scope;
  c.charge_type = type;
  c.rate_percent = rate;
  c.fixed_amount = fixed;
  c.target_item_id = target;
  return c;
}

struct LineExpect {
  double discount, tax, fee, total;
};

}  // namespace

TEST(CartArithmeticTest, WorkedExamples) {
  struct Case {
    const char* name;
    std::vector<PricedCartLine> lines;
    std::vector<CatalogDiscount> discounts;  // as listed: newest first
    std::vector<CatalogCharge> charges;      // as listed: by sort order
    std::vector<LineExpect> expect;
    double cart_discount_total;
  };
  const std::vector<Case> cases = {
      // 10 % + 15 % of the same gross 200: 20 + 30 = 50 (not compounded to 47)
      {"item percentages add up", {line(1, 2, 100)},
       {discount(2, "item", "percentage", 10, 1), discount(1, "item", "percentage", 15, 1)}, {}, {{50, 0, 0, 150}}, 0},
      // fixed 5 per unit x 3 = 15, capped at the subtotal 12
      {"fixed item discount capped", {line(3, 3, 4)}, {discount(1, "item", "fixed", 5, 3)}, {}, {{12, 0, 0, 0}}, 0},
      // item discount without a target or for another item applies to nothing; min_purchase ignored
      {"untargeted item discount", {line(1, 1, 100)},
       {discount(1, "item", "fixed", 5), discount(2, "ITEM", "fixed", 5, 2), discount(3, "item", "Fixed", 1, 1, 1e9)},
       {}, {{1, 0, 0, 99}}, 0},
      // cart fixed 10 over nets 30 and 70: 30/100 x 10 = 3, last gets 10 - 3 = 7
      {"cart discount spread", {line(5, 1, 30), line(6, 1, 70)}, {discount(1, "cart", "fixed", 10)}, {},
       {{3, 0, 0, 27}, {7, 0, 0, 63}}, 10},
      // cart fixed 10 on a single net of 6: limited to the remaining 6
      {"cart discount limited by remaining", {line(7, 1, 6)}, {discount(1, "cart", "fixed", 10)}, {}, {{6, 0, 0, 0}}, 6},
      // newest first: fixed 5 (id 2) leaves 95, then 10 % of 95 = 9.5; total 14.5
      {"cart percentages compound", {line(1, 1, 100)},
       {discount(2, "cart", "fixed", 5), discount(1, "cart", "percentage", 10)}, {}, {{14.5, 0, 0, 85.5}}, 14.5},
      // min 100 against 99.9999995 + 1e-6: applies
      {"threshold tolerance", {line(1, 1, 99.9999995)}, {discount(1, "cart", "fixed", 10, std::nullopt, 100)}, {},
       {{10, 0, 0, 89.9999995}}, 10},
      // min 100 against 99.99: skipped
      {"threshold not met", {line(1, 1, 99.99)}, {discount(1, "cart", "fixed", 10, std::nullopt, 100)}, {},
       {{0, 0, 0, 99.99}}, 0},
      // newer fixed 1 leaves 99, so the min-100 discount is skipped
      {"threshold on remaining", {line(1, 1, 100)},
       {discount(2, "cart", "fixed", 1), discount(1, "cart", "fixed", 10, std::nullopt, 100)}, {}, {{1, 0, 0, 99}}, 1},
      // scope with spaces matches nothing
      {"scope not trimmed", {line(1, 1, 100)}, {discount(1, " cart", "fixed", 10)}, {}, {{0, 0, 0, 100}}, 0},
      // overall 12 % of 150 = 18: 100/150 x 18 = 12, last 18 - 12 = 6
      {"overall tax spread", {line(1, 1, 100), line(2, 1, 50)}, {}, {charge(1, "overall", "tax", 12, 0)},
       {{0, 12, 0, 112}, {0, 6, 0, 56}}, 0},
      {"overall fee any case", {line(1, 1, 100), line(2, 1, 50)}, {}, {charge(1, "Overall", "FEE", 12, 0)},
       {{0, 0, 12, 112}, {0, 0, 6, 56}}, 0},
      // nets 0 and 100 (100 % item discount on item 2): fixed 10 goes 0/100 x 10 = 0 and 10 - 0 = 10
      {"overall fixed by net", {line(2, 1, 50), line(1, 1, 100)}, {discount(1, "item", "percentage", 100, 2)},
       {charge(1, "overall", "tax", 0, 10)}, {{50, 0, 0, 0}, {0, 10, 0, 110}}, 0},
      // all fully discounted: overall adds nothing; item charge fixed 2 x 2 units = 4 still applies
      {"fully discounted", {line(1, 2, 100)}, {discount(1, "item", "percentage", 100, 1)},
       {charge(1, "overall", "tax", 0, 10), charge(2, "item", "tax", 0, 2, 1)}, {{200, 4, 0, 4}}, 0},
      // item charge: 2 x 3 + 5 % of 60 = 6 + 3 = 9, booked as fee
      {"item charge fixed and rate", {line(4, 3, 20)}, {}, {charge(1, "item", "fee", 5, 2, 4)}, {{0, 0, 9, 69}}, 0},
      // item charge on the net after the cart discount: 10 % of (100 - 20) = 8
      {"item charge after discounts", {line(1, 1, 100)}, {discount(1, "cart", "percentage", 20)},
       {charge(1, "item", "tax", 10, 0, 1)}, {{20, 8, 0, 88}}, 20},
      // negative values count as 0
      {"negatives ignored", {line(1, 1, 100)}, {discount(1, "cart", "fixed", -5), discount(2, "item", "fixed", -1, 1)},
       {charge(1, "overall", "tax", -12, -1)}, {{0, 0, 0, 100}}, 0},
  };
  for (const auto& c : cases) {
    auto lines = c.lines;
    CartTotals t = price_cart(lines, c.discounts, c.charges);
    ASSERT_EQ(lines.size(), c.expect.size()) << c.name;
    double subtotal = 0, discount_total = 0, tax = 0, fee = 0, total = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_DOUBLE_EQ(lines[i].discount_total, c.expect[i].discount) << c.name << " line " << i;
      EXPECT_DOUBLE_EQ(lines[i].tax_total, c.expect[i].tax) << c.name << " line " << i;
      EXPECT_DOUBLE_EQ(lines[i].fee_total, c.expect[i].fee) << c.name << " line " << i;
      EXPECT_DOUBLE_EQ(lines[i].line_total, c.expect[i].total) << c.name << " line " << i;
      subtotal += lines[i].line_subtotal;
      discount_total += c.expect[i].discount;
      tax += c.expect[i].tax;
      fee += c.expect[i].fee;
      total += c.expect[i].total;
    }
    EXPECT_DOUBLE_EQ(t.subtotal, subtotal) << c.name;
    EXPECT_DOUBLE_EQ(t.discount_total, discount_total) << c.name;
    EXPECT_DOUBLE_EQ(t.tax_total, tax) << c.name;
    EXPECT_DOUBLE_EQ(t.fee_total, fee) << c.name;
    EXPECT_DOUBLE_EQ(t.total, total) << c.name;
    EXPECT_DOUBLE_EQ(t.cart_discount_total, c.cart_discount_total) << c.name;
  }
}

// Tea 33.33 and Bun 19.99 under a fixed cart discount of 100 and a fixed overall fee of 15: however the lines
// fall, the binary leftovers of the discount spread are nothing left, so the fee adds nothing and every cart
// charges exactly 0.
TEST(CartArithmeticTest, FullyDiscountedCartsChargeNothing) {
  const std::vector<std::vector<double>> carts = {{19.99}, {33.33, 19.99}, {33.33, 19.99, 33.33}, {19.99, 33.33}};
  for (const auto& prices : carts) {
    std::vector<PricedCartLine> lines;
    for (std::size_t i = 0; i < prices.size(); ++i) lines.push_back(line(static_cast<std::int64_t>(i + 1), 1, prices[i]));
    const CartTotals t = price_cart(lines, {discount(1, "cart", "fixed", 100)}, {charge(1, "overall", "fee", 0, 15)});
    EXPECT_EQ(t.total, 0.0) << prices.size() << " lines";
    EXPECT_EQ(t.fee_total, 0.0) << prices.size() << " lines";
    for (const auto& l : lines) EXPECT_EQ(l.line_total, 0.0) << prices.size() << " lines";
  }
}

TEST(CheckoutRecordsTest, ReaderRules) {
  auto req = checkout_request_from_value(json::parse(R"({"payment_method_code":"cash","amount_paid":100,"lines":[]})"));
  EXPECT_FALSE(req.payment_reference);
  EXPECT_FALSE(req.kiosk_session_id);
  EXPECT_FALSE(req.kiosk_order_id);
  EXPECT_FALSE(req.notes);
  auto arr = checkout_request_from_value(json::parse(R"(["cash",null,null,7,100.5,"n",[[1,1.5,null]]])"));
  EXPECT_EQ(arr.kiosk_order_id, 7);
  EXPECT_EQ(arr.amount_paid, 100.5);
  ASSERT_EQ(arr.lines.size(), 1u);
  EXPECT_EQ(arr.lines[0].quantity, 1.5);
  auto line = checkout_line_from_value(json::parse(R"({"item_id":3,"quantity":2,"price":0.01})"));
  EXPECT_EQ(line.item_id, 3);
  const std::vector<std::pair<std::string, std::string>> refusals = {
      {R"(["cash",null,null,null,100,null])", "invalid length 6, expected struct CheckoutRequest with 7 elements"},
      {R"(["cash",null,null,null,100,null,[],1])", "invalid length 8, expected fewer elements in array"},
      {R"({"payment_method_code":"cash","kiosk_order_id":12.0,"amount_paid":1,"lines":[]})",
       "invalid type: floating point `12.0`, expected i64"},
      {R"({"payment_method_code":"cash","amount_paid":"100","lines":[]})",
       "invalid type: string \"100\", expected f64"},
      {R"({"lines":[]})", "missing field `payment_method_code`"},
      {R"({"payment_method_code":"cash","lines":[]})", "missing field `amount_paid`"},
      {R"({"payment_method_code":"cash","amount_paid":1,"lines":[{"quantity":1}]})", "missing field `item_id`"},
      {R"({"payment_method_code":"cash","amount_paid":1,"lines":[{"item_id":"1","quantity":1}]})",
       "invalid type: string \"1\", expected i64"},
      {"5", "invalid type: integer `5`, expected struct CheckoutRequest"},
  };
  for (const auto& [text, message] : refusals) {
    try {
      checkout_request_from_value(json::parse(text));
      ADD_FAILURE() << text;
    } catch (const DecodeError& e) {
      EXPECT_EQ(std::string(e.what()), message) << text;
    }
  }
}
