#pragma once
// The kiosk columns of the store row (switches and the kiosk PIN) and the kiosk security log.
// Every function takes the connection; the caller holds the shared state's lock and its mutex.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/database/sqlite.hpp"
#include "backend/repositories/kiosk_config.hpp"
#include "lib/json.hpp"

namespace korvane {

struct KioskSettings {
  bool enabled = false;
  bool show_on_login = false;
  std::string pin;  // always empty: the stored PIN never leaves the database
  KioskDisplayConfig display_config;
  KioskScreensaverConfig screensaver_config;
};

struct KioskSecurityLog {
  std::int64_t id = 0;
  std::string action_type;
  bool success = false;
  std::optional<std::string> detail;
  std::string source;
  std::string created_at;
};

template <>
const RecordSpec<KioskSettings>& record_spec<KioskSettings>();
template <>
const RecordSpec<KioskSecurityLog>& record_spec<KioskSecurityLog>();

// ---- switches ----
// Reads the current row of "SELECT kiosk_enabled, kiosk_show_on_login, kiosk_pin,
// kiosk_display_config_json, kiosk_screensaver_config_json ..."; throws db::DbError when a flag is not
// a 32-bit integer. The PIN column is not read.
KioskSettings read_kiosk_settings_row(const db::Statement& row);
// The kiosk settings of the store row, or the default record when they cannot be read. Never fails.
KioskSettings load_kiosk_settings(db::Connection& conn);
// Whether kiosk mode is on (kiosk_enabled holds 1); throws db::DbError when there is no row or the
// value is not an integer. The LAN gate treats a failure as on.
bool read_kiosk_enabled(db::Connection& conn);
// Sets the two switches, and the PIN when `pin_hash` is given (already in its stored form).
// Throws db::DbError with the database's message, or "Query returned no rows" without a store row.
void update_kiosk_switches(db::Connection& conn, bool enabled, bool show_on_login,
                           const std::optional<std::string>& pin_hash);

// ---- kiosk PIN ----
// Where a PIN check comes from: each road logs its own detail texts, and only the command road
// reports a failed log insert.
enum class KioskPinRoad { command, lan };
inline constexpr const char* kKioskVerifySourceCommand = "kiosk";
inline constexpr const char* kKioskVerifySourceLan = "kiosk-browser";
inline constexpr const char* kKioskChangeSource = "owner-dashboard";

// The match rule: the entered text trimmed, against the stored kiosk PIN (hashed or plain form);
// nothing matches when no stored PIN can be read.
bool kiosk_pin_matches(db::Connection& conn, std::string_view entered);
// Checks the PIN and writes one "pin_verify" entry with `source` (stored unchanged). On the command
// road a failed insert throws db::DbError; on the LAN road it is dropped.
bool verify_kiosk_pin(db::Connection& conn, std::string_view entered, const std::string& source, KioskPinRoad road);
// The new PIN trimmed; throws CommandError "PIN must be 4 to 6 digits." / "PIN must contain digits only.".
std::string validate_new_kiosk_pin(std::string_view new_pin);
// Checks the current PIN and stores `new_pin_hash`, logging "pin_change" entries. Throws CommandError
// "Current PIN is invalid." on a wrong PIN, db::DbError on a database failure.
void change_kiosk_pin(db::Connection& conn, std::string_view current_pin, const std::string& new_pin_hash,
                      const std::string& source);

// ---- security log ----
// Inserts one entry; throws db::DbError when the insert fails.
void log_kiosk_security_event(db::Connection& conn, const std::string& action_type, bool success,
                              const std::optional<std::string>& detail, const std::string& source);
KioskSecurityLog read_kiosk_security_log_row(const db::Statement& row);
// Newest first by id; `limit` absent gives 200, otherwise held to 1..1000.
std::vector<KioskSecurityLog> list_kiosk_security_logs(db::Connection& conn, std::optional<std::int64_t> limit);

}  // namespace korvane
