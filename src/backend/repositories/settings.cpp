/*
 * Reads and writes the single row of store_settings and the rows of system_notifications_cache
 * through prepared SQL statements. Row readers turn result columns into structs by position, so
 * each SELECT list and its reader must keep the same order. Replacing the store is a delete and an
 * insert in one transaction, which keeps the table at one row and lets the other functions pick it
 * with a bare LIMIT 1. Notices are inserted or refreshed by id, and their read flag is changed
 * separately. The synced time lives on the store row, so the caller has to stamp it in addition to
 * storing notices.
 */
#include "backend/repositories/settings.hpp"

#include <limits>

namespace korvane {

// Each record pairs a text name with a struct member. The stored password and PIN hashes appear in
// none of them; the one password entry belongs to the update input.
KORVANE_RECORD(StoreSummary, field("store_name", &StoreSummary::store_name),
               field("owner_name", &StoreSummary::owner_name), field("email", &StoreSummary::email),
               field("kiosk_show_on_login", &StoreSummary::kiosk_show_on_login),
               field("system_token", &StoreSummary::system_token),
               field("notifications_last_synced_at", &StoreSummary::notifications_last_synced_at))

KORVANE_RECORD(StoreProfile, field("store_name", &StoreProfile::store_name),
               field("owner_name", &StoreProfile::owner_name), field("address", &StoreProfile::address),
               field("barangay", &StoreProfile::barangay), field("city", &StoreProfile::city),
               field("province", &StoreProfile::province), field("zip_code", &StoreProfile::zip_code),
               field("country", &StoreProfile::country), field("email", &StoreProfile::email),
               field("system_token", &StoreProfile::system_token),
               field("notifications_last_synced_at", &StoreProfile::notifications_last_synced_at))

KORVANE_RECORD(StoreProfileUpdateInput, field("store_name", &StoreProfileUpdateInput::store_name),
               field("owner_name", &StoreProfileUpdateInput::owner_name),
               field("address", &StoreProfileUpdateInput::address),
               field("barangay", &StoreProfileUpdateInput::barangay), field("city", &StoreProfileUpdateInput::city),
               field("province", &StoreProfileUpdateInput::province),
               field("zip_code", &StoreProfileUpdateInput::zip_code),
               field("country", &StoreProfileUpdateInput::country),
               field("password", &StoreProfileUpdateInput::password))

KORVANE_RECORD(CachedNotification, field("id", &CachedNotification::id), field("title", &CachedNotification::title),
               field("message", &CachedNotification::message), field("level", &CachedNotification::level),
               field("audience", &CachedNotification::audience), field("sent_at", &CachedNotification::sent_at),
               field("fetched_at", &CachedNotification::fetched_at), field("is_read", &CachedNotification::is_read),
               field("metadata_json", &CachedNotification::metadata_json),
               field("created_at", &CachedNotification::created_at))

KORVANE_RECORD(CachedNotificationInput, field("id", &CachedNotificationInput::id),
               field("title", &CachedNotificationInput::title), field("message", &CachedNotificationInput::message),
               field("level", &CachedNotificationInput::level), field("audience", &CachedNotificationInput::audience),
               field("sent_at", &CachedNotificationInput::sent_at),
               field("metadata_json", &CachedNotificationInput::metadata_json))

namespace {

// A flag column read as a 32-bit integer: true exactly when it holds 1.
bool read_flag32(const db::Statement& s, int index) {
  const std::int64_t v = s.get_int(index);
  // The range is checked before the comparison, so 3000000000 fails with an error instead of
  // quietly reading as false. Within the range, 0, 2 and -1 all give false.
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
    throw db::DbError("Integer " + std::to_string(v) + " out of range at index: " + std::to_string(index) +
                      ", name: " + s.column_name(index));
  }
  return v == 1;
}

// Expects the column order of the SELECT in read_store_profile: a column added in the middle there
// shifts every index after it here. Only the last column, the synced time, is read as optional.
StoreProfile read_store_profile_row(const db::Statement& s) {
  StoreProfile p;
  p.store_name = s.get_text(0);
  p.owner_name = s.get_text(1);
  p.address = s.get_text(2);
  p.barangay = s.get_text(3);
  p.city = s.get_text(4);
  p.province = s.get_text(5);
  p.zip_code = s.get_text(6);
  p.country = s.get_text(7);
  p.email = s.get_text(8);
  p.system_token = s.get_text(9);
  p.notifications_last_synced_at = s.get_opt_text(10);
  return p;
}

// Tied by position to the SELECT in list_cached_notifications. The read flag at index 7 goes
// through the range check, so one out-of-range value makes the whole listing throw.
CachedNotification read_notification_row(const db::Statement& s) {
  CachedNotification n;
  n.id = s.get_text(0);
  n.title = s.get_text(1);
  n.message = s.get_text(2);
  n.level = s.get_text(3);
  n.audience = s.get_text(4);
  n.sent_at = s.get_text(5);
  n.fetched_at = s.get_text(6);
  n.is_read = read_flag32(s, 7);
  n.metadata_json = s.get_opt_text(8);
  n.created_at = s.get_text(9);
  return n;
}

}  // namespace

// ---- store record ----

std::optional<std::string> read_store_name(db::Connection& conn) {
  auto s = conn.prepare("SELECT store_name FROM store_settings LIMIT 1");
  // The null test comes second because a column can be looked at only after step() has produced a
  // row.
  if (!s.step() || s.is_null(0)) return std::nullopt;
  return s.get_text(0);
}

std::optional<StoreSummary> load_store_account(db::Connection& conn) {
  auto s = conn.prepare(
      "SELECT store_name, owner_name, email, kiosk_show_on_login, system_token, notifications_last_synced_at\n"
      "FROM store_settings\n"
      "LIMIT 1");
  if (!s.step()) return std::nullopt;
  StoreSummary out;
  out.store_name = s.get_text(0);
  out.owner_name = s.get_text(1);
  out.email = s.get_text(2);
  // Index 3 is kiosk_show_on_login in the SELECT above; any stored number other than 1 leaves it
  // false.
  out.kiosk_show_on_login = read_flag32(s, 3);
  out.system_token = s.get_text(4);
  out.notifications_last_synced_at = s.get_opt_text(5);
  return out;
}

void replace_store(db::Connection& conn, const StoreRegistration& r) {
  db::Transaction tx(conn);
  // The delete comes first so that the table never ends up with two rows, which would leave LIMIT
  // 1 without an ORDER BY free to return either one. It takes effect only with the commit below.
  conn.execute("DELETE FROM store_settings");
  // Columns left out of this list, such as kiosk_show_on_login and notifications_last_synced_at,
  // are not carried over from the former store.
  conn.prepare(
          "INSERT INTO store_settings\n"
          "(store_name, owner_name, address, barangay, city, province, zip_code, country, email, password, pin, "
          "system_token, kiosk_pin)\n"
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)")
      .bind_all(r.store_name, r.owner_name, r.address, r.barangay, r.city, r.province, r.zip_code, r.country,
                r.email, r.password_hash, r.pin_hash, r.system_token, r.kiosk_pin_hash)
      .run();
  tx.commit();
}

std::string read_owner_pin_hash(db::Connection& conn) {
  auto s = conn.prepare("SELECT pin FROM store_settings LIMIT 1");
  // The plain string result cannot express a missing store, so absence is thrown here, while the
  // other store readers return none.
  if (!s.step()) throw db::DbError(db::kNoRows);
  return s.get_text(0);
}

std::optional<StoreProfile> read_store_profile(db::Connection& conn) {
  auto s = conn.prepare(
      "SELECT store_name, owner_name, address, COALESCE(barangay, ''), city, province, zip_code, country, email, "
      "system_token, notifications_last_synced_at\n"
      "FROM store_settings\n"
      "LIMIT 1");
  if (!s.step()) return std::nullopt;
  return read_store_profile_row(s);
}

// Takes the new hash as a separate argument and never reads in.password, so hashing is up to the
// caller. Email, PINs and system token stay as they are.
void update_store_profile_row(db::Connection& conn, const StoreProfileUpdateInput& in,
                              const std::optional<std::string>& password_hash) {
  std::string sql =
      "UPDATE store_settings\n"
      "SET store_name = ?1,\n"
      "owner_name = ?2,\n"
      "address = ?3,\n"
      "barangay = ?4,\n"
      "city = ?5,\n"
      "province = ?6,\n"
      "zip_code = ?7,\n"
      "country = ?8";
  // Placeholder ?9 exists only when there is a hash to store; without one the column is not
  // mentioned and the old password stays. The same condition guards the ninth bind below, since
  // SQLite rejects binding an index the statement lacks.
  if (password_hash) sql += ",\npassword = ?9";
  // On an empty table the subquery yields NULL, and id = NULL matches no row.
  sql += "\nWHERE id = (SELECT id FROM store_settings LIMIT 1)";
  auto s = conn.prepare(sql);
  s.bind_all(in.store_name, in.owner_name, in.address, in.barangay, in.city, in.province, in.zip_code, in.country);
  if (password_hash) s.bind(9, *password_hash);
  s.run();
}

// ---- owner notification cache ----

std::vector<CachedNotification> list_cached_notifications(db::Connection& conn) {
  // Both sort keys are compared as stored. sent_at is kept as it was given, so the order follows
  // time only if all notices use one sortable format.
  auto s = conn.prepare(
      "SELECT\n"
      "id,\n"
      "title,\n"
      "message,\n"
      "level,\n"
      "audience,\n"
      "sent_at,\n"
      "fetched_at,\n"
      "is_read,\n"
      "metadata_json,\n"
      "created_at\n"
      "FROM system_notifications_cache\n"
      "ORDER BY sent_at DESC, created_at DESC");
  std::vector<CachedNotification> out;
  while (s.step()) out.push_back(read_notification_row(s));
  return out;
}

void upsert_cached_notification(db::Connection& conn, const CachedNotificationInput& n) {
  // On a conflict, is_read and created_at are missing from the SET list on purpose. For example, a
  // notice already read that arrives again with a new title gets that title and a new fetched_at,
  // but stays read and keeps its first created_at. The literal 0 applies to new ids only.
  conn.prepare(
          "INSERT INTO system_notifications_cache\n"
          "(id, title, message, level, audience, sent_at, fetched_at, is_read, metadata_json, created_at)\n"
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, CURRENT_TIMESTAMP, 0, ?7, CURRENT_TIMESTAMP)\n"
          "ON CONFLICT(id) DO UPDATE SET\n"
          "title = excluded.title,\n"
          "message = excluded.message,\n"
          "level = excluded.level,\n"
          "audience = excluded.audience,\n"
          "sent_at = excluded.sent_at,\n"
          "fetched_at = CURRENT_TIMESTAMP,\n"
          "metadata_json = excluded.metadata_json")
      .bind_all(n.id, n.title, n.message, n.level, n.audience, n.sent_at, n.metadata_json)
      .run();
}

void stamp_notifications_synced(db::Connection& conn) {
  // CURRENT_TIMESTAMP is UTC text in whole seconds.
  conn.execute(
      "UPDATE store_settings\n"
      "SET notifications_last_synced_at = CURRENT_TIMESTAMP\n"
      "WHERE id = (SELECT id FROM store_settings LIMIT 1)");
}

void set_notification_read(db::Connection& conn, const std::string& id, bool is_read) {
  // Writes exactly 1 or 0, the form read_flag32 expects when the notice is listed again.
  conn.prepare(
          "UPDATE system_notifications_cache\n"
          "SET is_read = ?1\n"
          "WHERE id = ?2")
      .bind_all(static_cast<std::int64_t>(is_read ? 1 : 0), id)
      .run();
}

}  // namespace korvane
