// The command table: a name registered twice is refused, and the UI's command wrappers
// (ui/src/api/commands.ts) call exactly the table's commands with its declared arguments and defaults.
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "support/test_support.hpp"

using namespace korvane;

namespace {

CommandHandler answers_null() {
  return [](CommandContext&, const Args&) { return ojson(nullptr); };
}

// One wrapper of commands.ts: the command it calls, the keys it sends (none known when it spreads a
// record into the arguments) and the defaults of its parameters.
struct Wrapper {
  std::string function;
  std::set<std::string> keys;
  bool spreads = false;
  std::map<std::string, std::string> defaults;  // parameter -> default as written
};

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  const auto e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::stringstream in(s);
  for (std::string part; std::getline(in, part, sep);)
    if (!trim(part).empty()) out.push_back(trim(part));
  return out;
}

std::map<std::string, Wrapper> ui_wrappers() {
  std::ifstream file(std::string(KORVANE_SOURCE_DIR) + "/ui/src/api/commands.ts");
  std::stringstream text;
  text << file.rdbuf();
  const std::string ts = text.str();
  // export const name = (params) => callCommand<Answer>("command", { keys });
  const std::regex wrapper(
      R"re(export const (\w+) = \(([^)]*)\)\s*=>\s*(?:callCommand|invokeBridge)<[^(]*>\(\s*"(\w+)",\s*\{([^}]*)\}\s*\))re");
  std::map<std::string, Wrapper> out;
  for (std::sregex_iterator it(ts.begin(), ts.end(), wrapper), end; it != end; ++it) {
    Wrapper w;
    w.function = (*it)[1].str();
    for (const auto& param : split((*it)[2].str(), ',')) {
      const auto eq = param.find('=');
      if (eq != std::string::npos) w.defaults[trim(param.substr(0, param.find_first_of(":=")))] = trim(param.substr(eq + 1));
    }
    for (const auto& entry : split((*it)[4].str(), ',')) {
      if (entry.rfind("...", 0) == 0) w.spreads = true;
      else w.keys.insert(trim(entry.substr(0, entry.find(':'))));
    }
    EXPECT_TRUE(out.emplace((*it)[3].str(), w).second) << "two wrappers call " << (*it)[3].str();
  }
  return out;
}

}  // namespace

TEST(CommandTable, ANameRegisteredTwiceIsRefused) {
  const CommandSpec things[] = {{"list_things", {optional_arg("limit", 10)}, answers_null()},
                                {"count_things", {}, answers_null(), true}};
  const CommandSpec same_family[] = {{"list_stock", {}, answers_null()}, {"list_stock", {}, answers_null(), true}};
  const CommandSpec other_family[] = {{"list_things", {}, answers_null()}};
  const CommandTable table(std::vector<CommandFamily>{things});
  ASSERT_EQ(table.entries().size(), 2u);
  EXPECT_EQ(table.find("list_things")->args[0].default_value, 10);
  EXPECT_TRUE(table.find("count_things")->synchronous);
  EXPECT_EQ(table.find("list_thing"), nullptr);
  // Twice in one family, and once in each of two families.
  for (const auto& families :
       {std::vector<CommandFamily>{same_family}, std::vector<CommandFamily>{things, other_family}}) {
    EXPECT_THROW(CommandTable{families}, std::logic_error);
  }
  EXPECT_NO_THROW(command_table());  // the program's own table has each name once
}

TEST(CommandTable, TheUiWrappersCallTheTableWithItsArguments) {
  const auto wrappers = ui_wrappers();
  std::set<std::string> table_names;
  for (const auto& spec : command_table().entries()) {
    table_names.insert(spec.name);
    auto w = wrappers.find(spec.name);
    if (w == wrappers.end()) {
      ADD_FAILURE() << spec.name << " has no wrapper in commands.ts";
      continue;
    }
    std::map<std::string, const ArgSpec*> declared;
    for (const auto& a : spec.args) declared[a.name] = &a;
    for (const auto& key : w->second.keys) {
      EXPECT_TRUE(declared.count(key)) << w->second.function << " sends " << key << ", which " << spec.name
                                       << " does not declare";
    }
    for (const auto& a : spec.args) {
      if (a.required && !w->second.spreads) {
        EXPECT_TRUE(w->second.keys.count(a.name)) << w->second.function << " does not send " << a.name;
      }
    }
    // A default the wrapper writes must be the table's: a wrapper may not default what the table leaves unset.
    for (const auto& [param, written] : w->second.defaults) {
      auto d = declared.find(param);
      if (d == declared.end() || d->second->required) continue;
      EXPECT_EQ(json::parse(written), d->second->default_value)
          << w->second.function << "'s default for " << param << " is not " << spec.name << "'s";
    }
  }
  for (const auto& [name, w] : wrappers) EXPECT_TRUE(table_names.count(name)) << w.function << " calls " << name;
  EXPECT_EQ(wrappers.size(), table_names.size());
}
