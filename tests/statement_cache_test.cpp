// The connection's cache of prepared statements and its commit count.
#include <gtest/gtest.h>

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
