// A 10-line cash sale with add-ons rung up through korvane-bridge against a shop of 5,000 items,
// next to its floor: the same rows (the sale with its breakdown, 10 lines with their add-on snapshots, 20
// stock changes with their movements) written by the fewest plain SQL statements in one transaction, on the
// same file with the same settings (WAL, SQLite's default synchronous). The two sides alternate within the run; the counters give the medians
// and their ratio. KORVANE_BRIDGE names another korvane-bridge to measure (an older build, say).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "app/startup.hpp"
#include "backend/database/schema.hpp"
#include "bench_support.hpp"

namespace fs = std::filesystem;
using namespace korvane;

namespace {

constexpr int kItems = 5000;
constexpr int kSales = 200000;
constexpr int kCartLines = 10;

std::string bridge_path() {
  const char* given = std::getenv("KORVANE_BRIDGE");
  return given && *given ? given : KORVANE_BRIDGE_PATH;
}

// Items 1..10 carry the add-on group 1 (three options, "Shot" drawing on item 5000); an item discount,
// a cart discount, an item charge and an overall tax are active. Answers the XDG_DATA_HOME to use.
fs::path make_shop() {
  static const fs::path home = [] {
    fs::path base = fs::temp_directory_path() / "korvane-bench-checkout";
    fs::remove_all(base);
    auto state = open_database(base / "com.korvane.point.of.sale");
    state->with_db([](db::Connection& conn) {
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
          "is_active) VALUES (1, 'Shot', 25, 1, 5000, 1), (1, 'Syrup', 10, 2, NULL, 1), (1, 'Ice', 0, 3, NULL, 1);"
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
    return base;
  }();
  return home;
}

std::string cart_request_line() {
  json lines = json::array();
  for (int i = 1; i <= kCartLines; ++i) {
    lines.push_back({{"item_id", i},
                     {"quantity", 2},
                     {"modifiers_json",
                      R"({"notes":"less ice","groups":[{"modifier_id":1,"selections":[{"option_id":1,"quantity":1},)"
                      R"({"option_id":2,"quantity":1}]}]})"}});
  }
  json args{{"request", {{"payment_method_code", "cash"}, {"amount_paid", 100000}, {"lines", lines}}}};
  return json{{"cmd", "process_checkout"}, {"args", args}}.dump();
}

// The floor: the rows the bridge's sale writes (the sale with its breakdown, 10 lines with their add-on
// snapshots, 20 movements, 11 stock changes), with the texts and amounts taken from the bridge's own answer
// to the warm-up sale, written by four statements and a commit on a connection of its own.
class FloorSale {
 public:
  // Opened as the program opens its file, so that both sides run with the same connection settings.
  FloorSale(const fs::path& db_file, const std::string& sale_answer) : conn_(db::open_database_file(db_file.string())) {
    const json answer = json::parse(sale_answer).at("value");
    const json& sale = answer.at("transaction");
    const json& lines = answer.at("lines");
    if (lines.size() != static_cast<std::size_t>(kCartLines)) throw std::runtime_error("unexpected sale answer");
    std::string items = "1";
    for (int i = 2; i <= kCartLines; ++i) items += ", " + std::to_string(i);
    // The sale writes the lines' movements first, then the add-ons' ones.
    std::string movements;
    for (int i = 1; i <= kCartLines; ++i) {
      movements += std::string(i > 1 ? ", " : "") + "(" + std::to_string(i) +
                   ", 'sale', -2.0, NULL, 'sale via Cash', CURRENT_TIMESTAMP)";
    }
    for (int i = 1; i <= kCartLines; ++i) {
      movements += ", (5000, 'sale-addon', -2.0, NULL, 'sale via Cash (Item 5000)', CURRENT_TIMESTAMP)";
    }
    update_stock_ =
        "UPDATE inventory_items SET stock_qty = stock_qty - CASE WHEN id = 5000 THEN 20 ELSE 2 END, "
        "updated_at = CURRENT_TIMESTAMP WHERE id IN (" + items + ", 5000)";
    insert_movements_ =
        "INSERT INTO inventory_stock_movements (item_id, movement_type, quantity, unit_cost, note, created_at) "
        "VALUES " + movements;
    insert_lines_ =
        "INSERT INTO sales_transaction_lines (transaction_id, item_id, item_name, unit, quantity, unit_price, "
        "line_subtotal, discount_total, tax_total, fee_total, modifiers_json, line_total) VALUES ";
    for (int i = 0; i < kCartLines; ++i) {
      const int p = 2 + i * 11;
      insert_lines_ += std::string(i ? ", " : "") + "(?1";
      for (int k = 0; k < 11; ++k) insert_lines_ += ", ?" + std::to_string(p + k);
      insert_lines_ += ")";
      const json& l = lines[static_cast<std::size_t>(i)];
      lines_.push_back(Line{l.at("item_id").get<std::int64_t>(), l.at("item_name").get<std::string>(),
                            l.at("unit").get<std::string>(), l.at("quantity").get<double>(),
                            l.at("unit_price").get<double>(), l.at("line_subtotal").get<double>(),
                            l.at("discount_total").get<double>(), l.at("tax_total").get<double>(),
                            l.at("fee_total").get<double>(), l.at("modifiers_json").get<std::string>(),
                            l.at("line_total").get<double>()});
    }
    sale_ = Sale{sale.at("subtotal").get<double>(), sale.at("discount_total").get<double>(),
                 sale.at("tax_total").get<double>(), sale.at("fee_total").get<double>(),
                 sale.at("total").get<double>(), sale.at("amount_paid").get<double>(),
                 sale.at("change_amount").get<double>(), sale.at("breakdown_json").get<std::string>()};
  }

  void run() {
    db::Transaction tx(conn_);
    conn_.prepare(update_stock_).run();
    conn_.prepare(insert_movements_).run();
    conn_.prepare(
             "INSERT INTO sales_transactions (reference, subtotal, discount_total, tax_total, fee_total, total, "
             "payment_method_code, amount_paid, change_amount, breakdown_json, created_at) "
             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'cash', ?7, ?8, ?9, CURRENT_TIMESTAMP)")
        .bind_all("PLAIN-" + std::to_string(++counter), sale_.subtotal, sale_.discount_total, sale_.tax_total,
                  sale_.fee_total, sale_.total, sale_.amount_paid, sale_.change_amount, sale_.breakdown_json)
        .run();
    auto insert = conn_.prepare(insert_lines_);
    insert.bind(1, conn_.last_insert_rowid());
    int p = 2;
    for (const Line& l : lines_) {
      insert.bind(p, l.item_id);
      insert.bind(p + 1, l.item_name);
      insert.bind(p + 2, l.unit);
      insert.bind(p + 3, l.quantity);
      insert.bind(p + 4, l.unit_price);
      insert.bind(p + 5, l.line_subtotal);
      insert.bind(p + 6, l.discount_total);
      insert.bind(p + 7, l.tax_total);
      insert.bind(p + 8, l.fee_total);
      insert.bind(p + 9, l.modifiers_json);
      insert.bind(p + 10, l.line_total);
      p += 11;
    }
    insert.run();
    tx.commit();
  }

 private:
  struct Line {
    std::int64_t item_id;
    std::string item_name, unit;
    double quantity, unit_price, line_subtotal, discount_total, tax_total, fee_total;
    std::string modifiers_json;
    double line_total;
  };
  struct Sale {
    double subtotal, discount_total, tax_total, fee_total, total, amount_paid, change_amount;
    std::string breakdown_json;
  };
  db::Connection conn_;
  std::string update_stock_, insert_movements_, insert_lines_;
  std::vector<Line> lines_;
  Sale sale_{};
  static inline std::int64_t counter = 0;  // across the runs of the benchmark on the one shop
};

void BM_ProcessCheckoutThroughBridgeVsFloor(benchmark::State& state) {
  const fs::path home = make_shop();
  bench::BridgeProcess bridge(bridge_path(), home);
  const std::string request = cart_request_line();
  // Warms both sides once; the floor writes what this sale wrote.
  FloorSale floor(home / "com.korvane.point.of.sale" / "korvane_pos.db", bridge.call_ok(request));
  floor.run();
  std::vector<double> checkout, plain;
  for (auto _ : state) {
    const double t = bench::seconds_of([&] { bridge.call_ok(request); });
    checkout.push_back(t);
    plain.push_back(bench::seconds_of([&] { floor.run(); }));
    state.SetIterationTime(t);
  }
  const double a = bench::median(checkout), b = bench::median(plain);
  state.counters["checkout_ms"] = a * 1e3;
  state.counters["floor_ms"] = b * 1e3;
  state.counters["ratio"] = b > 0 ? a / b : 0;
}
BENCHMARK(BM_ProcessCheckoutThroughBridgeVsFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Looking up one stored sale with its lines (the lines table has no index on transaction_id).
void BM_GetSaleTransactionThroughBridge(benchmark::State& state) {
  const fs::path home = make_shop();
  bench::BridgeProcess bridge(bridge_path(), home);
  const std::string request = json{{"cmd", "get_sale_transaction"}, {"args", {{"transactionId", kSales / 2}}}}.dump();
  for (auto _ : state) benchmark::DoNotOptimize(bridge.call_ok(request));
}
BENCHMARK(BM_GetSaleTransactionThroughBridge)->Unit(benchmark::kMillisecond);

}  // namespace
