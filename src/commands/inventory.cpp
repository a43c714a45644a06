#include "lib/commands.hpp"

namespace korvane {

void register_inventory_commands(CommandTable& /*t*/) {}

}  // namespace korvane
