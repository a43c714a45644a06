// korvane-bridge end to end: start-up on a temporary data folder, one answer line per request line.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/test_support.hpp"

using namespace korvane::testing;

namespace {

// The status field holds the decoded exit code, not the raw value that std::system returns.
// Standard output and standard error share out, so a test that compares it whole also shows that
// nothing else was printed.
struct Run {
  int status;
  std::string out;
};

// Runs the bridge once through the shell, with files as its input and output. env is shell text
// put in front of the binary, so it can be a variable assignment or, as in NoDataFolderNamed, a
// call of the env tool.
Run run_bridge(const std::string& env, const std::string& input) {
  TempDir io;
  auto in = io.path() / "in.txt";
  auto out = io.path() / "out.txt";
  // The unnamed stream closes at the end of this statement, so the input is flushed to the file
  // before the shell opens it.
  std::ofstream(in) << input;
  std::string cmd = env + " " + KORVANE_BRIDGE_PATH + " < " + in.string() + " > " + out.string() + " 2>&1";
  int status = std::system(cmd.c_str());
  std::stringstream ss;
  ss << std::ifstream(out).rdbuf();
  // On POSIX std::system gives a wait status, where an exit code of 1 arrives as 256; WEXITSTATUS
  // turns that back into 1.
  return {WEXITSTATUS(status), ss.str()};
}

}  // namespace

TEST(Bridge, AnswersEachLineInOrder) {
  TempDir home;
  // Five lines go in and four answers come out: the blank third line gets none, so l3 belongs to
  // "not json" and l4 to get_local_ip.
  auto r = run_bridge("XDG_DATA_HOME=" + home.path().string(),
                      "{\"cmd\":\"list_system_backups\"}\n"
                      "{\"cmd\":\"nope_nope\",\"args\":{}}\n"
                      "\n"
                      "not json\n"
                      "{\"cmd\":\"get_local_ip\",\"args\":null}\n");
  EXPECT_EQ(r.status, 0);
  std::istringstream lines(r.out);
  std::string l1, l2, l3, l4;
  std::getline(lines, l1);
  std::getline(lines, l2);
  std::getline(lines, l3);
  std::getline(lines, l4);
  EXPECT_EQ(l1, R"({"ok":true,"value":[]})");
  EXPECT_EQ(l2, R"({"ok":false,"error":"Command nope_nope not found"})");
  // rfind with position 0 can match only at the start, which makes this a prefix check that leaves
  // the parser's own wording open.
  EXPECT_EQ(l3.rfind(R"({"ok":false,"error":"invalid request: )", 0), 0u) << l3;
  EXPECT_EQ(l4.rfind(R"({"ok":true,"value":")", 0), 0u) << l4;
  EXPECT_TRUE(std::filesystem::exists(home.path() / "com.korvane.point.of.sale" / "korvane_pos.db"));
}

TEST(Bridge, FatalStartupErrorExitsOne) {
  TempDir home;
  auto dir = home.path() / "com.korvane.point.of.sale";
  std::filesystem::create_directories(dir);
  // 4096 bytes of 'x' lack the SQLite file header, so the database cannot be opened as one.
  std::ofstream(dir / "korvane_pos.db") << std::string(4096, 'x');
  auto r = run_bridge("XDG_DATA_HOME=" + home.path().string(), "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "DB failed: file is not a database\n");
}

TEST(Bridge, NoDataFolderNamed) {
  auto r = run_bridge("env -u XDG_DATA_HOME -u HOME", "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Failed to get app dir: unknown path\n");
}

TEST(Bridge, IllFormedUtf8IsAnsweredNeverFatal) {
  TempDir home;
  // A byte that is no character, half of a two-byte character inside a string, and a command name
  // that the error message quotes with its half character; the bridge answers each and goes on.
  const std::string input = "\xff\n"
                            "{\"cmd\":\"nope\xc3\"}\n"
                            "{\"cmd\":\"list_system_backups\",\"args\":{\"x\":\"\xe2\x82\"}}\n"
                            "{\"cmd\":\"list_system_backups\"}\n";
  auto r = run_bridge("XDG_DATA_HOME=" + home.path().string(), input);
  EXPECT_EQ(r.status, 0);
  std::istringstream lines(r.out);
  std::vector<nlohmann::json> answers;
  for (std::string line; std::getline(lines, line);) {
    ASSERT_NO_THROW(answers.push_back(nlohmann::json::parse(line))) << line;
  }
  ASSERT_EQ(answers.size(), 4u) << r.out;
  // The third request names a real command, yet the broken character in its unrelated argument is
  // enough to have it refused.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(answers[i]["ok"], false) << answers[i];
  // These bytes are U+FFFD, the replacement character, which stands where the half character of
  // the command name was.
  EXPECT_NE(answers[1]["error"].get<std::string>().find("\xef\xbf\xbd"), std::string::npos) << answers[1];
  EXPECT_EQ(answers[3].dump(), R"({"ok":true,"value":[]})");
}
