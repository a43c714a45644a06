#include "lib/commands.hpp"

namespace korvane {

void register_checkout_commands(CommandTable& /*t*/) {}

}  // namespace korvane
