#include "app/startup.hpp"

#include <cstdio>
#include <system_error>

#include "backend/database/schema.hpp"
#include "backend/repositories/kiosk_settings.hpp"
#include "backend/repositories/picture_links.hpp"
#include "backend/repositories/pictures.hpp"
#include "backend/repositories/receipt_settings.hpp"
#include "backend/lan/lan_routes.hpp"
#include "platform/folder_lock.hpp"
#include "platform/paths.hpp"

namespace korvane {

std::filesystem::path resolve_data_dir() {
  try {
    return platform::app_data_dir();
  } catch (const std::exception& e) {
    throw FatalError(std::string("Failed to get app dir: ") + e.what());
  }
}

void claim_data_folder(const std::filesystem::path& data_dir) {
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  if (ec) throw FatalError("Failed to create app dir: " + ec.message());
  bool claimed = false;
  try {
    claimed = platform::lock_data_folder(data_dir);
  } catch (const std::system_error& e) {
    throw FatalError(std::string("Failed to lock app dir: ") + e.what());
  }
  if (!claimed) throw AlreadyRunning("Korvane POS is already running on the data folder " + data_dir.string() + ".");
}

namespace {

// Start-up housekeeping that can wait for the next start: when it cannot run now (a file another program
// holds busy), the failure is written to standard error and the program starts all the same.
template <typename F>
void housekeeping(const char* what, F&& f) {
  try {
    f();
  } catch (const db::DbError& e) {
    std::fprintf(stderr, "%s was left for the next start: %s\n", what, e.what());
    std::fflush(stderr);
  }
}

}  // namespace

std::shared_ptr<AppState> open_database(const std::filesystem::path& data_dir) {
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  if (ec) throw FatalError("Failed to create app dir: " + ec.message());
  const std::string path = (data_dir / db::kDatabaseFileName).string();
  db::Connection conn = db::open_database_file(path);
  // A plain kiosk PIN still matches while it waits.
  housekeeping("Storing the kiosk PIN in hashed form", [&] { hash_plain_kiosk_pin(conn); });
  // A shop registered before its receipt design learnt the store's name gets it now.
  fill_receipt_store_name(conn);
  // Pictures still held as data URLs in stored rows (an older file) move to the picture table.
  move_stored_pictures(conn);
  // Addresses an older file holds with uppercase digits take their one spelling, so their pictures are served.
  respell_stored_picture_addresses(conn);
  // Pictures that nothing names any more go (no screen is open yet that could still show one).
  housekeeping("Removing unused pictures", [&] { remove_unused_pictures(conn); });
  // Whatever those wrote (all the pictures of an older file) leaves the log now, not at some later time.
  db::truncate_wal(conn);
  return std::make_shared<AppState>(std::move(conn), db::open_reading_connection(path));
}

void setup_application(CommandContext& ctx, asio::thread_pool& pool, const LanOptions& lan) {
  try {
    command_table();
  } catch (const std::logic_error& e) {
    throw FatalError(e.what());  // a name that two command rows share
  }
  ctx.data_dir = resolve_data_dir();
  claim_data_folder(ctx.data_dir);
  try {
    ctx.state = open_database(ctx.data_dir);
  } catch (const db::DbError& e) {
    throw FatalError(std::string("DB failed: ") + e.what());
  }
  start_lan_services(ctx, pool, lan);
}

void finish_database(CommandContext& ctx) {
  if (!ctx.state) return;
  ctx.state->with_db([](db::Connection& c) { db::truncate_wal(c); });
}

void start_lan_services(CommandContext& ctx, asio::thread_pool& /*pool*/, const LanOptions& lan) {
  if (lan.api_port) lan::supervise_lan_api(ctx.state, *lan.api_port);
  if (lan.kiosk_page_port) {
    std::shared_ptr<lan::SharedState> state = ctx.state;
    lan::start_kiosk_page_server(*lan.kiosk_page_port,
                                 lan.page_assets ? lan.page_assets : lan::page_asset_lookup(embedded_ui_assets()),
                                 [state](const std::string& path) { return lan::read_picture(*state, path); });
  }
}

}  // namespace korvane
