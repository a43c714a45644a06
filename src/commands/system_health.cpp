// Backups: create_system_backup, import_system_backup and get_backup_progress (the listing is a
// synchronous command of the system family).
#include "commands/command_table.hpp"
#include "backend/database/schema.hpp"
#include "backend/services/backup_service.hpp"

namespace korvane {

namespace {

const CommandSpec kRows[] = {
  {"create_system_backup", {required_arg("secure")}, [](CommandContext& ctx, const Args& a) {
    const bool secure = a.required<bool>("secure");
    const auto data_dir = ctx.data_dir;
    // The export reads on a connection of its own, in one read transaction: commands and LAN requests
    // go on meanwhile, and what they write after it began is not in the file.
    const std::string file = with_db(ctx, [](db::Connection& c) { return c.file_name(); });
    db::Connection reader = file.empty() ? db::Connection() : db::open_reading_connection(file);
    if (reader.is_open()) return backup_file_info_to_json(export_backup(reader, data_dir, secure));
    // A database without a write-ahead log cannot be read beside its writers: read under the lock.
    return with_db(ctx, [&](db::Connection& c) { return backup_file_info_to_json(export_backup(c, data_dir, secure)); });
  }},
  {"import_system_backup", {required_arg("filePath")}, [](CommandContext& ctx, const Args& a) {
    const auto path = a.required<std::string>("filePath");
    // The file is read through and checked without any lock; only the rows are written under it, in
    // one transaction that reads the (unchanged) file again.
    const ImportSchema schema = with_db(ctx, [](db::Connection& c) { return read_import_schema(c); });
    const CheckedBackup checked = check_backup_file(path, schema);
    const BackupImportResult result =
        with_db_writing(ctx, [&](db::Connection& c) { return apply_backup_import(c, checked); });
    // A restore writes the whole shop once: the log it leaves is emptied when nobody reads it.
    with_db(ctx, [](db::Connection& c) { db::truncate_wal(c); });
    return backup_import_result_to_json(result);
  }},
  {"get_backup_progress", {}, [](CommandContext&, const Args&) { return backup_progress_to_json(backup_progress()); }},
};

}  // namespace

const CommandFamily kSystemHealthCommands = kRows;

}  // namespace korvane
