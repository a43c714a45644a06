#pragma once
// Start-up without the window: data folder, database, shared state, LAN services.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

#include "app/commands.hpp"
#include "backend/lan/lan_server.hpp"

namespace asio {
class thread_pool;
}

namespace korvane {

// A start-up failure that stops the program; what() is the message for standard error.
class FatalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Another copy of the program runs on the data folder; what() says so.
class AlreadyRunning : public FatalError {
 public:
  using FatalError::FatalError;
};

// Resolves the data folder; FatalError "Failed to get app dir: ..." when it cannot be named.
std::filesystem::path resolve_data_dir();

// Creates the data folder (FatalError "Failed to create app dir: ...") and takes its lock for the rest of
// this process's life, before anything reads or changes the database: one copy of the program runs on a
// data folder. Throws AlreadyRunning "Korvane POS is already running on the data folder {dir}." when
// another process holds it, FatalError when the lock file cannot be used. Taking it again is harmless.
void claim_data_folder(const std::filesystem::path& data_dir);

// Creates the data folder (FatalError "Failed to create app dir: ..."), opens or creates
// korvane_pos.db with the whole schema and builds the shared state. Database failures throw db::DbError.
std::shared_ptr<AppState> open_database(const std::filesystem::path& data_dir);

struct LanOptions {
  std::optional<std::uint16_t> api_port;          // the LAN HTTP API (1422 in the program)
  std::optional<std::uint16_t> kiosk_page_port;   // the kiosk page server (1420 in the program)
  lan::PageAssetLookup page_assets;                // the embedded web UI served on the kiosk page port
};

// The set-up hook: collects the command table (FatalError when two rows share a name), resolves and
// claims the data folder (AlreadyRunning when another copy holds it), opens the database (FatalError "DB failed: ..." on any database error), fills ctx and
// starts the LAN services on the pool.
void setup_application(CommandContext& ctx, asio::thread_pool& pool, const LanOptions& lan);

// At a normal exit: the database's write-ahead log goes into the file and is emptied (waiting for a
// command still writing), so that no log is left beside the file.
void finish_database(CommandContext& ctx);

// Starts the LAN API supervisor and the kiosk page server for the ports given (none: nothing starts).
void start_lan_services(CommandContext& ctx, asio::thread_pool& pool, const LanOptions& lan);

}  // namespace korvane
