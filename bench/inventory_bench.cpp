// Inventory commands against a large shop: 50,000 items and 500,000 stock movements.
// The BM_*ThroughBridge benchmarks send the command to korvane-bridge (KORVANE_BRIDGE names another
// build to measure) and alternate it with the floor: a plain sqlite3 client fetching the same SELECT's
// rows (every column, no JSON); the counters give the medians and their ratio. The others run the whole
// command (arguments, locks, SQL, answer text) in this process through run_command.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "app/startup.hpp"
#include "backend/repositories/inventory.hpp"
#include "bench_support.hpp"

namespace fs = std::filesystem;
using namespace korvane;

namespace {

// Benchmarks below address items 25000 and 25001 and search for fixed SKU and name fragments, so a
// much smaller shop would leave them measuring misses.
constexpr int kItems = 50000;
constexpr int kMovements = 500000;

// One database for every benchmark of the run, filled once.
CommandContext& shop() {
  // The shop is filled on the first call, and callers make that call before their timed loop, so
  // filling is never part of a sample. Stock changes made by one benchmark stay in the file for
  // those that run after it.
  static CommandContext ctx = [] {
    auto base = fs::temp_directory_path() / "korvane-bench-inventory";
    // Without this the rows of an earlier run would still be in the file when the inserts below
    // start.
    fs::remove_all(base);
    // The last folder name is the program's identifier: korvane-bridge looks for it below the
    // XDG_DATA_HOME it is given, which is why the bridge benchmarks pass the parent of this
    // folder.
    auto dir = base / "com.korvane.point.of.sale";
    CommandContext c;
    c.data_dir = dir;
    c.state = open_database(dir);
    c.state->with_db([](db::Connection& conn) {
      // The fixed seed makes repeated runs of one build fill the same shop, so their timings can
      // be compared.
      std::mt19937 rng(42);
      const char* categories[] = {"Drinks", "Bakery", "Snacks", "Parts", "Frozen", "Produce", "Dairy", "Household"};
      // Repeated entries act as weights: a draw of 0 to 9 picks retail 8 times in 10, so about
      // 40,000 items are retail and about 5,000 each are addon and variant.
      const char* types[] = {"retail", "retail", "retail", "retail", "retail", "retail", "retail", "retail", "addon",
                             "variant"};
      // One transaction holds all 550,000 inserts; in autocommit mode each row would be a commit
      // of its own and filling would take far longer.
      db::Transaction tx(conn);
      auto insert = conn.prepare(
          "INSERT INTO inventory_items (name, category, item_type, sku, barcode, machine_part_id, unit, "
          "allows_decimal, stock_qty, reorder_level, cost_price, price, show_on_kiosk, hide_when_out_of_stock, "
          "is_active) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'pcs', 0, ?7, ?8, ?9, ?10, 1, ?11, ?12)");
      for (int i = 1; i <= kItems; ++i) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        insert.reset();
        // Item 7 gets barcode 4801000007 and part id MP-7; six items in seven have a NULL part id.
        // Stock runs from 0 to 199 and the reorder level from 0 to 19, which puts about 5% of the
        // items at or below their level. About one item in twenty is inactive.
        insert.bind_all("Item " + std::to_string(rng() % 1000000) + " no" + std::to_string(i),
                        categories[rng() % 8], types[rng() % 10], "SKU-" + std::to_string(i),
                        "480" + std::to_string(1000000 + i), (i % 7 == 0) ? std::optional<std::string>("MP-" + std::to_string(i)) : std::nullopt,
                        static_cast<double>(rng() % 200), static_cast<double>(rng() % 20), 12.5, 25.0,
                        static_cast<bool>(rng() % 2), rng() % 20 != 0);
        insert.run();
      }
      // These rows go straight into the ledger and leave stock_qty alone, so an item's seeded
      // stock is not the sum of its movements.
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
  for (auto _ : state) {
    // kText takes an answer the command already has as text, as the transports do; kValue would
    // add the parsing of that text to the time. A failed command ends the benchmark instead of
    // being counted as a quick success.
    auto r = run_command(ctx, name, args, AnswerForm::kText);
    if (!r.ok) throw std::runtime_error(r.error);
    benchmark::DoNotOptimize(r);
  }
}

std::string bridge_path() {
  const char* given = std::getenv("KORVANE_BRIDGE");
  return given && *given ? given : KORVANE_BRIDGE_PATH;
}

// A plain sqlite3 client on the same file: the SELECT of list_inventory_items, every column of every
// row fetched by its type.
class PlainClient {
 public:
  explicit PlainClient(const fs::path& db_file) {
    // A read-only open does not create a missing file, so a wrong path fails here and not later as
    // a database without tables.
    if (sqlite3_open_v2(db_file.string().c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      throw std::runtime_error("cannot open the shop");
    }
  }
  ~PlainClient() { sqlite3_close_v2(db_); }
  // The statement is prepared and finalized within each call, so both count towards the floor. The
  // returned sum has no meaning of its own; it gives the caller a result that depends on every
  // fetched value.
  std::size_t select_all() {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db_,
                       KORVANE_ITEM_SELECT
                       " WHERE (?1 = '' OR name LIKE ?2 OR COALESCE(sku, '') LIKE ?2"
                       " OR COALESCE(barcode, '') LIKE ?2 OR COALESCE(machine_part_id, '') LIKE ?2)"
                       " AND (?3 = 1 OR is_active = 1)"
                       " ORDER BY name ASC, id ASC",
                       -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, "", 0, SQLITE_STATIC);
    sqlite3_bind_text(stmt, 2, "%%", 2, SQLITE_STATIC);
    // With ?3 at 1 the inactive items are listed too.
    sqlite3_bind_int64(stmt, 3, 1);
    std::size_t sum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const int n = sqlite3_column_count(stmt);
      for (int i = 0; i < n; ++i) {
        // Each value is read as the type it is stored in, so SQLite converts nothing; NULL columns
        // add nothing.
        switch (sqlite3_column_type(stmt, i)) {
          case SQLITE_INTEGER: sum += static_cast<std::size_t>(sqlite3_column_int64(stmt, i)); break;
          case SQLITE_FLOAT: sum += static_cast<std::size_t>(sqlite3_column_double(stmt, i)); break;
          case SQLITE_TEXT:
            // SQLite ends its text with a zero byte, so reading the first character is valid even
            // for an empty text.
            sum += reinterpret_cast<const char*>(sqlite3_column_text(stmt, i))[0];
            sum += static_cast<std::size_t>(sqlite3_column_bytes(stmt, i));
            break;
          default: break;
        }
      }
    }
    // Finalizing also ends the read, so the next call sees what the bridge has committed in
    // between.
    sqlite3_finalize(stmt);
    return sum;
  }

 private:
  sqlite3* db_ = nullptr;
};

// `write` runs (untimed) before each timed list call; the floor alternates with the list.
void list_through_bridge_vs_floor(benchmark::State& state, bool write) {
  auto& ctx = shop();
  bench::BridgeProcess bridge(bridge_path(), ctx.data_dir.parent_path());
  PlainClient plain(ctx.data_dir / "korvane_pos.db");
  const std::string list = R"({"cmd":"list_inventory_items","args":{}})";
  // This untimed call waits until the bridge has started and opened the shop, keeping that cost
  // out of the first sample.
  bridge.call_ok(list);
  std::vector<double> bridge_times, floor_times;
  std::int64_t item = 0;
  for (auto _ : state) {
    if (write) {
      // The id moves on with every write and wraps within the shop: the first write goes to item
      // 2, the 49,999th to item 50,000 and the next to item 1.
      bridge.call_ok(json{{"cmd", "adjust_inventory_stock"},
                          {"args", {{"itemId", ++item % kItems + 1}, {"movementType", "adjustment"}, {"quantity", 1}}}}
                         .dump());
    }
    // call_ok returns once the whole answer line has arrived, so the time covers its transfer. The
    // reference it returns is valid until the next call; only the size is taken, without a copy.
    const double t = bench::seconds_of([&] { benchmark::DoNotOptimize(bridge.call_ok(list).size()); });
    bridge_times.push_back(t);
    floor_times.push_back(bench::seconds_of([&] { benchmark::DoNotOptimize(plain.select_all()); }));
    state.SetIterationTime(t);
  }
  // Medians keep a few slow samples from shifting the result. Medians of 0.030 s and 0.020 s give
  // 30 ms, 20 ms and a ratio of 1.5.
  const double a = bench::median(bridge_times), b = bench::median(floor_times);
  state.counters["bridge_ms"] = a * 1e3;
  state.counters["floor_ms"] = b * 1e3;
  state.counters["ratio"] = b > 0 ? a / b : 0;
}

void BM_ListInventoryItemsThroughBridgeUnchanged(benchmark::State& state) { list_through_bridge_vs_floor(state, false); }
void BM_ListInventoryItemsThroughBridgeAfterWrite(benchmark::State& state) { list_through_bridge_vs_floor(state, true); }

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
  // The text occurs in 11 SKUs: SKU-4999 and SKU-49990 to SKU-49999.
  run(state, "list_inventory_items", {{"search", "SKU-4999"}});
}
void BM_ListCheckoutCatalog(benchmark::State& state) { run(state, "list_checkout_catalog", json::object()); }
void BM_ListCheckoutCatalogSearch(benchmark::State& state) {
  // The text occurs in 111 names, those ending in no123, no1230 to no1239 and no12300 to no12399.
  run(state, "list_checkout_catalog", {{"search", "no123"}});
}
void BM_ListKioskCatalog(benchmark::State& state) { run(state, "list_kiosk_catalog", json::object()); }
void BM_ListLowStockAlerts(benchmark::State& state) { run(state, "list_low_stock_alerts", json::object()); }
void BM_ListInventoryMovementsOfItem(benchmark::State& state) {
  // The seed gives an item about ten movements, so the limit of 500 does not cut the list.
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
      // Ten movements share one commit, so a reported 500 microseconds means 50 per movement with
      // its share of that commit.
      for (std::int64_t id = 100; id < 110; ++id) apply_stock_movement(conn, id, "sale", -1, std::nullopt, std::nullopt);
      tx.commit();
    });
  }
}

}  // namespace

// Manual time makes the list call alone count, both in the reported time and towards the 3
// seconds; with the untimed writes and the floor, the run lasts longer.
BENCHMARK(BM_ListInventoryItemsThroughBridgeUnchanged)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ListInventoryItemsThroughBridgeAfterWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ListInventoryItems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchItemsQueryOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListInventoryItemsSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListCheckoutCatalog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListCheckoutCatalogSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListKioskCatalog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListLowStockAlerts)->Unit(benchmark::kMillisecond);
// Registered before BM_AdjustInventoryStock, which keeps adding movements to the same item 25000;
// the other way round this list would be longer.
BENCHMARK(BM_ListInventoryMovementsOfItem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdjustInventoryStock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StockMovementAutocommitStatements)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyStockMovementInCallerTransaction)->Unit(benchmark::kMicrosecond);
