// The checkout reads the cart's items and add-on groups with one query each and answers the rows it
// has just written: the answer is the stored sale, and refusals keep the order of the lines.
#include "backend/repositories/sales.hpp"
#include "backend/services/checkout_service.hpp"
#include "support/test_support.hpp"

using namespace korvane;
using namespace korvane::testing;

namespace {

// 1 Coffee with the group Extras (11 "Extra shot" linked to 5 Milk, 12 "Sugar"); 2 Bagel with the
// groups Size (required, single) and Extras; 3 Broken (its stock is text); 4 Rice (decimals).
class CheckoutAnswerTest : public AppFixture {
 protected:
  // The base SetUp runs first so that the rows go into the database it has prepared. SQLite keeps
  // the stock 'x' of item 3 as text, which makes reading that item fail with a type error.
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
  // Without add-ons the modifiers_json key is left out altogether instead of being sent as null.
  // When present, it is a JSON text inside the JSON line, not a nested object.
  static json line(std::int64_t item, double qty, const char* modifiers = nullptr) {
    json l{{"item_id", item}, {"quantity", qty}};
    if (modifiers) l["modifiers_json"] = modifiers;
    return l;
  }
  // The amount paid is far above what these carts cost, so a refusal comes from a line and not
  // from the payment.
  static json sale(json lines) {
    return {{"request", {{"payment_method_code", "cash"}, {"amount_paid", 100000}, {"notes", "n"}, {"lines", lines}}}};
  }
};

// Sugar is chosen through option_ids and the shot through selections with quantity 2, which covers
// both ways to name an option. Each such coffee therefore uses 2 Milk, the item linked to option
// 11.
const char* kShotAndSugar = R"({"notes":"hot","groups":[{"modifier_id":1,"option_ids":[12],"selections":[{"option_id":11,"quantity":2}]}]})";
const char* kLarge = R"({"groups":[{"modifier_id":2,"option_ids":[22]},{"modifier_id":1,"option_ids":[12]}]})";

}  // namespace

TEST_F(CheckoutAnswerTest, TheAnswerIsTheStoredSale) {
  // The second cart repeats items 1 and 2 on separate lines with different add-ons, so each line
  // must be matched to its own item and groups. Its two coffees with shots use 2 x 2 = 4 of the 10
  // Milk, so both carts can be sold one after the other.
  const json carts[] = {
      json::array({line(1, 1)}),
      json::array({line(1, 2, kShotAndSugar), line(2, 3, kLarge), line(4, 0.75), line(1, 1), line(2, 1, kLarge)}),
  };
  for (const auto& cart : carts) {
    const ojson answer = ok("process_checkout", sale(cart));
    const ojson stored = ok("get_sale_transaction", {{"transactionId", answer["transaction"]["id"]}});
    // Comparing dumps also catches a different key order or 1 in place of 1.0, which comparing
    // values could let through.
    EXPECT_EQ(answer.dump(), stored.dump());
    // Repeated items must stay separate lines, five in the second cart, and not be merged.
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
  // The number of sales travels in the same result under the id -1, which no seeded item has, so
  // one comparison covers both stock and sales.
  const json before = db([](db::Connection& c) {
    return query_rows(c, "SELECT id, stock_qty FROM inventory_items UNION ALL SELECT -1, COUNT(*) FROM sales_transactions");
  });
  for (const auto& c : cases) {
    EXPECT_EQ(err("process_checkout", sale(c.lines)), c.error) << c.lines.dump();
  }
  // No refused cart may leave a trace, not even the last one, which fails on a stock total built
  // up over several lines.
  EXPECT_EQ(db([](db::Connection& c) {
              return query_rows(c, "SELECT id, stock_qty FROM inventory_items UNION ALL SELECT -1, COUNT(*) FROM "
                                   "sales_transactions");
            }),
            before);
}

// The transports get the sale as text: the same bytes as the dump of the stored sale.
TEST_F(CheckoutAnswerTest, TheAnswerTextIsTheStoredSaleAsDumped) {
  const json cart = json::array({line(1, 2, kShotAndSugar), line(2, 3, kLarge), line(4, 0.75)});
  const CommandResult r = run_command(ctx_, "process_checkout", sale(cart), AnswerForm::kText);
  ASSERT_TRUE(r.ok) << r.error;
  // The text is dereferenced below, so the test has to stop here if it is absent.
  ASSERT_TRUE(r.text);
  // Parsing serves only to find the id. The comparison uses the original text, because dumping the
  // parsed value again could hide a difference in formatting.
  const std::int64_t id = ojson::parse(*r.text)["transaction"]["id"].get<std::int64_t>();
  EXPECT_EQ(*r.text, db([&](db::Connection& c) { return to_ojson(get_sale_with_lines(c, id)).dump(); }));
}

// Lines are written in batches and answered from what was written: the answer is what a read gives
// back (-0.0 comes back as 0.0, texts byte for byte), for more lines than one batch holds. A NaN amount
// is refused as before.
TEST_F(CheckoutAnswerTest, WrittenLinesAreAnsweredAsStored) {
  NewSale sale;
  sale.payment_method_code = "cash";
  sale.amount_paid = 10;
  // Values that are easily changed on the way to storage and back: a negative zero, fractions with
  // no exact binary form, a huge number, a negative one and a whole one.
  const double amounts[] = {-0.0, 0.1, 1e300, -2.5, 3, 1.0 / 3};
  for (int i = 0; i < 19; ++i) {
    NewSaleLine l;
    if (i % 3) l.item_id = i;
    // The explicit length of 8 keeps the zero byte inside the name; without it the string would
    // end after "nul ". The other names contain quotes, which the JSON must escape.
    l.item_name = i % 4 ? "Line \"" + std::to_string(i) + "\"" : std::string("nul \0 in", 8);
    l.unit = i % 5 ? "pcs" : "";
    l.quantity = amounts[i % 6];
    l.unit_price = amounts[(i + 1) % 6];
    l.line_subtotal = amounts[(i + 2) % 6];
    l.discount_total = amounts[(i + 3) % 6];
    l.tax_total = amounts[(i + 4) % 6];
    l.fee_total = amounts[(i + 5) % 6];
    if (i % 2) l.modifiers_json = R"({"notes":"x"})";
    l.line_total = amounts[i % 6] + 1;
    sale.lines.push_back(l);
  }
  const std::string answered = db([&](db::Connection& c) { return to_ojson(insert_sale(c, sale)).dump(); });
  const std::int64_t id = ojson::parse(answered)["transaction"]["id"].get<std::int64_t>();
  EXPECT_EQ(answered, db([&](db::Connection& c) { return to_ojson(get_sale_with_lines(c, id)).dump(); }));
  EXPECT_NE(answered.find("\"quantity\":0.0,"), std::string::npos);

  sale.tax_total = 1;  // the header keeps its own total
  // SQLite stores a bound NaN as NULL, so it is the column's NOT NULL rule that refuses the line.
  sale.lines[7].tax_total = std::nan("");
  EXPECT_THROW(
      {
        try {
          // The inner catch checks the message and throws again, so that EXPECT_THROW still sees
          // the exception and can check its type.
          db([&](db::Connection& c) {
            db::Transaction tx(c);
            insert_sale(c, sale);
          });
        } catch (const db::DbError& e) {
          EXPECT_STREQ(e.what(), "NOT NULL constraint failed: sales_transaction_lines.tax_total");
          throw;
        }
      },
      db::DbError);
}

// The breakdown written as text is what the tree of the same rows dumps: keys in byte order, absent
// values as null, numbers in their shortest form, and no breakdown when a text is not UTF-8.
TEST(SaleBreakdownText, IsTheDumpOfTheBreakdownTree) {
  // Builds the expected text the slow way, through a json tree whose object keys sort themselves.
  // The arrays are created before the loops so that an empty list dumps as [] and its key is still
  // there.
  const auto tree_dump = [](const std::vector<CatalogCharge>& charges, const std::vector<CatalogDiscount>& discounts,
                            const CartTotals& totals, const std::optional<std::string>& reference) {
    json b = json::object();
    b["applied_charges"] = json::array();
    for (const auto& c : charges) b["applied_charges"].push_back(charge_to_value(c));
    b["applied_discounts"] = json::array();
    for (const auto& d : discounts) b["applied_discounts"].push_back(discount_to_value(d));
    b["cart_discount_total"] = totals.cart_discount_total;
    b["discount_total"] = totals.discount_total;
    b["fee_total"] = totals.fee_total;
    // Both branches are wrapped in json because the conditional operator needs one common type for
    // a string and a null.
    b["payment_reference"] = reference ? json(*reference) : json(nullptr);
    b["subtotal"] = totals.subtotal;
    b["tax_total"] = totals.tax_total;
    // dump() throws on text that is not valid UTF-8, and that becomes an empty optional, the same
    // result sale_breakdown_text must give.
    try {
      return std::optional<std::string>(b.dump());
    } catch (const json::exception&) {
      return std::optional<std::string>();
    }
  };
  // The two charges carry what the writer must escape or format with care: quotes, a tab, a
  // control byte, a backslash, 1/3, 1e21 and a negative sort order.
  CatalogCharge vat{1, "VAT \"incl\"", "tax", "overall", std::nullopt, 12, 0, true, 1, std::nullopt, "2024-01-02 03:04:05", ""};
  CatalogCharge bag{9, "Bäg\t\x01", "fee", "item", 4, 1.0 / 3, 1e21, false, -2, "n\\ote", "", "u"};
  CatalogDiscount promo{2, "Promo", "cart", std::nullopt, "percentage", 7.5, 0, true, std::nullopt, std::nullopt,
                        std::nullopt, "c", "u"};
  CatalogDiscount two{3, "日本 off", "item", 3, "fixed", 2, 1e-7, true, "2024-01-01", "2025-01-01", "x", "", ""};
  CatalogDiscount broken = two;
  // The byte 0xff never occurs in valid UTF-8, so this one name costs the whole breakdown.
  broken.name = "bad \xff byte";
  const CartTotals totals{100, 2.5, 11.7, 0, 109.2, -0.0};
  // JSON has no NaN or infinity, and the tree dumps both as null, so unlike bad text they do not
  // suppress the breakdown.
  const CartTotals odd{std::nan(""), 1e300, 0.1, 3, 0, INFINITY};
  struct Case {
    std::vector<CatalogCharge> charges;
    std::vector<CatalogDiscount> discounts;
    CartTotals totals;
    std::optional<std::string> reference;
  };
  // Empty lists still give a breakdown. The third case swaps the discounts, so the given order
  // must be kept and not sorted. The last reference ends in 0xc3, which opens a two-byte character
  // that never comes, so the reference alone can also rule out a breakdown.
  const std::vector<Case> cases = {
      {{}, {}, CartTotals{}, std::nullopt},
      {{vat, bag}, {promo, two}, totals, "W-77"},
      {{bag}, {two, promo}, odd, std::nullopt},
      {{vat}, {promo, broken}, totals, "W-77"},
      {{vat}, {}, totals, std::string("ref \xc3")},
  };
  for (const auto& c : cases) {
    const auto expected = tree_dump(c.charges, c.discounts, c.totals, c.reference);
    // Two empty optionals compare equal, so the broken cases pass only if both sides give no text.
    EXPECT_EQ(sale_breakdown_text(c.charges, c.discounts, c.totals, c.reference), expected)
        << expected.value_or("(none)");
  }
  // Confirms that the expected side really is empty for a broken name; otherwise the loop would
  // pass as long as both sides accepted it.
  EXPECT_FALSE(tree_dump({vat}, {promo, broken}, totals, "W-77"));
}
