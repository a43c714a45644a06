#pragma once
// The command table's rows and what a handler works with: its context, its declared arguments and its
// answer. Each family file in src/commands registers its rows; src/app builds the table and dispatches.
#include <filesystem>
#include <functional>
#include <memory>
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

class CommandTable {
 public:
  // Adds a command. A name that is already in the table is refused (std::logic_error): one command
  // never hides another.
  void add(std::string name, ArgList args, CommandHandler handler, bool synchronous = false);
  const CommandSpec* find(std::string_view name) const;
  const std::vector<CommandSpec>& entries() const { return entries_; }

 private:
  std::vector<CommandSpec> entries_;
};

// Family registration, one per file in src/commands.
void register_system_commands(CommandTable& t);
void register_auth_commands(CommandTable& t);
void register_owner_commands(CommandTable& t);
void register_catalog_commands(CommandTable& t);
void register_inventory_commands(CommandTable& t);
void register_payments_commands(CommandTable& t);
void register_settings_commands(CommandTable& t);
void register_checkout_commands(CommandTable& t);
void register_service_terminal_commands(CommandTable& t);
void register_kiosk_commands(CommandTable& t);
void register_system_health_commands(CommandTable& t);

// Convenience for handlers: run the body with the database connection under the state's locks.
template <typename F>
decltype(auto) with_db(CommandContext& ctx, F&& f) {
  if (!ctx.state) throw CommandError("state not managed");
  return ctx.state->with_db(std::forward<F>(f));
}

}  // namespace korvane
