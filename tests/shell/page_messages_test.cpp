// What the page posts to the window: bridge calls, shell commands and links to open.
#include <gtest/gtest.h>

#include "app/commands.hpp"
#include "shell/page_messages.hpp"

using namespace korvane;
using namespace korvane::shell;

// A missing or null args becomes an empty object, unknown keys such as "extra" are ignored and the
// order of the keys does not matter. An empty cmd still reads as a call.
TEST(BridgeCalls, CallsAreReadWithTheirArguments) {
  struct Case {
    std::string message;
    std::string cmd;
    json args;
  };
  const std::vector<Case> cases = {
      {R"({"cmd":"get_local_ip"})", "get_local_ip", json::object()},
      {R"({"cmd":"get_local_ip","args":null})", "get_local_ip", json::object()},
      {R"({"cmd":"verify_pin","args":{"pin":"1234"}})", "verify_pin", {{"pin", "1234"}}},
      {R"({"args":{"id":5,"price":2.5},"cmd":"x","extra":1})", "x", {{"id", 5}, {"price", 2.5}}},
      // Arguments that are no object go to the command as sent; its argument reader refuses them.
      {R"({"cmd":"x","args":[1,2]})", "x", json::array({1, 2})},
      {R"({"cmd":"","args":{}})", "", json::object()},
  };
  for (const auto& c : cases) {
    // The reader returns either a call or an error text. The alternative is asserted first because
    // std::get throws when the other one is held.
    auto read = read_bridge_call(c.message);
    ASSERT_TRUE(std::holds_alternative<BridgeCall>(read)) << c.message;
    EXPECT_EQ(std::get<BridgeCall>(read).cmd, c.cmd) << c.message;
    EXPECT_EQ(std::get<BridgeCall>(read).args, c.args) << c.message;
  }
  // Integers stay integers, so integer arguments are read as such.
  auto read = std::get<BridgeCall>(read_bridge_call(R"({"cmd":"x","args":{"id":7}})"));
  // The json type compares 7 and 7.0 as equal, so comparing args as above would not notice an
  // integer turned into a float; the type has to be asked for.
  EXPECT_TRUE(read.args["id"].is_number_integer());
}

// Text that does not parse, JSON that is no object, and a cmd that is missing or no string all
// give the same error text.
TEST(BridgeCalls, MalformedMessagesAreRejected) {
  for (std::string message : {"", "null", "\"get_local_ip\"", "[]", "{}", R"({"cmd":5})", R"({"cmd":null})",
                              R"({"command":"get_local_ip"})", "{not json"}) {
    auto read = read_bridge_call(message);
    ASSERT_TRUE(std::holds_alternative<std::string>(read)) << message;
    EXPECT_EQ(std::get<std::string>(read), "invalid command call: expected {cmd, args}") << message;
  }
}

// Commands that start with "plugin:" are settled here, by the version or by a refusal. For other
// names the result is empty; the prefix needs its colon and its lower case, so "plugin" and
// "Plugin:app|version" are not answered.
TEST(BridgeCalls, ShellCommands) {
  auto version = answer_shell_command("plugin:app|version");
  ASSERT_TRUE(version);
  EXPECT_TRUE(version->ok);
  EXPECT_EQ(version->value, ojson("0.1.0"));
  for (std::string cmd : {"plugin:app|name", "plugin:shell|execute", "plugin:fs|read_file", "plugin:"}) {
    auto refused = answer_shell_command(cmd);
    ASSERT_TRUE(refused) << cmd;
    EXPECT_FALSE(refused->ok);
    EXPECT_EQ(refused->error, command_not_found_text(cmd));
  }
  for (std::string cmd : {"get_local_ip", "plugin", "app|version", "Plugin:app|version"})
    EXPECT_FALSE(answer_shell_command(cmd)) << cmd;
}

// Keys keep the order of insertion, here b before a, a whole double keeps its ".0", and non-ASCII
// letters are written unescaped.
TEST(BridgeCalls, ResultsBecomeJsonText) {
  EXPECT_EQ(result_json_text(nullptr), "null");
  EXPECT_EQ(result_json_text(ojson{{"b", 25.0}, {"a", "ñ"}}), "{\"b\":25.0,\"a\":\"ñ\"}");
  // Text that is not UTF-8 is replaced instead of failing the answer.
  EXPECT_EQ(result_json_text(ojson(std::string("a\xff") + "b")), "\"a\xEF\xBF\xBD" "b\"");
}

// A scheme alone is not enough: web addresses need "//" and something after it, mailto something
// after the colon. Letter case does not matter, but the scheme must stand at the very start.
TEST(LinkOpener, OnlyWebMailAndPhoneAddressesOpen) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://example.com/", true},
      {"http://example.com/path?q=1", true},
      {"HTTPS://EXAMPLE.COM", true},
      {"mailto:shop@example.com", true},
      {"tel:+639171234567", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"app://localhost/", false},
      {"ftp://example.com/", false},
      {"data:text/html,hi", false},
      {"smb://server/share", false},
      {"/relative/path", false},
      {"https:", false},
      {"https://", false},
      {"https:/example.com", false},
      {"mailto:", false},
      {"", false},
      {"-https://example.com", false},
  };
  for (const auto& [url, openable] : cases) EXPECT_EQ(is_openable_url(url), openable) << url;
}

TEST(PageHandlers, OnlyTheProgramsOwnPageReachesThem) {
  const std::string hash(64, 'a');
  const std::vector<std::pair<std::string, bool>> cases = {
      {"app://localhost/", true},
      {"app://localhost/service-terminal?kioskOrderId=1", true},
      {"app://localhost/owner-dashboard/pictures/x", true},
      {"app://localhost/pictures/" + hash, false},
      {"app://localhost/pictures/" + hash + "?x=1#y", false},
      {"app://localhost/pictures/", false},
      {"app://localhost", false},
      {"app://localhost.evil/", false},
      {"http://localhost/", false},
      {"blob:app://localhost/0b9f", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& [uri, own] : cases) EXPECT_EQ(is_app_page(uri), own) << uri;
}
