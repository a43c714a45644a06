#include "lib/commands.hpp"

namespace korvane {

void register_settings_commands(CommandTable& /*t*/) {}

}  // namespace korvane
