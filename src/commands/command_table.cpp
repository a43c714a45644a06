/*
 * Gathers the families' rows into one table of copies, looked up by exact name in a linear search.
 */
#include "commands/command_table.hpp"

#include <stdexcept>

namespace korvane {

std::vector<CommandFamily> command_families() {
  return {kSystemCommands, kAuthCommands, kOwnerCommands, kCatalogCommands, kInventoryCommands,
          kPaymentsCommands, kSettingsCommands, kCheckoutCommands, kServiceTerminalCommands, kKioskCommands,
          kSystemHealthCommands};
}

CommandTable::CommandTable(std::span<const CommandFamily> families) {
  for (const CommandFamily& family : families) {
    for (const CommandSpec& spec : family) {
      // find sees every row added so far, so a repeat is caught within one family as well as
      // across two.
      if (find(spec.name)) throw std::logic_error("command " + spec.name + " is registered twice");
      entries_.push_back(spec);
    }
  }
}

const CommandSpec* CommandTable::find(std::string_view name) const {
  for (const auto& e : entries_)
    if (e.name.size() == name.size() && e.name == name) return &e;
  // An unknown name is no error here; the caller must test for null.
  return nullptr;
}

}  // namespace korvane
