#include "lib/commands.hpp"

namespace korvane {

void register_payments_commands(CommandTable& /*t*/) {}

}  // namespace korvane
