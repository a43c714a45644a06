#pragma once
// The kiosk PIN checks of the commands and the LAN route: the lock is held only to read the stored PIN
// and to write the log entry, never while the slow verification runs.
#include <optional>
#include <string>
#include <string_view>

#include "backend/repositories/kiosk_settings.hpp"

namespace korvane {

// Checks the entered PIN and writes one "pin_verify" entry: `with_db(f)` runs f(connection) under the
// shared state's locks, taken to read the stored PIN and to write the entry; the verification runs
// outside them.
template <typename WithDb>
bool check_kiosk_pin(WithDb&& with_db, std::string_view entered, const std::string& source, KioskPinCaller caller) {
  const std::optional<std::string> stored = with_db([](db::Connection& c) { return read_stored_kiosk_pin(c); });
  const bool matched = kiosk_pin_matches_stored(stored, entered);
  with_db([&](db::Connection& c) { log_kiosk_pin_check(c, matched, source, caller); });
  return matched;
}

// Changes the kiosk PIN, verifying the current one outside the locks: `with_db(f)` runs f(connection) under
// the shared state's locks. The new PIN is stored only if the stored PIN is still the one verified; a
// PIN changed in between counts as a wrong current PIN.
template <typename WithDb>
void change_kiosk_pin(WithDb&& with_db, std::string_view current_pin, const std::string& new_pin_hash,
                      const std::string& source) {
  const std::optional<std::string> stored = with_db([](db::Connection& c) { return read_stored_kiosk_pin(c); });
  const bool matched = kiosk_pin_matches_stored(stored, current_pin);
  with_db(
      [&](db::Connection& c) { store_changed_kiosk_pin(c, matched ? stored : std::nullopt, new_pin_hash, source); });
}

}  // namespace korvane
