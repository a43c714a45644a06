#include "lib/commands.hpp"

namespace korvane {

void register_auth_commands(CommandTable& /*t*/) {}

}  // namespace korvane
