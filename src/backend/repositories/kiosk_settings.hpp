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
#include "lib/records.hpp"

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
// The kiosk settings of the store row, or the default record when there is no row or its flags cannot
// be read. A failed statement throws db::DbError.
KioskSettings load_kiosk_settings(db::Connection& conn);
// Whether kiosk mode is on (kiosk_enabled holds 1); throws db::DbError when there is no row or the
// value is not an integer. The LAN gate treats a failure as on.
bool read_kiosk_enabled(db::Connection& conn);
// Sets the two switches, and the PIN when `pin_hash` is given (already in its stored form).
// Throws db::DbError with the database's message, or "Query returned no rows" without a store row.
void update_kiosk_switches(db::Connection& conn, bool enabled, bool show_on_login,
                           const std::optional<std::string>& pin_hash);

// ---- kiosk PIN ----
// Who asks for a PIN check: each caller logs its own detail texts, and only the command reports a
// failed log insert.
enum class KioskPinCaller { command, lan };
inline constexpr const char* kKioskVerifySourceCommand = "kiosk";
inline constexpr const char* kKioskVerifySourceLan = "kiosk-browser";
inline constexpr const char* kKioskChangeSource = "owner-dashboard";

// The stored kiosk PIN of the first store row, or none when there is no row. A failed read throws
// db::DbError: it is no wrong PIN.
std::optional<std::string> read_stored_kiosk_pin(db::Connection& conn);
// The match rule: the entered text trimmed, against a stored kiosk PIN (hashed or plain form); nothing
// matches `none`. Verifying a hashed value is slow by design: call it without holding any lock.
bool kiosk_pin_matches_stored(const std::optional<std::string>& stored, std::string_view entered);
// The match rule against the PIN stored now (reads and verifies under the caller's lock).
bool kiosk_pin_matches(db::Connection& conn, std::string_view entered);
// Writes the "pin_verify" entry of a finished check with `source` (stored unchanged). For a command
// a failed insert throws db::DbError; for the LAN route it is dropped.
void log_kiosk_pin_check(db::Connection& conn, bool matched, const std::string& source, KioskPinCaller caller);
// Checks the PIN and writes one "pin_verify" entry, all under the caller's lock.
bool verify_kiosk_pin(db::Connection& conn, std::string_view entered, const std::string& source, KioskPinCaller caller);
// The new PIN trimmed; throws CommandError "PIN must be 4 to 6 digits." / "PIN must contain digits only.".
std::string validate_new_kiosk_pin(std::string_view new_pin);
// Stores `new_pin_hash` when `verified` is the PIN stored now and logs the outcome as a "pin_change"
// entry; none, or a PIN that changed meanwhile, logs the failure and throws "Current PIN is invalid.".
void store_changed_kiosk_pin(db::Connection& conn, const std::optional<std::string>& verified,
                             const std::string& new_pin_hash, const std::string& source);
// Rewrites a kiosk PIN stored in plain form (the column default of a store registered earlier, or a
// value restored from elsewhere) in the hashed form; the same PIN keeps matching. Throws db::DbError
// when the file cannot be read or written now; the plain PIN then stays, and still matches.
void hash_plain_kiosk_pin(db::Connection& conn);

// ---- security log ----
// Inserts one entry; throws db::DbError when the insert fails.
void log_kiosk_security_event(db::Connection& conn, const std::string& action_type, bool success,
                              const std::optional<std::string>& detail, const std::string& source);
// Rewrites an entry's detail; false when no entry has that id.
bool update_kiosk_security_log_detail(db::Connection& conn, std::int64_t id, const std::string& detail);
KioskSecurityLog read_kiosk_security_log_row(const db::Statement& row);
// Newest first by id; `limit` absent gives 200, otherwise held to 1..1000.
std::vector<KioskSecurityLog> list_kiosk_security_logs(db::Connection& conn, std::optional<std::int64_t> limit);

}  // namespace korvane
