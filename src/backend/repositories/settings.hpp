#pragma once
// The store record (the single row of store_settings) as the store profile and owner access read and
// write it, and the local cache of owner notifications. Every reader takes the first row with LIMIT 1.
// Functions take the open connection and throw db::DbError with the database's text on failure.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/database/sqlite.hpp"
#include "lib/records.hpp"

namespace korvane {

// What the terminal chooser reads: never the password or the PIN.
struct StoreSummary {
  std::string store_name;
  std::string owner_name;
  std::string email;
  bool kiosk_show_on_login = false;
  std::string system_token;
  std::optional<std::string> notifications_last_synced_at;
};

// The owner's store profile screen: never the password, the PIN or a kiosk column.
struct StoreProfile {
  std::string store_name;
  std::string owner_name;
  std::string address;
  std::string barangay;  // empty when the column is NULL
  std::string city;
  std::string province;
  std::string zip_code;
  std::string country;
  std::string email;
  std::string system_token;
  std::optional<std::string> notifications_last_synced_at;
};

struct StoreProfileUpdateInput {
  std::string store_name;
  std::string owner_name;
  std::string address;
  std::string barangay;
  std::string city;
  std::string province;
  std::string zip_code;
  std::string country;
  std::optional<std::string> password;
};

// A new store record; password_hash and pin_hash are already hashed (secrets::hash_secret).
struct StoreRegistration {
  std::string store_name;
  std::string owner_name;
  std::string address;
  std::string barangay;
  std::string city;
  std::string province;
  std::string zip_code;
  std::string country;
  std::string email;
  std::string password_hash;
  std::string pin_hash;
  std::string kiosk_pin_hash;  // the default kiosk PIN, hashed like any other
  std::string system_token;
};

struct CachedNotification {
  std::string id;
  std::string title;
  std::string message;
  std::string level;
  std::string audience;
  std::string sent_at;
  std::string fetched_at;
  bool is_read = false;
  std::optional<std::string> metadata_json;
  std::string created_at;
};

struct CachedNotificationInput {
  std::string id;
  std::string title;
  std::string message;
  std::string level;
  std::string audience;
  std::string sent_at;
  std::optional<std::string> metadata_json;
};

template <> const RecordSpec<StoreSummary>& record_spec<StoreSummary>();
template <> const RecordSpec<StoreProfile>& record_spec<StoreProfile>();
template <> const RecordSpec<StoreProfileUpdateInput>& record_spec<StoreProfileUpdateInput>();
template <> const RecordSpec<CachedNotification>& record_spec<CachedNotification>();
template <> const RecordSpec<CachedNotificationInput>& record_spec<CachedNotificationInput>();

// ---- store record ----

// The summary of the store record, or none when no store is registered.
std::optional<StoreSummary> load_store_account(db::Connection& conn);
// The store's name, or none when no store is registered or its name is null.
std::optional<std::string> read_store_name(db::Connection& conn);
// Replaces whatever store record exists by a new one (id 1, every other column at its default), in one
// transaction: a failed insert keeps the previous record.
void replace_store(db::Connection& conn, const StoreRegistration& store);
// The stored owner PIN hash; no store record fails with "Query returned no rows".
std::string read_owner_pin_hash(db::Connection& conn);
// The profile of the store record, or none when no store is registered.
std::optional<StoreProfile> read_store_profile(db::Connection& conn);
// Writes the eight profile texts as given and, when password_hash is set, the password hash.
// Without a store record nothing changes (no error here).
void update_store_profile_row(db::Connection& conn, const StoreProfileUpdateInput& input,
                              const std::optional<std::string>& password_hash);

// ---- owner notification cache ----

// Every cached notice, newest sent_at first, then newest created_at.
std::vector<CachedNotification> list_cached_notifications(db::Connection& conn);
// Inserts a notice unread, or refreshes its feed fields keeping is_read and created_at.
void upsert_cached_notification(db::Connection& conn, const CachedNotificationInput& n);
// Sets notifications_last_synced_at of the store record to now (nothing without a store record).
void stamp_notifications_synced(db::Connection& conn);
// Sets or clears the read flag; an unknown id changes nothing.
void set_notification_read(db::Connection& conn, const std::string& id, bool is_read);

}  // namespace korvane
