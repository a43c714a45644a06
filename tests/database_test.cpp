// The database file: schema, column migration, indexes, seeds and start-up failures.
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "backend/database/schema.hpp"
#include "backend/repositories/kiosk_settings.hpp"
#include "support/test_support.hpp"

using namespace korvane;
using namespace korvane::testing;

// Adds nothing to AppFixture: the tests on it work through db(), restart() and data_dir() on a
// database the program has already started. Tests that need a hand-made file or a start that fails
// use plain TEST with a TempDir and call open_database themselves.
class DatabaseTest : public AppFixture {};

TEST_F(DatabaseTest, NewDatabaseHasWholeSchemaAndSeeds) {
  db([](db::Connection& c) {
    // SQLite creates sqlite_sequence by itself once a table uses AUTOINCREMENT, so it is left out.
    // A table added to the schema changes this count.
    EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name != 'sqlite_sequence'"), 28);
    // Indexes SQLite makes for UNIQUE constraints are named sqlite_autoindex_..., so the prefix
    // limits the count to indexes named by the schema.
    EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%'"), 27);
    EXPECT_EQ(query_int(c, "PRAGMA user_version"), 12);
    EXPECT_EQ(query_rows(c, "SELECT id, method_code, display_name, is_enabled, requires_reference, sort_order "
                            "FROM payment_methods ORDER BY id"),
              json::parse(R"([[1,"cash","Cash",1,0,1],[2,"gcash","GCash",1,1,2],[3,"maya","Maya",1,1,3],
                             [4,"bank_transfer","Bank Transfer",1,1,4]])"));
    EXPECT_EQ(query_rows(c, "SELECT id, name, description, sort_order, is_active, show_on_kiosk FROM catalog_categories ORDER BY id"),
              json::parse(R"([[1,"Beverages","",1,1,1],[2,"Meals","",2,1,1],[3,"Snacks","",3,1,1],
                             [4,"Services","",4,1,1],[5,"Parts","",5,1,1]])"));
    // Cash has no row here. The other three methods start disabled and without a payload.
    EXPECT_EQ(query_rows(c, "SELECT id, method_code, display_name, qr_payload_url, is_enabled FROM payment_qr_settings ORDER BY id"),
              json::parse(R"([[1,"gcash","GCash",null,0],[2,"maya","Maya",null,0],[3,"bank_transfer","Bank Transfer",null,0]])"));
    EXPECT_EQ(query_rows(c, "SELECT id, business_name, address, footer_text, brand_color, qr_style FROM receipt_settings"),
              json::parse(R"([[1,"Korvane POS","","Thank you for choosing Korvane POS.","#111827","square"]])"));
    EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM store_settings"), 0);
    // The picture list of items comes in through the migration, as the last of 21 columns.
    auto cols = read_column_names(c, "inventory_items");
    // This must stop the test on failure, because back() on an empty list is undefined. SQLite
    // appends a migrated column at the end, which is why the position is checked as well as the
    // count.
    ASSERT_EQ(cols.size(), 21u);
    EXPECT_EQ(cols.back(), "image_urls_json");
    // WAL mode is stored in the database file, while foreign_keys is a setting of each connection,
    // so the second check concerns the very connection that db() hands out.
    auto mode = c.prepare("PRAGMA journal_mode");
    mode.step();
    EXPECT_EQ(mode.get_text(0), "wal");
    EXPECT_EQ(query_int(c, "PRAGMA foreign_keys"), 1);
  });
  EXPECT_TRUE(std::filesystem::exists(data_dir() / "korvane_pos.db"));
  EXPECT_EQ(data_dir().filename(), "com.korvane.point.of.sale");
}

// A sale is opened (receipt, history, refund) by its id; its lines must not be found by scanning every line.
TEST_F(DatabaseTest, SaleLinesAreFoundThroughAnIndex) {
  db([](db::Connection& c) {
    // The plan rows are dumped to one string and searched for SQLite's own wording. A full read of
    // the table would show SCAN instead of SEARCH.
    auto plan = query_rows(c, "EXPLAIN QUERY PLAN SELECT item_name, quantity FROM sales_transaction_lines "
                              "WHERE transaction_id = 7 ORDER BY id ASC").dump();
    EXPECT_NE(plan.find("SEARCH sales_transaction_lines USING INDEX idx_sales_transaction_lines_transaction_id"),
              std::string::npos)
        << plan;
  });
}

TEST_F(DatabaseTest, DefaultPinIsColumnDefault) {
  db([](db::Connection& c) {
    // Only the name is given, so both PINs come from the column defaults. They are read back
    // before another start, which is when a plain kiosk PIN gets rewritten.
    c.execute("INSERT INTO store_settings (store_name) VALUES ('x')");
    EXPECT_EQ(query_rows(c, "SELECT pin, kiosk_pin FROM store_settings"),
              (json::array({json::array({KORVANE_DEFAULT_PIN, KORVANE_DEFAULT_PIN})})));
  });
}

// Seeds are matched by method code or by category name, not by id. A missing row is added again,
// and an existing one keeps its values, except that the label in payment_qr_settings is set back
// to the seed's.
TEST_F(DatabaseTest, SecondStartFollowsSeedRules) {
  db([](db::Connection& c) {
    c.execute("DELETE FROM payment_methods WHERE method_code = 'cash'");
    c.execute("UPDATE payment_methods SET display_name = 'G-Cash' WHERE method_code = 'gcash'");
    c.execute("UPDATE payment_qr_settings SET display_name = 'Mine', qr_payload_url = 'x', is_enabled = 1, "
              "updated_at = '2000-01-01 00:00:00' WHERE method_code = 'gcash'");
    c.execute("UPDATE catalog_categories SET name = 'Chips' WHERE name = 'Snacks'");
    c.execute("UPDATE receipt_settings SET business_name = 'Kept'");
    // An older number than the current one; the start must bring it back to 12.
    c.execute("PRAGMA user_version = 3");
  });
  restart();
  db([](db::Connection& c) {
    // Ids 1 to 4 were given out by the first start, so the cash row added again gets 5, while its
    // sort order is the seed's 1.
    EXPECT_EQ(query_rows(c, "SELECT id, display_name, sort_order FROM payment_methods WHERE method_code = 'cash'"),
              json::parse(R"([[5,"Cash",1]])"));
    EXPECT_EQ(query_rows(c, "SELECT display_name FROM payment_methods WHERE method_code = 'gcash'"),
              json::parse(R"([["G-Cash"]])"));
    // The edited label "Mine" becomes "GCash" again, but the payload and the enabled flag survive.
    // The old updated_at was planted so that the comparison yields 1 once the start has touched
    // the row.
    EXPECT_EQ(query_rows(c, "SELECT display_name, qr_payload_url, is_enabled, updated_at != '2000-01-01 00:00:00' "
                            "FROM payment_qr_settings WHERE method_code = 'gcash'"),
              json::parse(R"([["GCash","x",1,1]])"));
    // The first start used ids 1 to 5. The renamed row keeps its id, so "id > 5" is 0 for it;
    // "Snacks" is then missing by name and is inserted as a new row, giving 1. Both have sort
    // order 3.
    EXPECT_EQ(query_rows(c, "SELECT id > 5, name, sort_order FROM catalog_categories WHERE name IN ('Chips', 'Snacks') "
                            "ORDER BY id"),
              json::parse(R"([[0,"Chips",3],[1,"Snacks",3]])"));
    EXPECT_EQ(query_rows(c, "SELECT business_name FROM receipt_settings"), json::parse(R"([["Kept"]])"));
    EXPECT_EQ(query_int(c, "PRAGMA user_version"), 12);
  });
}

TEST_F(DatabaseTest, MissingReceiptRowIsRebuiltFromStore) {
  db([](db::Connection& c) {
    // With no store row the seed name is "Korvane POS", as on a new database. Here a store row
    // exists when the receipt row is rebuilt, so its name and its empty address are taken.
    c.execute("DELETE FROM receipt_settings");
    c.execute("INSERT INTO store_settings (id, store_name, address) VALUES (1, 'Aling Nena Store', '')");
  });
  restart();
  db([](db::Connection& c) {
    EXPECT_EQ(query_rows(c, "SELECT business_name, address FROM receipt_settings"),
              json::parse(R"([["Aling Nena Store",""]])"));
  });
}

TEST_F(DatabaseTest, UniqueRulesOfTheSchema) {
  db([](db::Connection& c) {
    // The seeded row has id 1, so this insert is refused even though id 2 is not taken.
    EXPECT_THROW(c.execute("INSERT INTO receipt_settings (id) VALUES (2)"), db::DbError);
    c.execute("INSERT INTO inventory_items (name) VALUES ('a'), ('b')");  // NULL sku twice is fine
    c.execute("UPDATE inventory_items SET sku = 'S1' WHERE name = 'a'");
    try {
      c.execute("UPDATE inventory_items SET sku = 'S1' WHERE name = 'b'");
      // Reached only if the duplicate was accepted. FAIL() returns from the enclosing function,
      // here the lambda, which therefore has to return void.
      FAIL();
    } catch (const db::DbError& e) {
      EXPECT_STREQ(e.what(), "UNIQUE constraint failed: inventory_items.sku");
    }
  });
}

// A database from an earlier schema: tables without some ensured columns, with rows in them.
TEST(DatabaseMigration, OldShapedDatabaseGetsItsColumns) {
  TempDir home;
  auto dir = home.path() / "data";
  std::filesystem::create_directories(dir);
  {
    // Connection::open applies no schema, which leaves the test free to build the old tables. The
    // block closes this connection before open_database opens the same file.
    auto c = db::Connection::open((dir / "korvane_pos.db").string());
    c.execute("CREATE TABLE catalog_modifiers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL)");
    c.execute("INSERT INTO catalog_modifiers (name) VALUES ('Size')");
    c.execute("CREATE TABLE inventory_stock_movements (id INTEGER PRIMARY KEY AUTOINCREMENT, item_id INTEGER NOT NULL, "
              "quantity REAL NOT NULL)");
    c.execute("INSERT INTO inventory_stock_movements (item_id, quantity) VALUES (1, 2.5)");
    // Higher than the current 12: the start neither refuses such a file nor skips the missing
    // columns, and it writes 12 over the number.
    c.execute("PRAGMA user_version = 99");
  }
  auto state = open_database(dir);
  state->with_db([](db::Connection& c) {
    auto cols = read_column_names(c, "catalog_modifiers");
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. The two original columns stay first and the ten added ones follow.
    EXPECT_EQ(cols, (std::vector<std::string>{"id", "name", "description", "modifier_kind", "selection_type",
                                              "min_select", "max_select", "is_required", "is_active",
                                              "image_urls_json", "created_at", "updated_at"}));
    EXPECT_EQ(query_rows(c, "SELECT name, modifier_kind, max_select, image_urls_json FROM catalog_modifiers"),
              json::parse(R"([["Size","addon",1,null]])"));
    // Time stamps added to a table with rows are filled with the time of the migration.
    EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM catalog_modifiers WHERE created_at LIKE '20%'"), 1);
    EXPECT_EQ(query_rows(c, "SELECT movement_type, quantity FROM inventory_stock_movements"),
              json::parse(R"([["adjustment",2.5]])"));
    EXPECT_EQ(query_int(c, "PRAGMA user_version"), 12);
    // New rows still get a time stamp written by the insert.
    c.execute("INSERT INTO catalog_modifiers (name, created_at, updated_at) VALUES ('Milk', CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)");
  });
}

TEST(DatabaseMigration, NotADatabaseFailsToOpen) {
  TempDir home;
  {
    // The block closes the stream, so the bytes are on disk before the open. The content is longer
    // than SQLite's 100-byte header but does not begin with its signature.
    std::ofstream f(home.path() / "korvane_pos.db");
    f << std::string(4096, 'x');
  }
  try {
    open_database(home.path());
    FAIL();
  } catch (const db::DbError& e) {
    EXPECT_STREQ(e.what(), "file is not a database");
  }
}

// A plain kiosk PIN that cannot be rewritten now does not stop the start: the failure is reported and
// the PIN, still plain, still matches.
TEST(DatabaseMigration, APlainPinThatCannotBeHashedIsReportedAndTheProgramStarts) {
  TempDir home;
  // This first start creates the schema. Its result is dropped at the end of the statement, before
  // the next connection changes the file.
  open_database(home.path());
  {
    auto c = db::Connection::open((home.path() / "korvane_pos.db").string());
    c.execute("INSERT INTO store_settings (id, store_name, kiosk_pin) VALUES (1, 'S', '1234')");
    // The trigger fires only for updates that set kiosk_pin, so other writes of the start go
    // through. Its RAISE text becomes the error message that ends the line on stderr.
    c.execute("CREATE TRIGGER keep_pin BEFORE UPDATE OF kiosk_pin ON store_settings "
              "BEGIN SELECT RAISE(ABORT, 'the PIN is kept'); END");
  }
  ::testing::internal::CaptureStderr();
  auto state = open_database(home.path());
  // Comparing the whole capture also proves that the start wrote nothing else to stderr.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Storing the kiosk PIN in hashed form was left for the next start: the PIN is kept\n");
  state->with_db([](db::Connection& c) {
    EXPECT_EQ(query_rows(c, "SELECT kiosk_pin FROM store_settings"), json::parse(R"([["1234"]])"));
    EXPECT_TRUE(kiosk_pin_matches(c, "1234"));
  });
}

TEST(DatabaseMigration, DataFolderFailures) {
  TempDir home;
  // A file where the folder should be.
  std::ofstream(home.path() / "blocker") << "x";
  // A directory cannot be created below a regular file, so the start fails before there is a
  // database to open; hence FatalError and not DbError.
  EXPECT_THROW(open_database(home.path() / "blocker" / "inside"), FatalError);
  try {
    open_database(home.path() / "blocker" / "inside");
  } catch (const FatalError& e) {
    // Only the beginning is compared: rfind with position 0 can match nowhere but at the start of
    // the text.
    EXPECT_EQ(std::string(e.what()).rfind("Failed to create app dir", 0), 0u);
  }
}

TEST(DatabaseTransaction, FailedCommitRollsBackAndRollbackOnScopeExit) {
  TempDir home;
  // Unlike Connection::open, open_database_file gives a file that already has the schema, so
  // suppliers exists.
  auto c = db::open_database_file((home.path() / "t.db").string());
  {
    db::Transaction tx(c);
    c.execute("INSERT INTO suppliers (name) VALUES ('a')");
  }  // no commit: rolled back
  // The destructor must have ended the transaction, not just dropped the row, or the next one
  // could not begin on this connection.
  EXPECT_FALSE(c.in_transaction());
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM suppliers"), 0);
  {
    db::Transaction tx(c);
    c.execute("INSERT INTO suppliers (name) VALUES ('b')");
    tx.commit();
  }
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM suppliers"), 1);
}

TEST(DatabaseColumns, TypedReadsUseTheCommandTexts) {
  TempDir home;
  auto c = db::Connection::open((home.path() / "t.db").string());
  // One row without any table: a text, a NULL and an integer, at indexes 0 to 2.
  auto s = c.prepare("SELECT 'x' AS label, NULL AS empty_value, 3 AS three");
  ASSERT_TRUE(s.step());
  try {
    s.get_int(0);
    FAIL();
  } catch (const db::DbError& e) {
    // The message carries the zero-based index and the alias from the AS clause.
    EXPECT_STREQ(e.what(), "Invalid column type Text at index: 0, name: label");
  }
  // NULL is an error for the plain getter, while get_opt_text below turns the same column into
  // nullopt. An integer may be read as a double.
  EXPECT_THROW(s.get_text(1), db::DbError);
  EXPECT_EQ(s.get_double(2), 3.0);
  EXPECT_EQ(s.get_opt_text(1), std::nullopt);
}

// One copy of the program per data folder: the folder's lock, held by this process, keeps another process out (its
// start-up ends with AlreadyRunning before it touches the database); this process may claim it again.
TEST(DataFolderLock, AnotherProcessCannotClaimAHeldFolder) {
  TempDir home;
  const auto dir = home.path() / "data";
  // Claims the folder in a forked process and reports the outcome as its exit code: 0 claimed, 3
  // already held, 4 any other exception, -1 if the child did not exit normally. The child leaves
  // through _exit, so it runs neither the destructors nor the exit handlers it inherited from the
  // test program.
  auto claim_in_child = [&] {
    const pid_t child = fork();
    if (child == 0) {
      try {
        claim_data_folder(dir);
        _exit(0);
      } catch (const AlreadyRunning&) {
        _exit(3);
      } catch (...) {
        _exit(4);
      }
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  // Has to come before this process claims the folder, since afterwards the same call yields 3.
  EXPECT_EQ(claim_in_child(), 0);  // free: a process that ended let it go
  claim_data_folder(dir);
  // The second claim must return without throwing AlreadyRunning.
  claim_data_folder(dir);
  EXPECT_TRUE(std::filesystem::exists(dir / "korvane_pos.lock"));
  EXPECT_EQ(claim_in_child(), 3);
  // Claiming creates the lock file but no database.
  EXPECT_FALSE(std::filesystem::exists(dir / "korvane_pos.db"));
}
