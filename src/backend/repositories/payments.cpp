/*
 * Keeps two tables, payment methods and QR payment profiles, each with one row per normalized
 * method code. A save checks an item, writes it and reads the stored row back before it takes the
 * next item, with one transaction around the whole list. Select text, row reader and record fields
 * are separate lists that must agree: the readers take columns by position. The list functions
 * share the select texts and readers with the upserts, so a saved row and a listed row have the
 * same shape.
 */
#include "backend/repositories/payments.hpp"

#include <set>

#include "lib/text.hpp"

namespace korvane {

// Each field name is paired with its member by hand. A new stored member needs an entry here as
// well as a column in the select text and a line in the row reader.
KORVANE_RECORD(PaymentMethod, field("id", &PaymentMethod::id), field("method_code", &PaymentMethod::method_code),
               field("display_name", &PaymentMethod::display_name), field("is_enabled", &PaymentMethod::is_enabled),
               field("requires_reference", &PaymentMethod::requires_reference),
               field("sort_order", &PaymentMethod::sort_order), field("metadata_json", &PaymentMethod::metadata_json),
               field("created_at", &PaymentMethod::created_at), field("updated_at", &PaymentMethod::updated_at))

KORVANE_RECORD(PaymentMethodInput, field("method_code", &PaymentMethodInput::method_code),
               field("display_name", &PaymentMethodInput::display_name),
               field("is_enabled", &PaymentMethodInput::is_enabled),
               field("requires_reference", &PaymentMethodInput::requires_reference),
               field("sort_order", &PaymentMethodInput::sort_order),
               field("metadata_json", &PaymentMethodInput::metadata_json))

KORVANE_RECORD(PaymentQrSetting, field("id", &PaymentQrSetting::id),
               field("method_code", &PaymentQrSetting::method_code),
               field("display_name", &PaymentQrSetting::display_name),
               field("qr_payload_url", &PaymentQrSetting::qr_payload_url),
               field("is_enabled", &PaymentQrSetting::is_enabled), field("created_at", &PaymentQrSetting::created_at),
               field("updated_at", &PaymentQrSetting::updated_at))

KORVANE_RECORD(PaymentQrSettingInput, field("method_code", &PaymentQrSettingInput::method_code),
               field("display_name", &PaymentQrSettingInput::display_name),
               field("qr_payload_url", &PaymentQrSettingInput::qr_payload_url),
               field("is_enabled", &PaymentQrSettingInput::is_enabled))

namespace {

// A macro rather than a constant, so that the compiler can join it with the WHERE or ORDER BY
// literal written after it. The column order is what read_payment_method_row counts on; add new
// columns at the end.
#define KORVANE_PAYMENT_METHOD_SELECT                                                                     \
  "SELECT id, method_code, display_name, is_enabled, requires_reference, sort_order, metadata_json, " \
  "created_at, updated_at FROM payment_methods"

#define KORVANE_PAYMENT_QR_SELECT \
  "SELECT q.id, q.method_code, q.display_name, q.qr_payload_url, q.is_enabled, q.created_at, q.updated_at " \
  "FROM payment_qr_settings q"

}  // namespace

// " Cash " becomes "cash". A code of blanks becomes empty, which both save functions refuse.
std::string normalize_method_code(std::string_view code) { return text::to_lower(text::trim(code)); }

// Needs a statement that stands on a row of KORVANE_PAYMENT_METHOD_SELECT; indexes 0 to 8 follow
// its column list.
PaymentMethod read_payment_method_row(const db::Statement& s) {
  PaymentMethod m;
  m.id = s.get_int(0);
  m.method_code = s.get_text(1);
  m.display_name = s.get_text(2);
  // Only a stored 1 counts as true; a 0 or a 2 reads as false.
  m.is_enabled = s.get_int(3) == 1;
  m.requires_reference = s.get_int(4) == 1;
  m.sort_order = s.get_int(5);
  m.metadata_json = s.get_opt_text(6);
  m.created_at = s.get_text(7);
  m.updated_at = s.get_text(8);
  return m;
}

// The id breaks ties in sort_order, so the order is the same on each call: ids 7 and 3 that share
// sort_order 1 come out as 3, 7.
std::vector<PaymentMethod> fetch_payment_methods(db::Connection& conn, bool include_disabled) {
  auto stmt = include_disabled
                  ? conn.prepare(KORVANE_PAYMENT_METHOD_SELECT " ORDER BY sort_order ASC, id ASC")
                  : conn.prepare(KORVANE_PAYMENT_METHOD_SELECT " WHERE is_enabled = 1 ORDER BY sort_order ASC, id ASC");
  std::vector<PaymentMethod> out;
  while (stmt.step()) out.push_back(read_payment_method_row(stmt));
  return out;
}

std::vector<PaymentMethod> load_enabled_payment_methods(db::Connection& conn) {
  return fetch_payment_methods(conn, false);
}

// Uses the code exactly as given and opens no transaction. save_payment_method_list normalizes and
// checks the values first; another caller has to do the same, or one method may end up under two
// spellings.
PaymentMethod upsert_payment_method(db::Connection& conn, const std::string& code, const std::string& display_name,
                                    bool is_enabled, bool requires_reference, std::int64_t sort_order,
                                    const std::optional<std::string>& metadata_json) {
  // On a conflict the existing row keeps its id and created_at, while every other column takes the
  // new value, so empty metadata replaces what was there. SQLite accepts this ON CONFLICT target
  // only when method_code has a unique constraint or index.
  conn.prepare(
          "INSERT INTO payment_methods (method_code, display_name, is_enabled, requires_reference, sort_order, "
          "metadata_json, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP) "
          "ON CONFLICT(method_code) DO UPDATE SET display_name = excluded.display_name, "
          "is_enabled = excluded.is_enabled, requires_reference = excluded.requires_reference, "
          "sort_order = excluded.sort_order, metadata_json = excluded.metadata_json, updated_at = CURRENT_TIMESTAMP")
      .bind_all(code, display_name, is_enabled, requires_reference, sort_order, metadata_json)
      .run();
  // The row is read back because the id and both timestamps are set by the database, and an update
  // keeps an older id and created_at.
  auto stmt = conn.prepare(KORVANE_PAYMENT_METHOD_SELECT " WHERE method_code = ?1");
  stmt.bind(1, code);
  if (!stmt.step()) throw db::DbError(db::kNoRows);
  return read_payment_method_row(stmt);
}

// Methods that the list leaves out are not touched or removed; to switch one off, send it with
// is_enabled false. The answer has the order of the items, not the listing order.
std::vector<PaymentMethod> save_payment_method_list(db::Connection& conn,
                                                    const std::vector<PaymentMethodInput>& items) {
  if (items.empty()) throw CommandError("At least one payment method is required.");
  db::Transaction tx(conn);
  // Holds normalized codes, so "Cash" and " cash " count as duplicates. Without this check the
  // second would overwrite the first through the upsert and the answer would hold the same row
  // twice.
  std::set<std::string> seen;
  std::vector<PaymentMethod> out;
  for (const auto& item : items) {
    std::string code = normalize_method_code(item.method_code);
    if (code.empty()) throw CommandError("Payment method code is required.");
    if (!seen.insert(code).second) throw CommandError("Duplicate payment method code '" + code + "'.");
    std::string name = text::trim(item.display_name);
    if (name.empty()) throw CommandError("Payment method display name is required.");
    out.push_back(upsert_payment_method(conn, code, name, item.is_enabled, item.requires_reference, item.sort_order,
                                        item.metadata_json));
  }
  // Checks and writes alternate in the loop, so an error at the third item comes after two rows
  // were written. Leaving by exception skips this commit, which is what undoes them.
  tx.commit();
  return out;
}

// Column indexes 0 to 6 follow KORVANE_PAYMENT_QR_SELECT; the statement must stand on a row.
PaymentQrSetting read_payment_qr_setting_row(const db::Statement& s) {
  PaymentQrSetting q;
  q.id = s.get_int(0);
  q.method_code = s.get_text(1);
  q.display_name = s.get_text(2);
  q.qr_payload_url = s.get_opt_text(3);
  q.is_enabled = s.get_int(4) == 1;
  q.created_at = s.get_text(5);
  q.updated_at = s.get_text(6);
  return q;
}

// Disabled profiles are included. No second sort key is needed, since the upsert's conflict target
// requires method_code to be unique.
std::vector<PaymentQrSetting> fetch_payment_qr_settings(db::Connection& conn) {
  auto stmt = conn.prepare(KORVANE_PAYMENT_QR_SELECT " ORDER BY q.method_code ASC");
  std::vector<PaymentQrSetting> out;
  while (stmt.step()) out.push_back(read_payment_qr_setting_row(stmt));
  return out;
}

// Works like upsert_payment_method: the caller normalizes the code and owns the transaction, and
// the stored row is read back for its id and timestamps.
PaymentQrSetting upsert_payment_qr_setting(db::Connection& conn, const std::string& code,
                                           const std::string& display_name, const std::optional<std::string>& url,
                                           bool is_enabled) {
  conn.prepare(
          "INSERT INTO payment_qr_settings (method_code, display_name, qr_payload_url, is_enabled, created_at, "
          "updated_at) VALUES (?1, ?2, ?3, ?4, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP) "
          "ON CONFLICT(method_code) DO UPDATE SET display_name = excluded.display_name, "
          "qr_payload_url = excluded.qr_payload_url, is_enabled = excluded.is_enabled, updated_at = CURRENT_TIMESTAMP")
      .bind_all(code, display_name, url, is_enabled)
      .run();
  auto stmt = conn.prepare(KORVANE_PAYMENT_QR_SELECT " WHERE q.method_code = ?1");
  stmt.bind(1, code);
  if (!stmt.step()) throw db::DbError(db::kNoRows);
  return read_payment_qr_setting_row(stmt);
}

// The same steps as save_payment_method_list, with duplicates judged within this list only.
// Profiles that are not in the list stay as they are.
std::vector<PaymentQrSetting> save_payment_qr_list(db::Connection& conn,
                                                   const std::vector<PaymentQrSettingInput>& items) {
  if (items.empty()) throw CommandError("At least one QR payment profile is required.");
  db::Transaction tx(conn);
  std::set<std::string> seen;
  std::vector<PaymentQrSetting> out;
  for (const auto& item : items) {
    std::string code = normalize_method_code(item.method_code);
    std::string name = text::trim(item.display_name);
    std::optional<std::string> url = text::trim_to_option(item.qr_payload_url);
    if (code.empty()) throw CommandError("QR payment method code is required.");
    if (!seen.insert(code).second) throw CommandError("Duplicate QR payment method code '" + code + "'.");
    if (name.empty()) throw CommandError("QR payment display name is required.");
    out.push_back(upsert_payment_qr_setting(conn, code, name, url, item.is_enabled));
  }
  tx.commit();
  return out;
}

}  // namespace korvane
