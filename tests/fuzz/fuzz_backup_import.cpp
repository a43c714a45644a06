// Fuzz target: a backup file imported whole (reading, checking and writing) into a real database.
// Any file may be refused; none may crash, and a refused file changes nothing.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>

#include "backend/services/backup_service.hpp"
#include "fuzz_support.hpp"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CommandContext& ctx = fuzzing::fuzz_context();
  const std::string path = (ctx.data_dir / "fuzz-input.json").string();
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  try {
    const ImportSchema schema = ctx.state->with_db([](db::Connection& c) { return read_import_schema(c); });
    const CheckedBackup checked = check_backup_file(path, schema);
    ctx.state->with_db([&](db::Connection& c) { return apply_backup_import(c, checked); });
  } catch (const CommandError&) {
  } catch (const db::DbError&) {
  }
  if (ctx.state->with_db([](db::Connection& c) { return c.in_transaction(); })) std::abort();
  return 0;
}
