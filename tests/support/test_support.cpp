/*
 * Runs the back end on a throwaway data folder so that tests can send it commands and look into
 * its database. SetUp must set the environment before restart() resolves the folder and opens the
 * database; TearDown closes it before deleting the folder. ok() and err() put an expectation on
 * top of call(), while exec(), rows() and count() bypass the commands.
 */
#include "support/test_support.hpp"

#include <cstdlib>

#include "backend/database/sqlite.hpp"
#include "lib/secrets.hpp"

namespace korvane::testing {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "korvane-test-XXXXXX").string();
  // mkdtemp fills in the X characters in place, so tmpl must be writable and afterwards holds the
  // real name.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // The error code keeps a failed removal from throwing out of the destructor, which would end the
  // program.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

const char* const kCoffeeMenuSql =
    "INSERT INTO inventory_items (id, name, unit, allows_decimal, stock_qty, price, is_active) VALUES "
    "(1, 'Coffee', 'cup', 0, 50, 100, 1), (2, 'Bagel', 'pcs', 0, 50, 50, 1), (3, 'Cup', 'pcs', 0, 10, 4, 1), "
    "(4, 'Rice', 'kg', 1, 10, 20, 1), (5, 'Milk', 'ml', 0, 10, 0, 1), (6, 'Old', 'pcs', 0, 10, 5, 0);"
    "INSERT INTO catalog_modifiers (id, name, modifier_kind, selection_type, min_select, max_select, is_required, "
    "is_active) VALUES (1, 'Extras', 'addon', 'multiple', 0, 3, 0, 1);"
    "INSERT INTO catalog_modifier_options (id, modifier_id, name, price_delta, sort_order, inventory_item_id, "
    "is_active) VALUES (11, 1, 'Extra shot', 25, 1, 5, 1), (12, 1, 'Sugar', 0, 2, NULL, 1);"
    "INSERT INTO catalog_item_modifiers (item_id, modifier_id, sort_order) VALUES (1, 1, 0);";

void AppFixture::SetUp() {
  secrets::use_least_cost_for_tests();
  home_ = std::make_unique<TempDir>();
  setenv("XDG_DATA_HOME", home_->path().c_str(), 1);
  setenv("TZ", "Asia/Manila", 1);
  // Makes the C library reread TZ; at UTC+8, 16:00 UTC is already the next local day.
  tzset();
  restart();
}

void AppFixture::restart() {
  // Drops the old state before the same folder is opened again; the first call has none to drop.
  ctx_.state.reset();
  ctx_.data_dir = resolve_data_dir();
  ctx_.state = open_database(ctx_.data_dir);
}

void AppFixture::TearDown() {
  ctx_.state.reset();
  home_.reset();
}

CommandResult AppFixture::call(const std::string& name, const json& args) { return run_command(ctx_, name, args); }

ojson AppFixture::ok(const std::string& name, const json& args) {
  auto r = call(name, args);
  EXPECT_TRUE(r.ok) << name << " failed: " << r.error;
  return r.value;
}

std::string AppFixture::err(const std::string& name, const json& args) {
  auto r = call(name, args);
  EXPECT_FALSE(r.ok) << name << " succeeded: " << r.value.dump();
  return r.error;
}

void AppFixture::exec(const std::string& sql) {
  db([&](db::Connection& c) { c.execute(sql); });
}

json AppFixture::rows(const std::string& sql) {
  return db([&](db::Connection& c) { return query_rows(c, sql); });
}

std::int64_t AppFixture::count(const std::string& sql) {
  return db([&](db::Connection& c) { return query_int(c, sql); });
}

json query_rows(db::Connection& conn, const std::string& sql) {
  auto stmt = conn.prepare(sql);
  json rows = json::array();
  while (stmt.step()) {
    json row = json::array();
    for (int i = 0; i < stmt.column_count(); ++i) {
      // Codes 1, 2 and 3 are read as integer, double and text; a BLOB, like NULL, becomes JSON
      // null.
      switch (stmt.raw_type(i)) {
        case 1: row.push_back(stmt.get_int(i)); break;
        case 2: row.push_back(stmt.get_double(i)); break;
        case 3: row.push_back(stmt.get_text(i)); break;
        default: row.push_back(nullptr);
      }
    }
    rows.push_back(row);
  }
  return rows;
}

std::int64_t query_int(db::Connection& conn, const std::string& sql) {
  auto stmt = conn.prepare(sql);
  // A query without rows throws instead of passing for zero; further rows and columns are ignored.
  if (!stmt.step()) throw db::DbError(db::kNoRows);
  return stmt.get_int(0);
}

}  // namespace korvane::testing
