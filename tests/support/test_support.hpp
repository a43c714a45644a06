#pragma once
// Shared fixture: a temporary data folder (XDG_DATA_HOME) and the started back end.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/commands.hpp"
#include "app/startup.hpp"

namespace korvane::testing {

// A fresh temporary folder, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The back end started on a temporary data folder, commands run on the calling thread.
class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Re-runs start-up on the same data folder (a second start of the program).
  void restart();

  CommandResult call(const std::string& name, const json& args = json::object());
  // Runs a command that must succeed and answers its result.
  ojson ok(const std::string& name, const json& args = json::object());
  // Runs a command that must fail and answers its error text.
  std::string err(const std::string& name, const json& args = json::object());

  // Direct access to the connection (holding the state's locks).
  template <typename F>
  decltype(auto) db(F&& f) {
    return ctx_.state->with_db(std::forward<F>(f));
  }
  std::filesystem::path data_dir() const { return ctx_.data_dir; }

  // Runs SQL text (one or more statements) on the connection.
  void exec(const std::string& sql);
  // The rows of a query as a JSON array of arrays.
  json rows(const std::string& sql);
  // The one integer a query yields.
  std::int64_t count(const std::string& sql);

  std::unique_ptr<TempDir> home_;
  CommandContext ctx_;
};

// A small menu for sales and kiosk orders. Items: 1 Coffee (cup, 100, stock 50) with the add-on group
// Extras; 2 Bagel (50, stock 50); 3 Cup (4, stock 10); 4 Rice (kg, decimals, 20, stock 10); 5 Milk (ml,
// stock 10, the stock of the "Extra shot" add-on); 6 Old (archived). Extras (group 1, multiple-choice
// add-ons, at most 3): 11 "Extra shot" +25 linked to Milk, 12 "Sugar" +0.
extern const char* const kCoffeeMenuSql;

// The keys of a JSON object in the order it holds them (declaration order for records, byte order for values).
template <typename Json>
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// Runs a query and answers its rows as a JSON array of arrays (for compact expectations).
json query_rows(db::Connection& conn, const std::string& sql);
// Answers the one integer the query yields.
std::int64_t query_int(db::Connection& conn, const std::string& sql);

}  // namespace korvane::testing
