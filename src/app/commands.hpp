#pragma once
// The command table and the one dispatcher that every transport calls (the webview bridge,
// korvane-bridge and the browser test harness).
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/app_state.hpp"
#include "app/args.hpp"
#include "lib/json.hpp"

namespace asio {
class thread_pool;
}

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

struct CommandSpec {
  std::string name;
  bool synchronous = false;
  CommandHandler handler;
};

class CommandTable {
 public:
  void add(std::string name, CommandHandler handler, bool synchronous = false);
  const CommandSpec* find(std::string_view name) const;
  const std::vector<CommandSpec>& entries() const { return entries_; }

 private:
  std::vector<CommandSpec> entries_;
};

// The table of every command of the program, built once.
const CommandTable& command_table();

struct CommandResult {
  bool ok = false;
  ojson value;        // the result when ok (and not given as text)
  std::string error;  // the error text otherwise
  // With AnswerForm::kText, the result as JSON text when the command answered it so; value is then null.
  std::shared_ptr<const std::string> text;
};

// How a caller takes a result: always as a value (text answers are parsed), or as text when the
// command has it (the transports, which send text anyway).
enum class AnswerForm { kValue, kText };

// Runs a command on the calling thread. A name not in the table answers "Command {} not found".
CommandResult run_command(CommandContext& ctx, std::string_view name, const json& args,
                          AnswerForm form = AnswerForm::kValue);

// Routes a call: a synchronous command runs now and replies at once; an asynchronous one is posted to
// the pool and replies from there. Answers false (and does not reply) when the name is not in the table.
// Results come in AnswerForm::kText.
using CommandReply = std::function<void(CommandResult)>;
bool dispatch_command(CommandContext& ctx, asio::thread_pool& pool, std::string_view name, json args,
                      CommandReply reply);

std::string command_not_found_text(std::string_view name);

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
// The same for a body that writes: see AppState::with_db_writing.
template <typename F>
decltype(auto) with_db_writing(CommandContext& ctx, F&& f) {
  if (!ctx.state) throw CommandError("state not managed");
  return ctx.state->with_db_writing(std::forward<F>(f));
}

}  // namespace korvane
