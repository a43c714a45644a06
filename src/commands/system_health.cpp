#include "lib/commands.hpp"

namespace korvane {

void register_system_health_commands(CommandTable& /*t*/) {}

}  // namespace korvane
