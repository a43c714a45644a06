/*
 * Looks a command up by name in one shared table and runs its handler. Direct and dispatched calls
 * both end in invoke, which turns whatever a handler throws into an error result, so no handler
 * exception reaches a transport or a pool thread.
 */
#include "app/commands.hpp"

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <exception>

namespace korvane {

const CommandTable& command_table() {
  static const CommandTable table(command_families());
  return table;
}

std::string command_not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

namespace {

CommandResult invoke(CommandContext& ctx, const CommandSpec& spec, const json& args, AnswerForm form) {
  CommandResult r;
  try {
    Args a(spec.name, spec.args, args);
    CommandAnswer answer = spec.handler(ctx, a);
    if (!answer.text) r.value = std::move(answer.value);
    else if (form == AnswerForm::kText) r.text = std::move(answer.text);
    else r.value = ojson::parse(*answer.text);
    // Set last, so that a throw from the handler or from parsing its text leaves ok false.
    r.ok = true;
  } catch (const std::exception& e) {
    r.error = e.what();
  } catch (...) {
    r.error = "command " + spec.name + " ended abnormally";
  }
  return r;
}

}  // namespace

CommandResult run_command(CommandContext& ctx, std::string_view name, const json& args, AnswerForm form) {
  const CommandSpec* spec = command_table().find(name);
  if (!spec) return CommandResult{false, nullptr, command_not_found_text(name), nullptr};
  return invoke(ctx, *spec, args, form);
}

bool dispatch_command(CommandContext& ctx, asio::thread_pool& pool, std::string_view name, json args,
                      CommandReply reply) {
  const CommandSpec* spec = command_table().find(name);
  if (!spec) return false;
  if (spec->synchronous) {
    reply(invoke(ctx, *spec, args, AnswerForm::kText));
    return true;
  }
  // The task may run after this function has returned: ctx must outlive it, spec points into the
  // static table, and args and reply are moved in.
  asio::post(pool, [&ctx, spec, args = std::move(args), reply = std::move(reply)]() mutable {
    reply(invoke(ctx, *spec, args, AnswerForm::kText));
  });
  return true;
}

}  // namespace korvane
