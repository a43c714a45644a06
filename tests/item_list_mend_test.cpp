// Item lists mended after this connection's own writes: after every step of a sequence of writes, each
// list answers what a fresh read of the whole list (the value form, dumped) answers, and the steps that
// can be followed row by row were answered by mending the kept list, the others by reading it whole.
#include <gtest/gtest.h>

#include "backend/repositories/inventory.hpp"
#include "backend/repositories/kiosk_item_lists.hpp"
#include "support/inventory_inputs.hpp"
#include "support/test_support.hpp"

using namespace korvane;
using namespace korvane::testing;

namespace {

// How a step's lists are expected to be answered.
enum class Answered { kMended, kReadWhole };

// Ties one command call to its entry in the answer cache and to `fresh`, which calls the
// repository function directly and so gives the text that a read of the whole list produces.
struct ListView {
  const char* command;
  json args;
  const char* key;  // its key in the answer cache
  std::function<std::string(db::Connection&)> fresh;
};

// The keys hold the arguments after defaults are filled in: a plain list_inventory_items has `1`
// and `-`, matching the `true` and nullopt that `fresh` passes. A search is written as `s` plus
// its text exactly as sent, so ` tea ` keeps both blanks, and an absent search (`-`) cannot be
// taken for a search for a dash (`s-`). If the commands build their keys differently, these must
// follow, or find_parts finds no entry.
std::vector<ListView> list_views() {
  // The views capture this by copy, because they are called after this function has returned.
  auto dump = [](const std::vector<InventoryItem>& items) { return to_ojson(items).dump(); };
  return {
      {"list_inventory_items", json::object(), "list_inventory_items\n1\n-",
       [=](db::Connection& c) { return dump(search_items(c, std::nullopt, true)); }},
      {"list_inventory_items", {{"includeInactive", false}}, "list_inventory_items\n0\n-",
       [=](db::Connection& c) { return dump(search_items(c, std::nullopt, false)); }},
      {"list_inventory_items", {{"search", " tea "}}, "list_inventory_items\n1\ns tea ",
       [=](db::Connection& c) { return dump(search_items(c, " tea ", true)); }},
      {"list_checkout_catalog", json::object(), "list_checkout_catalog\n0\n-",
       [=](db::Connection& c) { return dump(list_sellable_items(c, std::nullopt)); }},
      {"list_checkout_catalog", {{"search", "sku-1"}}, "list_checkout_catalog\n0\nssku-1",
       [=](db::Connection& c) { return dump(list_sellable_items(c, "sku-1")); }},
      {"list_kiosk_catalog", json::object(), "list_kiosk_catalog",
       [=](db::Connection& c) { return dump(list_kiosk_items_gated(c)); }},
      {"list_kiosk_filtered_items", {{"kiosk", "listed"}}, "list_kiosk_filtered_items\n1\n-\nkiosk listed",
       [=](db::Connection& c) { return dump(list_kiosk_filtered_items(c, KioskItemFilter::kListed, std::nullopt, true)); }},
      {"list_kiosk_filtered_items", {{"kiosk", "shown"}, {"search", " tea "}, {"includeInactive", false}},
       "list_kiosk_filtered_items\n0\ns tea \nkiosk shown",
       [=](db::Connection& c) { return dump(list_kiosk_filtered_items(c, KioskItemFilter::kShown, " tea ", false)); }},
  };
}

// Seeds thirty items that the tests address by number: row `i` of the loop gets id i + 1 and the
// SKU with that same number.
class ItemListMendTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    // Names that order byte by byte: case, prefixes, equal names (then by id), non-ASCII, quotes.
    db([](db::Connection& c) {
      // The kiosk catalog is gated by this row; with kiosk_enabled at 0 it answers an empty list.
      c.execute("INSERT INTO store_settings (store_name, kiosk_enabled) VALUES ('Shop', 1)");
      // Fifteen names over thirty rows, so rows i and i + 15 share a name. "Tea" stands in the
      // array twice and lands on ids 1, 11, 16 and 26, which only the id can put in order.
      const char* names[] = {"Tea", "tea", "Tea \"Green\"", "Teas", "Te", "Ñandú tea", "日本茶 tea", "Zeta",
                             "Alpha", "alpha", "Tea", "Back\\slash", "Mango", "mango", "Émile"};
      const char* categories[] = {"Drinks", "drinks", "Bakery", "Ünïcode", "Parts"};
      const char* types[] = {"retail", "retail", "retail", "addon", "Variant"};
      auto insert = c.prepare(
          "INSERT INTO inventory_items (name, category, item_type, sku, barcode, unit, allows_decimal, stock_qty, "
          "reorder_level, cost_price, price, show_on_kiosk, hide_when_out_of_stock, is_active, created_at, "
          "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, 'pcs', 0, ?6, 0, 1.5, ?7, ?8, ?9, ?10, "
          "'2024-01-02 03:04:05', '2024-01-02 03:04:05')");
      // The divisors spread the flags. Stock runs from 0 to 3, and the rows with stock 0 (i % 4 ==
      // 0) are the ones with hide_when_out_of_stock set. Every third row has a NULL barcode, ids
      // 9, 18 and 27 start inactive, and prices such as 10.333... test that numbers keep all their
      // digits.
      for (int i = 0; i < 30; ++i) {
        // A SQLite statement that has run must be reset before it takes new bindings.
        insert.reset();
        insert.bind_all(names[i % 15], categories[i % 5], types[(i / 2) % 5], "SKU-" + std::to_string(i + 1),
                        i % 3 ? std::optional<std::string>("480" + std::to_string(i)) : std::nullopt,
                        static_cast<double>(i % 4), 10.0 + i / 3.0, i % 6 != 5, i % 4 == 0, i % 9 != 8);
        insert.run();
      }
    });
  }

  // Asks through the command, so the answer may come from the cache. A failed command returns its
  // error text, which then shows up in the caller's comparison, and an answer without text is
  // dumped from its value.
  std::string text_of(const ListView& view) {
    auto r = run_command(ctx_, view.command, view.args, AnswerForm::kText);
    EXPECT_TRUE(r.ok) << r.error;
    if (!r.ok) return r.error;
    return r.text ? *r.text : r.value.dump();
  }

  // Every list next to a fresh read; `how` for the lists kept before the step.
  void expect_lists(const std::string& step, std::optional<Answered> how) {
    for (const auto& view : list_views()) {
      const std::string label = step + ": " + view.command + " " + view.args.dump();
      EXPECT_EQ(text_of(view), db(view.fresh)) << label;
      if (!how) continue;
      // Looked up after text_of, because answering the command is what brings the kept list up to
      // date and sets its `mended` flag.
      auto kept = ctx_.state->answers().find_parts(view.key);
      ASSERT_TRUE(kept) << label;
      EXPECT_EQ(kept->parts->mended, *how == Answered::kMended) << label;
    }
  }

  // The path of the database file, for opening a second connection to the same data.
  std::string other_path() const { return (ctx_.data_dir / "korvane_pos.db").string(); }
  // Takes the lowest id when names repeat. The name is pasted into the SQL, so it must not contain
  // a single quote.
  std::int64_t id_named(const std::string& name) {
    return db([&](db::Connection& c) {
      return query_int(c, "SELECT id FROM inventory_items WHERE name = '" + name + "' ORDER BY id LIMIT 1");
    });
  }
  // Runs one or more statements on the fixture's own connection, so the changes count as its own
  // writes.
  void sql(const std::string& text) {
    db([&](db::Connection& c) { c.execute(text); });
  }
};

}  // namespace

TEST_F(ItemListMendTest, EachListEqualsAFreshReadAfterEveryStep) {
  struct Step {
    const char* what;
    // Run only when the step's turn comes, so an id looked up inside it reflects the steps before.
    std::function<void()> write;
    Answered how;  // for the item lists (the kiosk list follows `kiosk` when given)
    std::optional<Answered> kiosk = std::nullopt;
  };
  // The steps build on each other and their order matters: id 8 is "Zeta" until the first step
  // renames it, and later steps use it by number. Each step is followed by one round of answers,
  // so a kept list is one step behind when it is mended.
  const Step steps[] = {
      {"an edit that moves the item (Zeta to the front)",
       [&] {
         ok("update_inventory_item", {{"itemId", id_named("Zeta")}, {"input", item_input("Aardvark tea")}});
       },
       Answered::kMended},
      {"a rename in place", [&] { sql("UPDATE inventory_items SET name = 'Mango!' WHERE id = 13"); }, Answered::kMended},
      {"an insert",
       [&] {
         // Shares its name with four seeded rows, so its place among them depends on the new id.
         ok("create_inventory_item", {{"input", item_input("Tea", {{"sku", "SKU-NEW"}, {"category", "Bakery"}})}});
       },
       Answered::kMended},
      {"a delete", [&] { ok("delete_inventory_item", {{"itemId", id_named("Teas")}}); }, Answered::kMended},
      {"a deactivation", [&] { ok("set_inventory_item_active", {{"itemId", 1}, {"isActive", false}}); },
       Answered::kMended},
      {"a reactivation", [&] { ok("set_inventory_item_active", {{"itemId", 9}, {"isActive", true}}); },
       Answered::kMended},
      {"a stock change", [&] { ok("set_inventory_stock", {{"itemId", 2}, {"newStockQty", 7}}); },
       Answered::kMended},
      {"sold out while hidden when out of stock (leaves the kiosk)",
       [&] {
         // Item 3 starts with stock 2, so the flag alone leaves it on the kiosk; the stock of 0
         // then takes it off. Both writes fall between two answers and are mended together.
         sql("UPDATE inventory_items SET hide_when_out_of_stock = 1 WHERE id = 3");
         ok("set_inventory_stock", {{"itemId", 3}, {"newStockQty", 0}});
       },
       Answered::kMended},
      {"a category change (moves it in the catalogs)",
       [&] { sql("UPDATE inventory_items SET category = 'Aaa' WHERE id = 5"); }, Answered::kMended},
      {"a sale of several items",
       [&] {
         // Items 11 and 22 hold 2 and 1 in stock, so the sale takes everything that is left of
         // both. The amount paid is far above the line total of about 43.67.
         ok("process_checkout", {{"request",
                                  {{"payment_method_code", "cash"},
                                   {"amount_paid", 100000},
                                   {"lines", json::array({{{"item_id", 11}, {"quantity", 2}},
                                                          {{"item_id", 22}, {"quantity", 1}}})}}}});
       },
       Answered::kMended},
      {"a write rolled back, then another write",
       [&] {
         db([](db::Connection& c) {
           // Not committed, so the transaction is rolled back when `tx` goes out of scope. Items 5
           // and 6 must stay as they were, while the price written afterwards must appear.
           db::Transaction tx(c);
           c.execute("UPDATE inventory_items SET name = 'Rolled back' WHERE id = 5; DELETE FROM inventory_items WHERE id = 6");
         });
         sql("UPDATE inventory_items SET price = 99 WHERE id = 8");
       },
       Answered::kMended},
      {"a rolled-back savepoint inside a committed transaction",
       [&] {
         // ROLLBACK TO undoes the rename of item 11 but leaves the savepoint open, hence the
         // RELEASE. Only the price of item 10 is committed.
         sql("BEGIN; UPDATE inventory_items SET price = 1 WHERE id = 10; SAVEPOINT s; "
             "UPDATE inventory_items SET name = 'Gone back' WHERE id = 11; ROLLBACK TO s; RELEASE s; COMMIT");
       },
       Answered::kMended},
      {"an id change", [&] { sql("UPDATE inventory_items SET id = 500 WHERE id = 12"); }, Answered::kMended},
      {"a REPLACE that deletes the row holding its SKU",
       [&] {
         // SKU-14 belongs to item 14, which SQLite removes without a DELETE statement. A mend that
         // followed only the inserted row would still list the old one.
         sql("INSERT OR REPLACE INTO inventory_items (name, category, sku, created_at, updated_at) "
             "VALUES ('Replacement', 'Drinks', 'SKU-14', '2024-01-02 03:04:05', '2024-01-02 03:04:05')");
       },
       Answered::kMended},
      {"a write to an unrelated table only",
       [&] { sql("INSERT INTO suppliers (name, created_at) VALUES ('Acme', '2024-01-02 03:04:05')"); },
       Answered::kMended},
      {"the kiosk switch turned off",
       [&] { ok("set_inventory_item_visibility", {{"itemId", 15}, {"showOnKiosk", false}, {"hideWhenOutOfStock", false}});
             // The item lists do not depend on store_settings and are mended for item 15. The
             // kiosk catalog does depend on it, so a change of the switch means reading it whole.
             sql("UPDATE store_settings SET kiosk_enabled = 0"); },
       Answered::kMended, Answered::kReadWhole},
      {"the kiosk switch turned on", [&] { sql("UPDATE store_settings SET kiosk_enabled = 1"); }, Answered::kMended,
       Answered::kReadWhole},
      {"a write by another connection",
       [&] { db::Connection::open(other_path()).execute("UPDATE inventory_items SET name = 'Other' WHERE id = 16"); },
       Answered::kReadWhole},
      {"a change of the schema",
       [&] { sql("CREATE INDEX idx_test_name ON inventory_items(name); UPDATE inventory_items SET price = 3 WHERE id = 17"); },
       Answered::kReadWhole},
      {"a transaction too large to follow row by row",
       [&] {
         // Adds 5000 movement rows and changes no item, so the answers stay the same; the number
         // of changed rows alone forces the whole read.
         sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
             "INSERT INTO inventory_stock_movements (item_id, movement_type, quantity, created_at) "
             "SELECT 18, 'adjustment', 0, '2024-01-02 03:04:05' FROM n");
       },
       Answered::kReadWhole},
      {"after it, a small write again", [&] { sql("UPDATE inventory_items SET name = 'tea 2' WHERE id = 18"); },
       Answered::kMended},
      {"a DELETE without WHERE", [&] { sql("DELETE FROM inventory_items"); }, Answered::kMended},
  };
  // Fills the cache. No list was kept before, so nothing is expected about how these are answered.
  expect_lists("kept", std::nullopt);
  for (const auto& step : steps) {
    step.write();
    SCOPED_TRACE(step.what);
    for (const auto& view : list_views()) {
      const std::string label = std::string(step.what) + ": " + view.command + " " + view.args.dump();
      EXPECT_EQ(text_of(view), db(view.fresh)) << label;
      // Only the gated catalog follows the switch; the filtered kiosk lists are expected to behave
      // like the item lists.
      const bool kiosk = std::string(view.command) == "list_kiosk_catalog";
      const Answered how = kiosk && step.kiosk ? *step.kiosk : step.how;
      auto kept = ctx_.state->answers().find_parts(view.key);
      if (kiosk && !kept) {  // the switch is off: "[]" is not kept in parts
        // A missing list is accepted only in a step that expects a whole read, so a kiosk list
        // that disappears after any other step fails here.
        EXPECT_EQ(how, Answered::kReadWhole) << label;
        continue;
      }
      ASSERT_TRUE(kept) << label;
      EXPECT_EQ(kept->parts->mended, how == Answered::kMended) << label;
    }
  }
  // SQLite may clear a table without visiting its rows when a DELETE has no WHERE, and the kept
  // list must still lose them all. The literal also catches a fresh read that is wrong in the same
  // way.
  EXPECT_EQ(text_of(list_views()[0]), "[]");
}

TEST_F(ItemListMendTest, ARowThatCannotBeReadFailsTheListAsAWholeReadDoes) {
  expect_lists("kept", std::nullopt);
  // SQLite stores 'lots' as text even in a numeric column, so the write succeeds and the fault
  // appears when the row is read.
  sql("UPDATE inventory_items SET stock_qty = 'lots' WHERE id = 4");
  for (const auto& view : list_views()) {
    // The two returns differ in type, so the lambda names its result. A list that leaves item 4
    // out, such as the search for sku-1, can still succeed; the comparison takes text or error,
    // whichever comes.
    const auto fresh = db([&](db::Connection& c) -> std::string {
      try {
        return view.fresh(c);
      } catch (const db::DbError& e) {
        return e.what();
      }
    });
    auto r = run_command(ctx_, view.command, view.args, AnswerForm::kText);
    EXPECT_EQ(r.ok ? *r.text : r.error, fresh) << view.command << " " << view.args.dump();
  }
  // Writes 4 where the seed had 3, so a list kept from before the fault would be noticed as stale.
  // A failed answer must not cost the next one its mend.
  sql("UPDATE inventory_items SET stock_qty = 4 WHERE id = 4");
  expect_lists("mended again", Answered::kMended);
}

TEST_F(ItemListMendTest, TextThatIsNotUtf8IsAnsweredAsAValueThenMendedAgain) {
  expect_lists("kept", std::nullopt);
  // The cast keeps the bytes as they are, and FF cannot occur in UTF-8.
  sql("UPDATE inventory_items SET name = CAST(X'546561FF' AS TEXT) WHERE id = 4");
  auto r = run_command(ctx_, "list_inventory_items", json::object(), AnswerForm::kText);
  ASSERT_TRUE(r.ok) << r.error;
  // No text can be written for such a name, so the command falls back to the value form. The
  // values are compared undumped, since dumping them would throw.
  EXPECT_FALSE(r.text);
  EXPECT_EQ(r.value, db([](db::Connection& c) { return to_ojson(search_items(c, std::nullopt, true)); }));
  sql("UPDATE inventory_items SET name = 'Tea again' WHERE id = 4");
  expect_lists("mended again", Answered::kMended);
}

TEST_F(ItemListMendTest, InsideATransactionTheListIsReadAndNotKept) {
  expect_lists("kept", std::nullopt);
  // The transaction stays open across the next calls, so both the command and the fresh read see
  // the uncommitted name.
  sql("BEGIN; UPDATE inventory_items SET name = 'Inside' WHERE id = 2");
  for (const auto& view : list_views()) {
    const std::string inside = text_of(view);
    EXPECT_EQ(inside, db(view.fresh)) << view.command;
    // The kept text must not take in the uncommitted name, or it would outlive the rollback.
    EXPECT_EQ(ctx_.state->answers().find_parts(view.key)->text.find("Inside"), std::string::npos) << view.command;
  }
  sql("ROLLBACK");
  expect_lists("after the rollback", std::nullopt);
  for (const auto& view : list_views()) EXPECT_EQ(text_of(view).find("Inside"), std::string::npos);
}
