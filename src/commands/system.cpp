// The synchronous commands: get_local_ip and list_system_backups.
#include "commands/command_table.hpp"
#include "backend/repositories/backup_files.hpp"
#include "platform/paths.hpp"

namespace korvane {

namespace {

// Neither handler goes through with_db; the trailing true on each row marks it as synchronous.
const CommandSpec kRows[] = {
  {"get_local_ip", {}, [](CommandContext&, const Args&) { return ojson(platform::find_local_ip()); }, true},
  {"list_system_backups", {},
   [](CommandContext& ctx, const Args&) {
     // Starts as an explicit array, so a data directory without backups answers [] and not null.
     ojson out = ojson::array();
     for (const auto& info : list_backup_files(ctx.data_dir)) out.push_back(backup_file_info_to_json(info));
     return out;
   },
   true},
};

}  // namespace

const CommandFamily kSystemCommands = kRows;

}  // namespace korvane
