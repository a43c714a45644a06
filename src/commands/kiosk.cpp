#include "lib/commands.hpp"

namespace korvane {

void register_kiosk_commands(CommandTable& /*t*/) {}

}  // namespace korvane
