#pragma once
// Kiosk sessions: their ids and the receipts that a checkout leaves for them.
// Every function takes the connection; the caller holds the shared state's lock and its mutex.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "backend/database/sqlite.hpp"
#include "lib/records.hpp"

namespace korvane {

struct KioskSessionReceipt {
  std::int64_t id = 0;
  std::string session_id;
  std::int64_t transaction_id = 0;
  std::string reference;
  std::string receipt_json;
  std::optional<std::string> delivered_at;
  std::string created_at;
};

template <>
const RecordSpec<KioskSessionReceipt>& record_spec<KioskSessionReceipt>();

// ---- session ids ----
// A new kiosk session id: the day's next queue number (YYYYMMDD-NNNN) followed by a hyphen and 16
// hexadecimal digits (64 bits) from the cryptographic random source, so that no two calls answer the
// same id and an id cannot be guessed from another. Throws db::DbError when the date or the day's
// numbers cannot be read.
std::string new_kiosk_session_id(db::Connection& conn);

// ---- session receipts ----
// Reads the columns id, session_id, transaction_id, reference, receipt_json, delivered_at,
// created_at of the current row.
KioskSessionReceipt read_kiosk_session_receipt_row(const db::Statement& row);
// The newest undelivered receipt of the session (trimmed); none for a blank id or when there is none.
// Throws db::DbError when the query fails.
std::optional<KioskSessionReceipt> current_kiosk_session_receipt(db::Connection& conn, std::string_view session_id);
// Marks the session's undelivered receipts delivered: only the one with `reference` when a reference
// is given (trimmed, blank counts as none), else all of them. A blank session id does nothing.
// Throws db::DbError when the update fails.
void acknowledge_kiosk_session_receipt(db::Connection& conn, std::string_view session_id,
                                       const std::optional<std::string>& reference);
// Files the receipt of a sale for a kiosk session (the checkout calls it inside its transaction when
// the sale names a session): `session_id` is trimmed, a blank one files nothing. Throws db::DbError.
void insert_kiosk_session_receipt(db::Connection& conn, std::string_view session_id, std::int64_t transaction_id,
                                  const std::string& reference, const std::string& receipt_json);

}  // namespace korvane
