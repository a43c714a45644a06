// The checkout reads the cart's items and add-on groups with one query each and answers the rows it
// has just written: the answer is the stored sale, and refusals keep the order of the lines.
#include "support/test_support.hpp"

using namespace korvane;
using namespace korvane::testing;

namespace {

// 1 Coffee with the group Extras (11 "Extra shot" linked to 5 Milk, 12 "Sugar"); 2 Bagel with the
// groups Size (required, single) and Extras; 3 Broken (its stock is text); 4 Rice (decimals).
class CheckoutAnswerTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    db([](db::Connection& c) {
      c.execute(
          "INSERT INTO inventory_items (id, name, unit, allows_decimal, stock_qty, price, is_active) VALUES "
          "(1, 'Coffee', 'cup', 0, 50, 100, 1), (2, 'Bagel', 'pcs', 0, 50, 49.9, 1), (3, 'Broken', 'pcs', 0, 'x', 5, 1),"
          "(4, 'Rice', 'kg', 1, 10, 20.25, 1), (5, 'Milk', 'ml', 0, 10, 0, 1);"
          "INSERT INTO catalog_modifiers (id, name, modifier_kind, selection_type, min_select, max_select, "
          "is_required, is_active) VALUES (1, 'Extras', 'addon', 'multiple', 0, 3, 0, 1), "
          "(2, 'Size', 'variant', 'single', 1, 1, 1, 1);"
          "INSERT INTO catalog_modifier_options (id, modifier_id, name, price_delta, sort_order, inventory_item_id, "
          "is_active) VALUES (11, 1, 'Extra shot', 25, 1, 5, 1), (12, 1, 'Sugar', 0, 2, NULL, 1), "
          "(21, 2, 'Small', 0, 1, NULL, 1), (22, 2, 'Large', 10.5, 2, NULL, 1);"
          "INSERT INTO catalog_item_modifiers (item_id, modifier_id, sort_order) VALUES (1, 1, 0), (2, 2, 0), (2, 1, 1);"
          "INSERT INTO catalog_discounts (name, scope, target_item_id, discount_type, value) VALUES "
          "('Promo', 'cart', NULL, 'percentage', 7);"
          "INSERT INTO catalog_charges (name, charge_type, scope, rate_percent) VALUES ('VAT', 'tax', 'overall', 12);");
    });
  }
  static json line(std::int64_t item, double qty, const char* modifiers = nullptr) {
    json l{{"item_id", item}, {"quantity", qty}};
    if (modifiers) l["modifiers_json"] = modifiers;
    return l;
  }
  static json sale(json lines) {
    return {{"request", {{"payment_method_code", "cash"}, {"amount_paid", 100000}, {"notes", "n"}, {"lines", lines}}}};
  }
};

const char* kShotAndSugar = R"({"notes":"hot","groups":[{"modifier_id":1,"option_ids":[12],"selections":[{"option_id":11,"quantity":2}]}]})";
const char* kLarge = R"({"groups":[{"modifier_id":2,"option_ids":[22]},{"modifier_id":1,"option_ids":[12]}]})";

}  // namespace

TEST_F(CheckoutAnswerTest, TheAnswerIsTheStoredSale) {
  const json carts[] = {
      json::array({line(1, 1)}),
      json::array({line(1, 2, kShotAndSugar), line(2, 3, kLarge), line(4, 0.75), line(1, 1), line(2, 1, kLarge)}),
  };
  for (const auto& cart : carts) {
    const ojson answer = ok("process_checkout", sale(cart));
    const ojson stored = ok("get_sale_transaction", {{"transactionId", answer["transaction"]["id"]}});
    EXPECT_EQ(answer.dump(), stored.dump());
    EXPECT_EQ(answer["lines"].size(), cart.size());
  }
}

TEST_F(CheckoutAnswerTest, RefusalsFollowTheLineOrder) {
  struct Case {
    json lines;
    std::string error;
  };
  const std::vector<Case> cases = {
      {json::array({line(1, 0), line(3, 1)}), "Quantity must be greater than zero."},
      {json::array({line(1, 1), line(3, 1)}), "Invalid column type Text at index: 9, name: stock_qty"},
      {json::array({line(3, 1), line(99, 1)}), "Invalid column type Text at index: 9, name: stock_qty"},
      {json::array({line(99, 1), line(3, 1)}), "Item ID 99 not found."},
      {json::array({line(2, 1), line(1, 1)}), "Select at least 1 option(s) for 'Size'."},
      {json::array({line(1, 1, kShotAndSugar), line(2, 1, R"({"groups":[{"modifier_id":2,"option_ids":[11]}]})")}),
       "Invalid add-on option selected for 'Size'."},
      {json::array({line(1, 4, kShotAndSugar), line(5, 3)}), "Insufficient stock for 'Milk'. Available: 10 ml."},
  };
  const json before = db([](db::Connection& c) {
    return query_rows(c, "SELECT id, stock_qty FROM inventory_items UNION ALL SELECT -1, COUNT(*) FROM sales_transactions");
  });
  for (const auto& c : cases) {
    EXPECT_EQ(err("process_checkout", sale(c.lines)), c.error) << c.lines.dump();
  }
  EXPECT_EQ(db([](db::Connection& c) {
              return query_rows(c, "SELECT id, stock_qty FROM inventory_items UNION ALL SELECT -1, COUNT(*) FROM "
                                   "sales_transactions");
            }),
            before);
}
