#include "lib/commands.hpp"

namespace korvane {

void register_service_terminal_commands(CommandTable& /*t*/) {}

}  // namespace korvane
