// A 10-line cart with add-ons rung up against a large shop (50,000 items, 1,000,000 stored sales with a
// line each): the whole process_checkout command, next to the same sale written with the fewest plain SQL
// statements in one transaction (no reads, no checks, amounts worked out beforehand).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>

#include "lib/startup.hpp"

namespace fs = std::filesystem;
using namespace korvane;

namespace {

constexpr int kItems = 50000;
constexpr int kSales = 1000000;
constexpr int kCartLines = 10;

// Items 1..10 carry the add-on group 1 (three options, "Shot" drawing on item 50000); an item discount,
// a cart discount, an item charge and an overall tax are active.
CommandContext& shop() {
  static CommandContext ctx = [] {
    auto dir = fs::temp_directory_path() / "korvane-bench-checkout";
    fs::remove_all(dir);
    CommandContext c;
    c.data_dir = dir;
    c.state = open_database(dir);
    c.state->with_db([](db::Connection& conn) {
      db::Transaction tx(conn);
      auto item = conn.prepare(
          "INSERT INTO inventory_items (name, category, sku, unit, allows_decimal, stock_qty, price, is_active) "
          "VALUES (?1, 'Drinks', ?2, 'pcs', 0, 1000000000, ?3, 1)");
      for (int i = 1; i <= kItems; ++i) {
        item.reset();
        item.bind_all("Item " + std::to_string(i), "SKU-" + std::to_string(i), 10.0 + i % 90).run();
      }
      auto sale = conn.prepare(
          "INSERT INTO sales_transactions (reference, subtotal, discount_total, tax_total, fee_total, total, "
          "payment_method_code, amount_paid, change_amount, created_at) "
          "VALUES (?1, 50, 0, 6, 0, 56, 'cash', 100, 44, CURRENT_TIMESTAMP)");
      auto line = conn.prepare(
          "INSERT INTO sales_transaction_lines (transaction_id, item_id, item_name, unit, quantity, unit_price, "
          "line_subtotal, line_total) VALUES (?1, ?2, 'Item', 'pcs', 1, 50, 50, 56)");
      for (int i = 1; i <= kSales; ++i) {
        sale.reset();
        sale.bind(1, "SEED-" + std::to_string(i)).run();
        line.reset();
        line.bind_all(conn.last_insert_rowid(), static_cast<std::int64_t>(i % kItems + 1)).run();
      }
      conn.execute(
          "INSERT INTO catalog_modifiers (id, name, modifier_kind, selection_type, min_select, max_select, "
          "is_required, is_active) VALUES (1, 'Extras', 'addon', 'multiple', 0, 3, 0, 1);"
          "INSERT INTO catalog_modifier_options (modifier_id, name, price_delta, sort_order, inventory_item_id, "
          "is_active) VALUES (1, 'Shot', 25, 1, 50000, 1), (1, 'Syrup', 10, 2, NULL, 1), (1, 'Ice', 0, 3, NULL, 1);"
          "INSERT INTO catalog_discounts (name, scope, target_item_id, discount_type, value) VALUES "
          "('Two off', 'item', 3, 'fixed', 2), ('Promo', 'cart', NULL, 'percentage', 5);"
          "INSERT INTO catalog_charges (name, charge_type, scope, target_item_id, rate_percent, fixed_amount) VALUES "
          "('Bag', 'fee', 'item', 4, 0, 1), ('VAT', 'tax', 'overall', NULL, 12, 0);");
      auto link = conn.prepare("INSERT INTO catalog_item_modifiers (item_id, modifier_id, sort_order) VALUES (?1, 1, 0)");
      for (int i = 1; i <= kCartLines; ++i) {
        link.reset();
        link.bind(1, static_cast<std::int64_t>(i)).run();
      }
      tx.commit();
    });
    return c;
  }();
  return ctx;
}

json cart_request() {
  json lines = json::array();
  for (int i = 1; i <= kCartLines; ++i) {
    lines.push_back({{"item_id", i},
                     {"quantity", 2},
                     {"modifiers_json",
                      R"({"notes":"less ice","groups":[{"modifier_id":1,"selections":[{"option_id":1,"quantity":1},)"
                      R"({"option_id":2,"quantity":1}]}]})"}});
  }
  return json{{"request", {{"payment_method_code", "cash"}, {"amount_paid", 100000}, {"lines", lines}}}};
}

void BM_ProcessCheckout(benchmark::State& state) {
  auto& ctx = shop();
  const json args = cart_request();
  for (auto _ : state) {
    auto r = run_command(ctx, "process_checkout", args);
    if (!r.ok) throw std::runtime_error(r.error);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ProcessCheckout)->Unit(benchmark::kMillisecond);

// The same rows (sale, 10 lines, 20 stock changes and movements) in five statements and a commit.
void BM_PlainSqlSale(benchmark::State& state) {
  auto& ctx = shop();
  static std::int64_t counter = 0;
  std::string items = "1";
  for (int i = 2; i <= kCartLines; ++i) items += ", " + std::to_string(i);
  std::string movements, lines;
  for (int i = 1; i <= kCartLines; ++i) {
    movements += std::string(i > 1 ? ", " : "") + "(" + std::to_string(i) +
                 ", 'sale', -2, NULL, 'sale via Cash', CURRENT_TIMESTAMP), (50000, 'sale-addon', -2, NULL, "
                 "'sale via Cash (Item 50000)', CURRENT_TIMESTAMP)";
    lines += std::string(i > 1 ? ", " : "") + "(?1, " + std::to_string(i) +
             ", 'Item', 'pcs', 2, 85, 170, 8.5, 19.38, 0, '{\"notes\":\"less ice\"}', 180.88)";
  }
  const std::string update_stock =
      "UPDATE inventory_items SET stock_qty = stock_qty - CASE WHEN id = 50000 THEN 20 ELSE 2 END, "
      "updated_at = CURRENT_TIMESTAMP WHERE id IN (" + items + ", 50000)";
  const std::string insert_movements =
      "INSERT INTO inventory_stock_movements (item_id, movement_type, quantity, unit_cost, note, created_at) VALUES " +
      movements;
  const std::string insert_lines =
      "INSERT INTO sales_transaction_lines (transaction_id, item_id, item_name, unit, quantity, unit_price, "
      "line_subtotal, discount_total, tax_total, fee_total, modifiers_json, line_total) VALUES " + lines;
  for (auto _ : state) {
    ctx.state->with_db([&](db::Connection& conn) {
      db::Transaction tx(conn);
      conn.execute(update_stock);
      conn.execute(insert_movements);
      conn.prepare(
              "INSERT INTO sales_transactions (reference, subtotal, discount_total, tax_total, fee_total, total, "
              "payment_method_code, amount_paid, change_amount, breakdown_json, created_at) "
              "VALUES (?1, 1700, 85, 193.8, 0, 1808.8, 'cash', 100000, 98191.2, '{}', CURRENT_TIMESTAMP)")
          .bind_all("PLAIN-" + std::to_string(++counter))
          .run();
      conn.prepare(insert_lines).bind_all(conn.last_insert_rowid()).run();
      tx.commit();
    });
  }
}
BENCHMARK(BM_PlainSqlSale)->Unit(benchmark::kMillisecond);

// Looking up one stored sale with its lines (the lines table has no index on transaction_id).
void BM_GetSaleTransaction(benchmark::State& state) {
  auto& ctx = shop();
  const json args{{"transactionId", kSales / 2}};
  for (auto _ : state) {
    auto r = run_command(ctx, "get_sale_transaction", args);
    if (!r.ok) throw std::runtime_error(r.error);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_GetSaleTransaction)->Unit(benchmark::kMillisecond);

}  // namespace
