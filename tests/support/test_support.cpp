#include "support/test_support.hpp"

#include <cstdlib>

#include "backend/database/sqlite.hpp"

namespace korvane::testing {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "korvane-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void AppFixture::SetUp() {
  home_ = std::make_unique<TempDir>();
  setenv("XDG_DATA_HOME", home_->path().c_str(), 1);
  setenv("TZ", "Asia/Manila", 1);
  tzset();
  restart();
}

void AppFixture::restart() {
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

json query_rows(db::Connection& conn, const std::string& sql) {
  auto stmt = conn.prepare(sql);
  json rows = json::array();
  while (stmt.step()) {
    json row = json::array();
    for (int i = 0; i < stmt.column_count(); ++i) {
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
  if (!stmt.step()) throw db::DbError(db::kNoRows);
  return stmt.get_int(0);
}

}  // namespace korvane::testing
