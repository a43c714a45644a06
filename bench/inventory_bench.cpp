// Inventory commands against a large shop: 50,000 items and 500,000 stock movements.
// Each benchmark runs the whole command (arguments, locks, SQL, JSON answer) through run_command.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <stdexcept>

#include "backend/repositories/inventory.hpp"
#include "lib/startup.hpp"

namespace fs = std::filesystem;
using namespace korvane;

namespace {

constexpr int kItems = 50000;
constexpr int kMovements = 500000;

// One database for every benchmark of the run, filled once.
CommandContext& shop() {
  static CommandContext ctx = [] {
    auto dir = fs::temp_directory_path() / "korvane-bench-inventory";
    fs::remove_all(dir);
    CommandContext c;
    c.data_dir = dir;
    c.state = open_database(dir);
    c.state->with_db([](db::Connection& conn) {
      std::mt19937 rng(42);
      const char* categories[] = {"Drinks", "Bakery", "Snacks", "Parts", "Frozen", "Produce", "Dairy", "Household"};
      const char* types[] = {"retail", "retail", "retail", "retail", "retail", "retail", "retail", "retail", "addon",
                             "variant"};
      db::Transaction tx(conn);
      auto insert = conn.prepare(
          "INSERT INTO inventory_items (name, category, item_type, sku, barcode, machine_part_id, unit, "
          "allows_decimal, stock_qty, reorder_level, cost_price, price, show_on_kiosk, hide_when_out_of_stock, "
          "is_active) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'pcs', 0, ?7, ?8, ?9, ?10, 1, ?11, ?12)");
      for (int i = 1; i <= kItems; ++i) {
        insert.reset();
        insert.bind_all("Item " + std::to_string(rng() % 1000000) + " no" + std::to_string(i),
                        categories[rng() % 8], types[rng() % 10], "SKU-" + std::to_string(i),
                        "480" + std::to_string(1000000 + i), (i % 7 == 0) ? std::optional<std::string>("MP-" + std::to_string(i)) : std::nullopt,
                        static_cast<double>(rng() % 200), static_cast<double>(rng() % 20), 12.5, 25.0,
                        static_cast<bool>(rng() % 2), rng() % 20 != 0);
        insert.run();
      }
      auto movement = conn.prepare(
          "INSERT INTO inventory_stock_movements (item_id, movement_type, quantity, unit_cost, note, created_at) "
          "VALUES (?1, 'sale', -1, NULL, 'sale via Cash', CURRENT_TIMESTAMP)");
      for (int i = 0; i < kMovements; ++i) {
        movement.reset();
        movement.bind(1, static_cast<std::int64_t>(rng() % kItems + 1));
        movement.run();
      }
      tx.commit();
    });
    return c;
  }();
  return ctx;
}

void run(benchmark::State& state, const char* name, const json& args) {
  auto& ctx = shop();
  std::size_t rows = 0;
  for (auto _ : state) {
    auto r = run_command(ctx, name, args);
    if (!r.ok) throw std::runtime_error(r.error);
    rows = r.value.is_array() ? r.value.size() : 1;
    benchmark::DoNotOptimize(r);
  }
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_ListInventoryItems(benchmark::State& state) { run(state, "list_inventory_items", json::object()); }
// The same list without the JSON answer: the query and the row reads only.
void BM_SearchItemsQueryOnly(benchmark::State& state) {
  auto& ctx = shop();
  for (auto _ : state) {
    auto items = ctx.state->with_db([](db::Connection& conn) { return search_items(conn, std::nullopt, true); });
    benchmark::DoNotOptimize(items);
  }
}
void BM_ListInventoryItemsSearch(benchmark::State& state) {
  run(state, "list_inventory_items", {{"search", "SKU-4999"}});
}
void BM_ListCheckoutCatalog(benchmark::State& state) { run(state, "list_checkout_catalog", json::object()); }
void BM_ListCheckoutCatalogSearch(benchmark::State& state) {
  run(state, "list_checkout_catalog", {{"search", "no123"}});
}
void BM_ListKioskCatalog(benchmark::State& state) { run(state, "list_kiosk_catalog", json::object()); }
void BM_ListLowStockAlerts(benchmark::State& state) { run(state, "list_low_stock_alerts", json::object()); }
void BM_ListInventoryMovementsOfItem(benchmark::State& state) {
  run(state, "list_inventory_movements", {{"itemId", 25000}, {"limit", 500}});
}
void BM_AdjustInventoryStock(benchmark::State& state) {
  run(state, "adjust_inventory_stock", {{"itemId", 25000}, {"movementType", "adjustment"}, {"quantity", 1}});
}
// For comparison with BM_AdjustInventoryStock: the movement's statements each in autocommit mode (the
// stock update and the ledger row committed apart), without the command around them.
void BM_StockMovementAutocommitStatements(benchmark::State& state) {
  auto& ctx = shop();
  for (auto _ : state) {
    ctx.state->with_db([](db::Connection& conn) {
      conn.prepare("UPDATE inventory_items SET stock_qty = COALESCE(stock_qty, 0) + 1, updated_at = CURRENT_TIMESTAMP "
                   "WHERE id = 25001")
          .run();
      conn.prepare("INSERT INTO inventory_stock_movements (item_id, movement_type, quantity, created_at) "
                   "VALUES (25001, 'adjustment', 1, CURRENT_TIMESTAMP)")
          .run();
    });
  }
}
void BM_ApplyStockMovementInCallerTransaction(benchmark::State& state) {
  // The checkout's use: many movements inside one transaction (here 10 per iteration).
  auto& ctx = shop();
  for (auto _ : state) {
    ctx.state->with_db([](db::Connection& conn) {
      db::Transaction tx(conn);
      for (std::int64_t id = 100; id < 110; ++id) apply_stock_movement(conn, id, "sale", -1, std::nullopt, std::nullopt);
      tx.commit();
    });
  }
}

}  // namespace

BENCHMARK(BM_ListInventoryItems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchItemsQueryOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListInventoryItemsSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListCheckoutCatalog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListCheckoutCatalogSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListKioskCatalog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListLowStockAlerts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListInventoryMovementsOfItem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdjustInventoryStock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StockMovementAutocommitStatements)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyStockMovementInCallerTransaction)->Unit(benchmark::kMicrosecond);
