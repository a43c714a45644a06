// Backups: create_system_backup and import_system_backup (the listing is a synchronous command of
// the system family).
#include "commands/command_table.hpp"
#include "backend/services/backup_service.hpp"

namespace korvane {

namespace {

const CommandSpec kRows[] = {
  {"create_system_backup", {required_arg("secure")}, [](CommandContext& ctx, const Args& a) {
    const bool secure = a.required<bool>("secure");
    const auto data_dir = ctx.data_dir;
    return with_db(ctx,
                   [&](db::Connection& c) { return backup_file_info_to_json(export_backup(c, data_dir, secure)); });
  }},
  {"import_system_backup", {required_arg("filePath")}, [](CommandContext& ctx, const Args& a) {
    const auto path = a.required<std::string>("filePath");
    // The file is read, parsed and checked outside the lock; the lock is taken only to read the
    // business token and the columns, and to write the rows.
    BackupFile file = read_backup_file(path);
    const bool secure = file.secure;
    const ImportSchema schema = with_db(ctx, [&](db::Connection& c) { return read_import_schema(c, secure); });
    const PreparedImport prepared = prepare_backup_import(std::move(file), schema);
    return with_db(ctx,
                   [&](db::Connection& c) { return backup_import_result_to_json(apply_backup_import(c, prepared)); });
  }},
};

}  // namespace

const CommandFamily kSystemHealthCommands = kRows;

}  // namespace korvane
