#pragma once
// The command table's rows and what a handler works with: its context, its declared arguments and its
// answer. Each family file in src/commands holds one static table of its rows; src/app collects them
// and dispatches.
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "commands/app_state.hpp"
#include "commands/args.hpp"
#include "lib/json.hpp"

namespace korvane {

// What a command sees besides its JSON arguments.
struct CommandContext {
  std::shared_ptr<AppState> state;  // null before the set-up hook has run
  std::filesystem::path data_dir;   // the program's data folder
};

// What a handler answers: a JSON value, or the same value already written as JSON text (an answer
// kept by the answer cache, or written straight from the database rows).
struct CommandAnswer {
  template <typename T>
    requires std::is_constructible_v<ojson, T>
  CommandAnswer(T&& v) : value(std::forward<T>(v)) {}
  CommandAnswer(std::shared_ptr<const std::string> t) : text(std::move(t)) {}
  ojson value;
  std::shared_ptr<const std::string> text;
};

// A handler reads its arguments through Args (before any lock), then runs its body; it answers its
// result, or throws CommandError / db::DbError whose text is the command's error answer.
using CommandHandler = std::function<CommandAnswer(CommandContext&, const Args&)>;

// One row of the table: the command's name, its declared arguments (with their defaults) and its
// handler. A handler reads only the arguments its row declares.
struct CommandSpec {
  std::string name;
  ArgList args;
  CommandHandler handler;
  bool synchronous = false;
};

// The rows of one family of commands.
using CommandFamily = std::span<const CommandSpec>;

// The families' tables, one in each file of src/commands.
extern const CommandFamily kSystemCommands;
extern const CommandFamily kAuthCommands;
extern const CommandFamily kOwnerCommands;
extern const CommandFamily kCatalogCommands;
extern const CommandFamily kInventoryCommands;
extern const CommandFamily kPaymentsCommands;
extern const CommandFamily kSettingsCommands;
extern const CommandFamily kCheckoutCommands;
extern const CommandFamily kServiceTerminalCommands;
extern const CommandFamily kKioskCommands;
extern const CommandFamily kSystemHealthCommands;

// Every family, in the order the program's table lists them.
std::vector<CommandFamily> command_families();

class CommandTable {
 public:
  // The rows of the families in order. A name that two rows share is refused (std::logic_error): one
  // command never hides another.
  explicit CommandTable(std::span<const CommandFamily> families);
  const CommandSpec* find(std::string_view name) const;
  const std::vector<CommandSpec>& entries() const { return entries_; }

 private:
  std::vector<CommandSpec> entries_;
};

// Convenience for handlers: run the body with the database connection under the state's locks.
template <typename F>
decltype(auto) with_db(CommandContext& ctx, F&& f) {
  if (!ctx.state) throw CommandError("state not managed");
  return ctx.state->with_db(std::forward<F>(f));
}
// The same for a body that writes: see AppState::with_db_writing.
template <typename F>
decltype(auto) with_db_writing(CommandContext& ctx, F&& f) {
  if (!ctx.state) throw CommandError("state not managed");
  return ctx.state->with_db_writing(std::forward<F>(f));
}

}  // namespace korvane
