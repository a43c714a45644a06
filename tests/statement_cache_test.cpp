// The connection's cache of prepared statements, its commit count and the rows its commits changed.
#include <gtest/gtest.h>

#include <algorithm>

#include "backend/database/sqlite.hpp"
#include "support/test_support.hpp"

using namespace korvane;
using namespace korvane::testing;

namespace {

class StatementCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (dir_.path() / "cache.db").string();
    conn_ = db::Connection::open(path_);
    conn_.prepare("PRAGMA journal_mode = WAL").run();
    conn_.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t (v) VALUES ('a'), ('b'), ('c');");
  }
  TempDir dir_;
  std::string path_;
  db::Connection conn_;
};

constexpr const char* kById = "SELECT v FROM t WHERE id = ?1";

}  // namespace

TEST_F(StatementCacheTest, AStatementInUseIsNotHandedOutTwice) {
  // The same text inside its own loop: the inner one is prepared afresh and both keep their rows.
  auto outer = conn_.prepare("SELECT id, v FROM t ORDER BY id");
  std::string seen;
  while (outer.step()) {
    auto inner = conn_.prepare("SELECT id, v FROM t ORDER BY id");
    int rows = 0;
    while (inner.step()) ++rows;
    EXPECT_EQ(rows, 3);
    seen += outer.get_text(1);
  }
  EXPECT_EQ(seen, "abc");
}

TEST_F(StatementCacheTest, AStatementComesBackResetAndUnbound) {
  {
    auto s = conn_.prepare(kById);
    s.bind(1, std::int64_t{2});
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.get_text(0), "b");
  }
  auto again = conn_.prepare(kById);
  EXPECT_FALSE(again.step());  // ?1 is NULL again: no row
  again.reset();
  again.bind(1, std::int64_t{3});
  ASSERT_TRUE(again.step());
  EXPECT_EQ(again.get_text(0), "c");
}

TEST_F(StatementCacheTest, AStatementLeftMidwayHoldsNoReadTransaction) {
  {
    auto s = conn_.prepare("SELECT v FROM t ORDER BY id");
    ASSERT_TRUE(s.step());  // a read transaction is open until the statement is reset
  }
  // Another connection writes and checkpoints the whole log: only possible when no reader holds it.
  auto other = db::Connection::open(path_);
  other.execute("INSERT INTO t (v) VALUES ('d')");
  auto checkpoint = other.prepare("PRAGMA wal_checkpoint(TRUNCATE)");
  ASSERT_TRUE(checkpoint.step());
  EXPECT_EQ(checkpoint.get_int(0), 0);  // not busy
  EXPECT_EQ(query_int(conn_, "SELECT COUNT(*) FROM t"), 4);
}

TEST_F(StatementCacheTest, AKeptStatementFollowsSchemaChanges) {
  const char* sql = "SELECT * FROM t ORDER BY id";
  EXPECT_EQ(conn_.prepare(sql).column_count(), 2);
  conn_.execute("ALTER TABLE t ADD COLUMN w INTEGER");
  auto s = conn_.prepare(sql);
  ASSERT_TRUE(s.step());
  EXPECT_EQ(s.column_count(), 3);
  // Many different texts: each still runs (the least recently used are finalized).
  for (int i = 0; i < 500; ++i) {
    auto n = conn_.prepare("SELECT " + std::to_string(i));
    ASSERT_TRUE(n.step());
    EXPECT_EQ(n.get_int(0), i);
  }
  EXPECT_THROW(conn_.prepare("SELECT nothing FROM nowhere"), db::DbError);
}

TEST_F(StatementCacheTest, CommitsAreCountedReadsAreNot) {
  const auto before = conn_.commit_count();
  query_int(conn_, "SELECT COUNT(*) FROM t");
  { db::Transaction tx(conn_); query_int(conn_, "SELECT COUNT(*) FROM t"); }  // rolled back
  EXPECT_EQ(conn_.commit_count(), before);
  conn_.execute("UPDATE t SET v = 'x' WHERE id = 1");
  EXPECT_EQ(conn_.commit_count(), before + 1);
  {
    db::Transaction tx(conn_);
    conn_.execute("UPDATE t SET v = 'y' WHERE id = 1");
    tx.commit();
  }
  EXPECT_EQ(conn_.commit_count(), before + 2);
  // Another connection's commit moves this one's data version instead.
  const auto version = conn_.data_version();
  db::Connection::open(path_).execute("UPDATE t SET v = 'z' WHERE id = 2");
  EXPECT_NE(conn_.data_version(), version);
  EXPECT_EQ(conn_.commit_count(), before + 2);
}

TEST_F(StatementCacheTest, CommittedRowChangesAreListedEvenThoseSqliteMakesByItself) {
  conn_.execute("CREATE UNIQUE INDEX t_v ON t(v); CREATE TABLE u (x)");
  struct Case {
    const char* sql;
    std::vector<std::int64_t> rows;  // of t, sorted
  };
  const Case cases[] = {
      {"UPDATE t SET v = 'a2' WHERE id = 1", {1}},
      {"INSERT INTO t (v) VALUES ('d')", {4}},
      {"DELETE FROM t WHERE id = 4", {4}},
      {"UPDATE t SET id = 10 WHERE id = 3", {3, 10}},                        // both rowids
      {"INSERT OR REPLACE INTO t (id, v) VALUES (20, 'b')", {2, 20}},       // the row holding 'b' goes
      {"BEGIN; UPDATE t SET v = 'p' WHERE id = 1; SAVEPOINT s; UPDATE t SET v = 'q' WHERE id = 10; "
       "ROLLBACK TO s; RELEASE s; COMMIT", {1, 10}},                         // more, never fewer
      {"INSERT INTO u VALUES (1)", {}},
      {"DELETE FROM t", {1, 10, 20}},                                       // no WHERE: still row by row
  };
  for (const auto& c : cases) {
    const auto since = conn_.commit_count();
    conn_.execute(c.sql);
    std::vector<std::int64_t> rows;
    ASSERT_TRUE(conn_.rows_changed_since(since, "t", rows)) << c.sql;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    EXPECT_EQ(rows, c.rows) << c.sql;
  }
}

TEST_F(StatementCacheTest, RolledBackChangesAreNotListedAndUnknownOnesSaySo) {
  const auto start = conn_.commit_count();
  {
    db::Transaction tx(conn_);
    conn_.execute("UPDATE t SET v = 'gone' WHERE id = 1");
  }  // rolled back
  conn_.execute("UPDATE t SET v = 'kept' WHERE id = 2");
  std::vector<std::int64_t> rows;
  ASSERT_TRUE(conn_.rows_changed_since(start, "t", rows));
  EXPECT_EQ(rows, (std::vector<std::int64_t>{2}));
  rows.clear();
  EXPECT_TRUE(conn_.rows_changed_since(conn_.commit_count(), "t", rows));
  EXPECT_TRUE(rows.empty());

  // A transaction with more changes than are remembered one by one.
  const auto before_large = conn_.commit_count();
  conn_.execute(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
      "INSERT INTO t (v) SELECT 'n' || i FROM n");
  EXPECT_FALSE(conn_.rows_changed_since(before_large, "t", rows));
  EXPECT_FALSE(conn_.rows_changed_since(start, "t", rows));
  const auto after_large = conn_.commit_count();
  conn_.execute("UPDATE t SET v = 'x' WHERE id = 3");
  rows.clear();
  EXPECT_TRUE(conn_.rows_changed_since(after_large, "t", rows));
  EXPECT_EQ(rows, (std::vector<std::int64_t>{3}));

  // Further back than the commits remembered.
  for (int i = 0; i < 100; ++i) conn_.execute("UPDATE t SET v = 'y' WHERE id = 3");
  EXPECT_FALSE(conn_.rows_changed_since(after_large, "t", rows));
  // Another connection's commits are not this connection's.
  const auto mine = conn_.commit_count();
  db::Connection::open(path_).execute("UPDATE t SET v = 'z' WHERE id = 2");
  rows.clear();
  EXPECT_TRUE(conn_.rows_changed_since(mine, "t", rows));
  EXPECT_TRUE(rows.empty());
}
