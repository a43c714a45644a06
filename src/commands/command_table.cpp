#include "commands/command_table.hpp"

#include <stdexcept>

namespace korvane {

void CommandTable::add(std::string name, ArgList args, CommandHandler handler, bool synchronous) {
  if (find(name)) throw std::logic_error("command " + name + " is registered twice");
  entries_.push_back(CommandSpec{std::move(name), std::move(args), std::move(handler), synchronous});
}

const CommandSpec* CommandTable::find(std::string_view name) const {
  for (const auto& e : entries_)
    if (e.name.size() == name.size() && e.name == name) return &e;
  return nullptr;
}

}  // namespace korvane
