#include "lib/commands.hpp"

namespace korvane {

void register_catalog_commands(CommandTable& /*t*/) {}

}  // namespace korvane
