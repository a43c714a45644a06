// The command table, the dispatcher and the two synchronous commands.
#include <asio/thread_pool.hpp>
#include <fstream>
#include <future>
#include <regex>
#include <thread>

#include "support/test_support.hpp"

using namespace korvane;
using namespace korvane::testing;

// Commands are run through the fixture's ok() and err(); dispatch_command is called directly where
// its return value or timing is what counts.
class DispatcherTest : public AppFixture {};

TEST_F(DispatcherTest, UnknownNamesAreRefused) {
  // Names match exactly, by case and by spaces, and the error repeats the name untouched, hence
  // the double space for " get_local_ip".
  EXPECT_EQ(err("no_such_command"), "Command no_such_command not found");
  EXPECT_EQ(err("GET_LOCAL_IP"), "Command GET_LOCAL_IP not found");
  EXPECT_EQ(err(" get_local_ip"), "Command  get_local_ip not found");
  asio::thread_pool pool(1);
  EXPECT_FALSE(dispatch_command(ctx_, pool, "Get_local_ip", json::object(), [](CommandResult) {}));
}

TEST_F(DispatcherTest, CommandNamesFollowTheConvention) {
  // At least two lowercase words joined by single underscores; digits do not match.
  std::regex name_rule("^[a-z]+(_[a-z]+)+$");
  std::set<std::string> seen;
  for (const auto& e : command_table().entries()) {
    EXPECT_TRUE(std::regex_match(e.name, name_rule)) << e.name;
    EXPECT_GE(e.name.size(), 10u) << e.name;
    EXPECT_LE(e.name.size(), 33u) << e.name;
    EXPECT_TRUE(seen.insert(e.name).second) << "twice: " << e.name;
    EXPECT_EQ(e.synchronous, e.name == "get_local_ip" || e.name == "list_system_backups") << e.name;
  }
}

TEST_F(DispatcherTest, LocalIpIsDottedQuad) {
  auto ip = ok("get_local_ip");
  ASSERT_TRUE(ip.is_string());
  EXPECT_TRUE(std::regex_match(ip.get<std::string>(), std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << ip.dump();
}

TEST_F(DispatcherTest, ListSystemBackupsNewestFirst) {
  EXPECT_EQ(ok("list_system_backups").dump(), "[]");
  auto dir = data_dir() / "backups";
  // An ofstream opened in a missing folder fails silently, so the test stops here instead.
  ASSERT_TRUE(std::filesystem::is_directory(dir));
  // Each temporary stream closes at the end of its statement, so sizes and times are settled
  // before last_write_time sets them.
  std::ofstream(dir / "a.json") << "{}";
  std::ofstream(dir / "b.KVX") << "123";
  std::ofstream(dir / "c.txt") << "skip";
  auto now = std::filesystem::file_time_type::clock::now();
  // Files written back to back could share a timestamp; an hour's gap makes the expected order
  // certain.
  std::filesystem::last_write_time(dir / "a.json", now - std::chrono::hours(1));
  std::filesystem::last_write_time(dir / "b.KVX", now);
  auto list = ok("list_system_backups");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["file_name"], "b.KVX");
  EXPECT_EQ(list[0]["size_bytes"], 3);
  EXPECT_EQ(list[1]["file_name"], "a.json");
  EXPECT_EQ(list[1]["file_path"], (dir / "a.json").string());
  std::vector<std::string> keys;
  for (auto it = list[0].begin(); it != list[0].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"file_name", "file_path", "size_bytes", "modified_unix_ms"}));
}

TEST_F(DispatcherTest, SynchronousCommandsAnswerBeforeDispatchReturns) {
  asio::thread_pool pool(2);
  // A plain bool is enough because the callback must finish before dispatch_command returns; run
  // later on a pool thread, it would race with the check.
  bool answered = false;
  EXPECT_TRUE(dispatch_command(ctx_, pool, "get_local_ip", json::object(), [&](CommandResult r) {
    answered = r.ok;
  }));
  EXPECT_TRUE(answered);
}

TEST(LanStatus, InitialAnswer) {
  LanApiStatus s;
  EXPECT_EQ(lan_status_to_json(s).dump(), R"({"online":false,"port":1422,"error":"LAN API has not started yet."})");
}
