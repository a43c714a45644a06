#pragma once
// The program's command table and the one dispatcher that every transport calls (the webview bridge,
// korvane-bridge and the browser test harness).
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "commands/command_table.hpp"
#include "lib/json.hpp"

namespace asio {
class thread_pool;
}

namespace korvane {

// The table of every command of the program: the families' rows, collected once (start-up does it
// first, so a name that two rows share stops the program there).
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

}  // namespace korvane
