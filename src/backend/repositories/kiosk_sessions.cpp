/*
 * Makes kiosk session ids and keeps the receipts waiting for a session in kiosk_session_receipts.
 * A receipt is inserted with a null delivered_at, is answered by the lookup as long as that stays
 * null, and drops out once it is acknowledged. Session ids are trimmed on every one of these
 * paths, so the same id matches whether or not it came with blanks around it.
 */
#include "backend/repositories/kiosk_sessions.hpp"

#include "backend/repositories/kiosk_orders.hpp"
#include "lib/secrets.hpp"
#include "lib/text.hpp"

namespace korvane {

KORVANE_RECORD(KioskSessionReceipt, field("id", &KioskSessionReceipt::id),
               field("session_id", &KioskSessionReceipt::session_id),
               field("transaction_id", &KioskSessionReceipt::transaction_id),
               field("reference", &KioskSessionReceipt::reference),
               field("receipt_json", &KioskSessionReceipt::receipt_json),
               field("delivered_at", &KioskSessionReceipt::delivered_at),
               field("created_at", &KioskSessionReceipt::created_at))

namespace {
constexpr std::size_t kSessionSuffixBytes = 8;  // 64 bits
}

// The queue number is only a readable prefix: sessions started before the next order is stored
// share it, and the random suffix tells them apart. Eight random bytes give the 16 hexadecimal
// digits.
std::string new_kiosk_session_id(db::Connection& conn) {
  return next_kiosk_queue_number(conn) + "-" + secrets::random_hex(kSessionSuffixBytes);
}

KioskSessionReceipt read_kiosk_session_receipt_row(const db::Statement& row) {
  KioskSessionReceipt r;
  r.id = row.get_int(0);
  r.session_id = row.get_text(1);
  r.transaction_id = row.get_int(2);
  r.reference = row.get_text(3);
  r.receipt_json = row.get_text(4);
  r.delivered_at = row.get_opt_text(5);
  r.created_at = row.get_text(6);
  return r;
}

// Reading does not mark the receipt, so repeated calls answer the same one until it is
// acknowledged. With receipts 5 and 7 open, 7 comes first; acknowledging 7 by its reference brings
// up 5.
std::optional<KioskSessionReceipt> current_kiosk_session_receipt(db::Connection& conn, std::string_view session_id) {
  const std::string id = text::trim(session_id);
  if (id.empty()) return std::nullopt;
  auto stmt = conn.prepare(
      "SELECT id, session_id, transaction_id, reference, receipt_json, delivered_at, created_at "
      "FROM kiosk_session_receipts WHERE session_id = ?1 AND delivered_at IS NULL ORDER BY id DESC LIMIT 1");
  stmt.bind_all(id);
  if (!stmt.step()) return std::nullopt;
  return read_kiosk_session_receipt_row(stmt);
}

void acknowledge_kiosk_session_receipt(db::Connection& conn, std::string_view session_id,
                                       const std::optional<std::string>& reference) {
  const std::string id = text::trim(session_id);
  if (id.empty()) return;
  const auto ref = text::trim_to_option(reference);
  // Both updates skip delivered rows, so a repeated call keeps the first delivery time. A
  // reference that matches nothing changes no row and raises no error.
  if (ref) {
    conn.prepare(
            "UPDATE kiosk_session_receipts SET delivered_at = CURRENT_TIMESTAMP "
            "WHERE session_id = ?1 AND reference = ?2 AND delivered_at IS NULL")
        .bind_all(id, *ref)
        .run();
  } else {
    conn.prepare(
            "UPDATE kiosk_session_receipts SET delivered_at = CURRENT_TIMESTAMP "
            "WHERE session_id = ?1 AND delivered_at IS NULL")
        .bind_all(id)
        .run();
  }
}

// delivered_at starts as null, which is what makes the receipt visible to
// current_kiosk_session_receipt.
void insert_kiosk_session_receipt(db::Connection& conn, std::string_view session_id, std::int64_t transaction_id,
                                  const std::string& reference, const std::string& receipt_json) {
  const std::string id = text::trim(session_id);
  if (id.empty()) return;
  conn.prepare(
          "INSERT INTO kiosk_session_receipts (session_id, transaction_id, reference, receipt_json, "
          "delivered_at, created_at) VALUES (?1, ?2, ?3, ?4, NULL, CURRENT_TIMESTAMP)")
      .bind_all(id, transaction_id, reference, receipt_json)
      .run();
}

}  // namespace korvane
