#include "lib/commands.hpp"

namespace korvane {

void register_owner_commands(CommandTable& /*t*/) {}

}  // namespace korvane
