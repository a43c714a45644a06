// Item lists answered as text from the answer cache: the same bytes as the value form dumped, never
// older than the last committed write (of this program or of another one), and the kiosk's LAN bodies.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "backend/lan/kiosk_bodies.hpp"
#include "backend/repositories/inventory.hpp"
#include "backend/repositories/kiosk_item_lists.hpp"
#include "support/test_support.hpp"

using namespace korvane;
using namespace korvane::testing;

namespace {

// Seeds a small shop and compares cached text answers with the lists the repositories build
// directly. The tests write in two ways: through the fixture's own commands and connection, and
// through a second connection on the same file, which stands for another program.
class AnswerCacheTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    // Each row brings its own cases. Row 1 has quotes in its name and many nulls; row 2 has a tab,
    // a backslash, a control character, characters outside ASCII and numbers that are hard to
    // print, such as 1e21 and 0.30000000000000004; row 3 is inactive and row 4 is an add-on. Row 1
    // stays on the kiosk at zero stock because its hide_when_out_of_stock is 0.
    db([](db::Connection& c) {
      c.execute(
          "INSERT INTO store_settings (store_name, kiosk_enabled) VALUES ('Shop', 1);"
          "INSERT INTO inventory_items (id, name, category, item_type, sku, barcode, machine_part_id, unit, "
          "allows_decimal, stock_qty, reorder_level, cost_price, price, allergens, details_json, image_urls_json, "
          "show_on_kiosk, hide_when_out_of_stock, is_active, created_at, updated_at) VALUES "
          "(1, 'Kape \"Barako\"', 'Drinks', 'retail', 'K-1', NULL, NULL, 'cup', 0, 12, 2, 0.1, 25, NULL, NULL, "
          "NULL, 1, 0, 1, '2024-01-02 03:04:05', '2024-01-02 03:04:05'),"
          "(2, 'Tab\there \\ and ' || char(1) || ' Ñandú 日本 🍵', 'Bakery', 'retail', NULL, '480', 'MP-2', 'pcs', 1, "
          "0.30000000000000004, 0, 1e21, 1e-7, 'nuts', '{\"a\":[1,2.5]}', '[\"/x.png\"]', 1, 1, 1, "
          "'2024-01-02 03:04:05', '2024-01-02 03:04:05'),"
          "(3, 'Archived', 'Parts', 'retail', 'A-3', NULL, NULL, 'pcs', 0, 5, 0, 0, 7.5, NULL, NULL, NULL, 1, 0, 0, "
          "'2024-01-02 03:04:05', '2024-01-02 03:04:05'),"
          "(4, 'Shot', 'Drinks', 'addon', NULL, NULL, NULL, 'pcs', 0, 100, 0, 0, 10, NULL, NULL, NULL, 1, 0, 1, "
          "'2024-01-02 03:04:05', '2024-01-02 03:04:05')");
    });
  }

  // The command's answer as the transports get it: text.
  std::string text_of(const std::string& name, const json& args = json::object()) {
    auto r = run_command(ctx_, name, args, AnswerForm::kText);
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns
    // nothing.
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.text) << name << " answered no text";
    // Without text the value is dumped instead, so a failed expectation does not go on to read
    // through a null pointer.
    return r.text ? *r.text : r.value.dump();
  }
  // Opening this path gives a connection apart from the fixture's, to the same database file.
  std::string other_path() const { return (ctx_.data_dir / "korvane_pos.db").string(); }
};

// Each list next to the value form that the repository builds.
struct ListCase {
  // The expected list comes straight from the repository function, so it does not pass through the
  // command or its kept text.
  const char* command;
  json args;
  std::function<std::vector<InventoryItem>(db::Connection&)> expected;
};

// Several cases share a command and differ only in their arguments, so an answer kept under the
// command name alone would show up as a mismatch. Leaving out includeInactive has to match a
// search with true, and the blanks around " kape " go to both sides untouched.
std::vector<ListCase> list_cases() {
  return {
      {"list_inventory_items", json::object(), [](db::Connection& c) { return search_items(c, std::nullopt, true); }},
      {"list_inventory_items", {{"includeInactive", false}},
       [](db::Connection& c) { return search_items(c, std::nullopt, false); }},
      {"list_inventory_items", {{"search", " kape "}}, [](db::Connection& c) { return search_items(c, " kape ", true); }},
      {"list_checkout_catalog", json::object(), [](db::Connection& c) { return list_sellable_items(c, std::nullopt); }},
      {"list_checkout_catalog", {{"search", "480"}}, [](db::Connection& c) { return list_sellable_items(c, "480"); }},
      {"list_kiosk_catalog", json::object(), [](db::Connection& c) { return list_kiosk_items_gated(c); }},
      {"list_kiosk_filtered_items", {{"kiosk", "listed"}},
       [](db::Connection& c) { return list_kiosk_filtered_items(c, KioskItemFilter::kListed, std::nullopt, true); }},
      {"list_kiosk_filtered_items", {{"kiosk", "shown"}, {"search", "k"}},
       [](db::Connection& c) { return list_kiosk_filtered_items(c, KioskItemFilter::kShown, "k", true); }},
  };
}

}  // namespace

TEST_F(AnswerCacheTest, ListsAreTheValueFormByteForByte) {
  for (const auto& c : list_cases()) {
    const std::string expected = db([&](db::Connection& conn) { return to_ojson(c.expected(conn)).dump(); });
    EXPECT_EQ(text_of(c.command, c.args), expected) << c.command << " " << c.args.dump();
    // Asks again with nothing written in between, so that a kept answer is held to the same bytes
    // as a newly built one.
    EXPECT_EQ(text_of(c.command, c.args), expected) << "kept: " << c.command << " " << c.args.dump();
    EXPECT_EQ(ok(c.command, c.args), ojson::parse(expected)) << "as a value: " << c.command;
  }
}

TEST_F(AnswerCacheTest, AnUnchangedDatabaseAnswersTheKeptTextAWriteMakesItNew) {
  auto first = run_command(ctx_, "list_inventory_items", json::object(), AnswerForm::kText);
  auto second = run_command(ctx_, "list_inventory_items", json::object(), AnswerForm::kText);
  ASSERT_TRUE(first.text && second.text);
  EXPECT_EQ(first.text.get(), second.text.get());  // the very same kept text
  ok("adjust_inventory_stock", {{"itemId", 1}, {"movementType", "adjustment"}, {"quantity", 3}});
  auto third = run_command(ctx_, "list_inventory_items", json::object(), AnswerForm::kText);
  ASSERT_TRUE(third.text);
  // The variable first still holds its text, so the new text cannot have been given the same
  // address by chance.
  EXPECT_NE(third.text.get(), first.text.get());
  // The stock was 12 and the adjustment adds 3; the column is a floating-point number, so 15 is
  // written as 15.0.
  EXPECT_NE(third.text->find("\"stock_qty\":15.0"), std::string::npos);
}

// Each step keeps an answer, writes through another connection and asks again. The steps build on
// each other and must stay in order: the fourth opens the kiosk that the third closed, and expects
// the name that the second one set.
TEST_F(AnswerCacheTest, WritesOfAnotherConnectionAreSeenAtOnce) {
  struct Step {
    const char* sql;
    const char* command;
    const char* expected;  // a piece of the next answer
  };
  const Step steps[] = {
      {"UPDATE inventory_items SET stock_qty = 99 WHERE id = 1", "list_inventory_items", "\"stock_qty\":99.0"},
      {"UPDATE inventory_items SET name = 'Renamed' WHERE id = 1", "list_checkout_catalog", "\"name\":\"Renamed\""},
      {"UPDATE store_settings SET kiosk_enabled = 0", "list_kiosk_catalog", "[]"},
      {"UPDATE store_settings SET kiosk_enabled = 1", "list_kiosk_catalog", "\"name\":\"Renamed\""},
      {"UPDATE inventory_items SET is_active = 1 WHERE id = 3", "list_checkout_catalog", "\"Archived\""},
      {"DELETE FROM inventory_items WHERE id = 4", "list_inventory_items", "\"Renamed\""},
  };
  for (const auto& step : steps) {
    text_of(step.command);  // kept before the write
    // The connection is a temporary: the statement commits by itself, and the connection is gone
    // before the next answer is asked for.
    db::Connection::open(other_path()).execute(step.sql);
    const std::string after = text_of(step.command);
    EXPECT_NE(after.find(step.expected), std::string::npos) << step.sql << "\n" << after;
    // The searched piece shows that the write arrived; this list, built anew, shows that the rest
    // of the answer is current too.
    const std::string fresh = db([&](db::Connection& c) {
      if (std::string(step.command) == "list_kiosk_catalog") return to_ojson(list_kiosk_items_gated(c)).dump();
      if (std::string(step.command) == "list_checkout_catalog") return to_ojson(list_sellable_items(c, std::nullopt)).dump();
      return to_ojson(search_items(c, std::nullopt, true)).dump();
    });
    EXPECT_EQ(after, fresh) << step.sql;
  }
  // The last step looks for "Renamed", which was in the list before the delete as well, so the
  // missing row is checked here.
  EXPECT_EQ(text_of("list_inventory_items").find("\"Shot\""), std::string::npos);
}

TEST_F(AnswerCacheTest, ARowThatCannotBeReadFailsTheListUntilMended) {
  // Keeps a good list first, so the errors below also show that the older text is not handed out
  // in place of a failure.
  text_of("list_inventory_items");
  // SQLite stores text that is no number as text even in a numeric column, so the write succeeds
  // and only reading the row fails.
  db::Connection::open(other_path()).execute("UPDATE inventory_items SET stock_qty = 'lots' WHERE id = 2");
  for (const char* command : {"list_inventory_items", "list_checkout_catalog", "list_kiosk_catalog"}) {
    // The index counts from 0: id is 0 and stock_qty, the tenth column, is 9.
    EXPECT_EQ(err(command), "Invalid column type Text at index: 9, name: stock_qty") << command;
  }
  db::Connection::open(other_path()).execute("UPDATE inventory_items SET stock_qty = 4 WHERE id = 2");
  // A good answer after the repair shows that the failure itself was not kept.
  EXPECT_NE(text_of("list_inventory_items").find("\"stock_qty\":4.0"), std::string::npos);
}

TEST_F(AnswerCacheTest, TextThatIsNotUtf8IsAnsweredAsAValue) {
  // The byte FF never occurs in UTF-8, and the cast to TEXT stores it unchecked.
  db([](db::Connection& c) { c.execute("UPDATE inventory_items SET name = CAST(X'626164FF' AS TEXT) WHERE id = 1"); });
  auto r = run_command(ctx_, "list_inventory_items", json::object(), AnswerForm::kText);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_FALSE(r.text);
  const auto expected = db([](db::Connection& c) { return to_ojson(search_items(c, std::nullopt, true)); });
  // Compares the values without dumping them, since a plain dump throws on invalid UTF-8.
  EXPECT_EQ(r.value, expected);
}

TEST_F(AnswerCacheTest, KioskBodiesAreTheValueFormsAndMoveWithTheData) {
  // Both lambdas read the database again on each call, so the same comparison serves before and
  // after a write.
  auto catalog_value = [&] {
    return db([](db::Connection& c) {
      json items = json::array();
      for (const auto& item : list_kiosk_items_gated(c)) items.push_back(to_json_value(item));
      return json{{"items", items}}.dump();
    });
  };
  auto availability_value = [&] {
    return db([](db::Connection& c) {
      json items = json::array();
      for (const auto& item : list_kiosk_items_gated(c)) {
        items.push_back(json{{"id", item.id},
                             {"name", item.name},
                             {"in_stock", item.stock_qty > 0},
                             {"stock_qty", item.stock_qty},
                             {"unit", item.unit}});
      }
      return json{{"items", items}}.dump();
    });
  };
  auto catalog = lan::kiosk_catalog_body(*ctx_.state);
  EXPECT_EQ(catalog->text, catalog_value());
  // With no write in between, a second request must carry the same version; the write below must
  // change it.
  EXPECT_EQ(lan::kiosk_catalog_body(*ctx_.state)->version, catalog->version);
  EXPECT_EQ(lan::kiosk_availability_body(*ctx_.state)->text, availability_value());

  // At zero stock, row 1 stays in the catalog, so both bodies have to show the new quantity rather
  // than lose the item.
  ok("set_inventory_stock", {{"itemId", 1}, {"newStockQty", 0}});
  auto after = lan::kiosk_catalog_body(*ctx_.state);
  EXPECT_NE(after->version, catalog->version);
  EXPECT_EQ(after->text, catalog_value());
  EXPECT_EQ(lan::kiosk_availability_body(*ctx_.state)->text, availability_value());

  // A row that cannot be read fails the body (the route answers 503), never an empty menu.
  db::Connection::open(other_path()).execute("UPDATE inventory_items SET stock_qty = 'lots' WHERE id = 2");
  // Both bodies were built from good rows just before, so throwing here also means that the older
  // ones are not served.
  EXPECT_THROW(lan::kiosk_catalog_body(*ctx_.state), db::DbError);
  EXPECT_THROW(lan::kiosk_availability_body(*ctx_.state), db::DbError);
}

// The write stays open inside db while another thread asks for the body. That thread has to finish
// before the commit and must still see the stock of 12, not the uncommitted 0.
TEST_F(AnswerCacheTest, KioskBodiesDoNotWaitForAWriteInProgress) {
  const std::string before = lan::kiosk_availability_body(*ctx_.state)->text;
  db([&](db::Connection& c) {
    db::Transaction tx(c);
    c.execute("UPDATE inventory_items SET stock_qty = 0 WHERE id = 1");
    // The state's locks are held and the write is not committed: the body is the committed one.
    auto body = std::async(std::launch::async, [&] { return lan::kiosk_availability_body(*ctx_.state)->text; });
    // The limit turns waiting for the write into a failed expectation; the commit comes only after
    // this check.
    ASSERT_EQ(body.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(body.get(), before);
    tx.commit();
  });
  EXPECT_NE(lan::kiosk_availability_body(*ctx_.state)->text, before);
  // Row 1 is now at 0 and still listed, which gives the in_stock false looked for here.
  EXPECT_NE(lan::kiosk_availability_body(*ctx_.state)->text.find("\"in_stock\":false"), std::string::npos);
}

TEST_F(AnswerCacheTest, KeptKioskBodiesAreOnlyTheCurrentOnes) {
  using lan::KioskBody;
  // Looks up a kept body without building one; null means that there is none to hand out at this
  // moment. Each lookup runs on its own thread and is waited for.
  auto kept = [&](KioskBody which) {
    // From another thread: the reading connection's mutex may be held by this one.
    return std::async(std::launch::async, [&, which] { return lan::kept_kiosk_body(*ctx_.state, which); }).get();
  };
  EXPECT_EQ(kept(KioskBody::availability), nullptr);  // nothing built yet
  auto availability = lan::kiosk_availability_body(*ctx_.state);
  auto catalog = lan::kiosk_catalog_body(*ctx_.state);
  // Compares pointers: the lookup must return the very object that was built, not an equal copy.
  EXPECT_EQ(kept(KioskBody::availability), availability);
  EXPECT_EQ(kept(KioskBody::catalog), catalog);

  // A write in progress changes nothing yet, and the kept body is found without waiting for it.
  db([&](db::Connection& c) {
    db::Transaction tx(c);
    c.execute("UPDATE inventory_items SET stock_qty = 0 WHERE id = 1");
    // Called inside the open transaction, so a lookup that waited for the write would never let
    // this thread reach the commit.
    EXPECT_EQ(kept(KioskBody::availability), availability);
    tx.commit();
  });
  // One committed write outdates both bodies, and asking for them does not rebuild them; only the
  // call below does.
  EXPECT_EQ(kept(KioskBody::availability), nullptr);
  EXPECT_EQ(kept(KioskBody::catalog), nullptr);
  availability = lan::kiosk_availability_body(*ctx_.state);
  EXPECT_EQ(kept(KioskBody::availability), availability);

  // A write by another connection (another program) is seen at once too.
  db::Connection::open(other_path()).execute("UPDATE inventory_items SET name = 'Other' WHERE id = 1");
  EXPECT_EQ(kept(KioskBody::availability), nullptr);
  availability = lan::kiosk_availability_body(*ctx_.state);
  EXPECT_NE(availability->text.find("\"name\":\"Other\""), std::string::npos);

  // While the reading connection is in use (a body being built), nothing is found rather than waited for.
  ctx_.state->with_reader([&](db::Connection&) { EXPECT_EQ(kept(KioskBody::availability), nullptr); });
  // The same body is found once the connection is free, so the null above came from the busy
  // connection and not from outdated data.
  EXPECT_EQ(kept(KioskBody::availability), availability);
}

TEST_F(AnswerCacheTest, ManyRequestsAfterAWriteBuildTheBodyOnce) {
  const auto before = lan::kiosk_availability_body(*ctx_.state);
  // Outdates the kept body, so that the requests below all start without a current one.
  ok("set_inventory_stock", {{"itemId", 1}, {"newStockQty", 3}});
  std::vector<std::future<std::shared_ptr<const CachedAnswer>>> requests;
  for (int i = 0; i < 16; ++i)
    requests.push_back(std::async(std::launch::async, [&] { return lan::kiosk_availability_body(*ctx_.state); }));
  // A future gives its result only once, so the first is taken here and the loop starts at 1.
  const auto first = requests.front().get();
  EXPECT_NE(first->version, before->version);
  // The shared pointers themselves are compared, so 16 separate builds with equal text would fail.
  for (std::size_t i = 1; i < requests.size(); ++i) EXPECT_EQ(requests[i].get(), first);
}
