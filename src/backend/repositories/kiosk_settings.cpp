/*
 * Reads and writes the kiosk switches and PIN in the store_settings row, and keeps the kiosk
 * security log. A PIN check reads the stored value, compares it with the trimmed entry and logs
 * the outcome. A PIN change compares the stored text with the one the caller verified earlier,
 * then writes the new hash and logs it. The store_settings statements name no row id, as they
 * count on a single store row.
 */
#include "backend/repositories/kiosk_settings.hpp"

#include <algorithm>
#include <limits>

#include "lib/list_limit.hpp"
#include "lib/secrets.hpp"
#include "lib/text.hpp"

namespace korvane {

// The pin key is part of the record, but the loaders below never fill it, so it goes out as an
// empty string.
KORVANE_RECORD(KioskSettings, field("enabled", &KioskSettings::enabled),
               field("show_on_login", &KioskSettings::show_on_login), field("pin", &KioskSettings::pin),
               field("display_config", &KioskSettings::display_config),
               field("screensaver_config", &KioskSettings::screensaver_config))

KORVANE_RECORD(KioskSecurityLog, field("id", &KioskSecurityLog::id),
               field("action_type", &KioskSecurityLog::action_type), field("success", &KioskSecurityLog::success),
               field("detail", &KioskSecurityLog::detail), field("source", &KioskSecurityLog::source),
               field("created_at", &KioskSecurityLog::created_at))

namespace {

// The range is checked before narrowing because a plain cast could turn a bad value into a valid
// flag: 4294967297 cut to 32 bits is 1, which would read as on.
std::int32_t get_int32(const db::Statement& row, int index) {
  const std::int64_t v = row.get_int(index);
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
    throw db::DbError("Integral value out of range at index: " + std::to_string(index) +
                      ", value: " + std::to_string(v));
  }
  return static_cast<std::int32_t>(v);
}

}  // namespace

std::optional<std::string> read_stored_kiosk_pin(db::Connection& conn) {
  auto stmt = conn.prepare("SELECT kiosk_pin FROM store_settings LIMIT 1");
  if (!stmt.step()) return std::nullopt;
  return stmt.get_text(0);
}

// ---- switches ----

KioskSettings read_kiosk_settings_row(const db::Statement& row) {
  auto display_text = row.get_opt_text(3);
  auto screensaver_text = row.get_opt_text(4);
  const std::int32_t enabled = get_int32(row, 0);
  const std::int32_t show_on_login = get_int32(row, 1);
  KioskSettings s;
  // Only 1 counts as on; any other value in range, such as 2 or -1, reads as off.
  s.enabled = enabled == 1;
  s.show_on_login = show_on_login == 1;
  s.display_config = parse_kiosk_display_config(display_text);
  s.screensaver_config = parse_kiosk_screensaver_config(screensaver_text);
  return s;
}

KioskSettings load_kiosk_settings(db::Connection& conn) {
  auto stmt = conn.prepare(
      "SELECT kiosk_enabled, kiosk_show_on_login, kiosk_pin, kiosk_display_config_json, "
      "kiosk_screensaver_config_json FROM store_settings LIMIT 1");
  if (stmt.step()) {
    // Only reading the row is covered by the fallback. Errors from prepare and step happen outside
    // the try and reach the caller.
    try {
      return read_kiosk_settings_row(stmt);
    } catch (const db::DbError&) {
      // A flag that is no 32-bit integer: the row counts as absent.
    }
  }
  KioskSettings s;
  s.display_config = default_kiosk_display_config();
  s.screensaver_config = default_kiosk_screensaver_config();
  return s;
}

// Unlike load_kiosk_settings there is no default here: a missing row throws, so the caller can
// tell "off" from "unknown".
bool read_kiosk_enabled(db::Connection& conn) {
  auto stmt = conn.prepare("SELECT kiosk_enabled FROM store_settings LIMIT 1");
  if (!stmt.step()) throw db::DbError(db::kNoRows);
  return stmt.get_int(0) == 1;
}

// Without a pin_hash the PIN column is left out of the UPDATE, so the stored PIN stays. The value
// is written as given and must already be hashed.
void update_kiosk_switches(db::Connection& conn, bool enabled, bool show_on_login,
                           const std::optional<std::string>& pin_hash) {
  if (pin_hash) {
    conn.prepare("UPDATE store_settings SET kiosk_enabled = ?1, kiosk_show_on_login = ?2, kiosk_pin = ?3")
        .bind_all(enabled, show_on_login, *pin_hash)
        .run();
  } else {
    conn.prepare("UPDATE store_settings SET kiosk_enabled = ?1, kiosk_show_on_login = ?2")
        .bind_all(enabled, show_on_login)
        .run();
  }
  // SQLite counts matched rows even when their values stay the same, so zero means that no store
  // row exists, not that nothing was changed.
  if (conn.changes() == 0) throw db::DbError(db::kNoRows);
}

// ---- kiosk PIN ----

bool kiosk_pin_matches_stored(const std::optional<std::string>& stored, std::string_view entered) {
  if (!stored) return false;
  // Only the entered text is trimmed; the stored value is compared as it is.
  return secrets::secret_matches(*stored, text::trim(entered));
}

bool kiosk_pin_matches(db::Connection& conn, std::string_view entered) {
  return kiosk_pin_matches_stored(read_stored_kiosk_pin(conn), entered);
}

void log_kiosk_pin_check(db::Connection& conn, bool matched, const std::string& source, KioskPinCaller caller) {
  const bool lan = caller == KioskPinCaller::lan;
  const char* detail = matched ? (lan ? "PIN verified via LAN" : "PIN verified")
                               : (lan ? "Invalid PIN attempt via LAN" : "Invalid PIN attempt");
  try {
    log_kiosk_security_event(conn, "pin_verify", matched, std::string(detail), source);
  } catch (const db::DbError&) {
    // For a LAN caller the check result counts more than its log entry, so the error ends here.
    // For a command it goes on, and verify_kiosk_pin then returns no result.
    if (!lan) throw;
  }
}

bool verify_kiosk_pin(db::Connection& conn, std::string_view entered, const std::string& source,
                      KioskPinCaller caller) {
  const bool ok = kiosk_pin_matches(conn, entered);
  log_kiosk_pin_check(conn, ok, source, caller);
  return ok;
}

// Length is tested before content: "12a" gets the length message, "12ab" the digits message. The
// result is still the plain PIN, while store_changed_kiosk_pin takes a hash.
std::string validate_new_kiosk_pin(std::string_view new_pin) {
  std::string pin = text::trim(new_pin);
  if (pin.size() < 4 || pin.size() > 6) throw CommandError("PIN must be 4 to 6 digits.");
  if (!std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    throw CommandError("PIN must contain digits only.");
  }
  return pin;
}

void store_changed_kiosk_pin(db::Connection& conn, const std::optional<std::string>& verified,
                             const std::string& new_pin_hash, const std::string& source) {
  // This compares stored texts and verifies no PIN. The slow check can therefore run earlier
  // without the lock, on the text handed in as `verified`; if another change came in between, the
  // texts differ and this one is refused.
  if (!verified || read_stored_kiosk_pin(conn) != verified) {
    // The failure is logged before the throw. A caller that rolls back its transaction on this
    // exception loses the entry too.
    log_kiosk_security_event(conn, "pin_change", false, std::string("Invalid current PIN"), source);
    throw CommandError("Current PIN is invalid.");
  }
  conn.prepare("UPDATE store_settings SET kiosk_pin = ?1").bind_all(new_pin_hash).run();
  // Logged after the update, so a failed update leaves no success entry.
  log_kiosk_security_event(conn, "pin_change", true, std::string("PIN updated"), source);
}

void hash_plain_kiosk_pin(db::Connection& conn) {
  const auto stored = read_stored_kiosk_pin(conn);
  // A value that is already hashed is left alone, so the call can be repeated; hashing it again
  // would make the PIN stop matching.
  if (!stored || secrets::is_hashed_secret(*stored)) return;
  // The WHERE clause replaces only the exact text that was read, so a PIN stored in the meantime
  // is not overwritten.
  conn.prepare("UPDATE store_settings SET kiosk_pin = ?1 WHERE kiosk_pin = ?2")
      .bind_all(secrets::hash_secret(*stored), *stored)
      .run();
}

// ---- security log ----

void log_kiosk_security_event(db::Connection& conn, const std::string& action_type, bool success,
                              const std::optional<std::string>& detail, const std::string& source) {
  conn.prepare(
          "INSERT INTO kiosk_security_logs (action_type, success, detail, source, created_at) "
          "VALUES (?1, ?2, ?3, ?4, CURRENT_TIMESTAMP)")
      .bind_all(action_type, success, detail, source)
      .run();
}

// The id is the only condition, and writing the same detail again still answers true.
bool update_kiosk_security_log_detail(db::Connection& conn, std::int64_t id, const std::string& detail) {
  conn.prepare("UPDATE kiosk_security_logs SET detail = ?1 WHERE id = ?2").bind_all(detail, id).run();
  return conn.changes() > 0;
}

// Columns are read by position and must follow the SELECT in list_kiosk_security_logs; detail may
// be null.
KioskSecurityLog read_kiosk_security_log_row(const db::Statement& row) {
  KioskSecurityLog e;
  e.id = row.get_int(0);
  e.action_type = row.get_text(1);
  e.success = row.get_int(2) == 1;
  e.detail = row.get_opt_text(3);
  e.source = row.get_text(4);
  e.created_at = row.get_text(5);
  return e;
}

std::vector<KioskSecurityLog> list_kiosk_security_logs(db::Connection& conn, std::optional<std::int64_t> limit) {
  // 200 unless asked, 1 to 1000 when asked.
  constexpr ListLimit kSecurityLogListLimit{200, 1, 1000};
  const std::int64_t bounded = kSecurityLogListLimit(limit);
  // Ordering by id follows the order of insertion even for entries that share the same second in
  // created_at.
  auto stmt = conn.prepare(
      "SELECT id, action_type, success, detail, source, created_at FROM kiosk_security_logs "
      "ORDER BY id DESC LIMIT ?1");
  stmt.bind_all(bounded);
  std::vector<KioskSecurityLog> out;
  while (stmt.step()) out.push_back(read_kiosk_security_log_row(stmt));
  return out;
}

}  // namespace korvane
