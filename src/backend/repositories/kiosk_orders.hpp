#pragma once
// Kiosk orders: the stored record and its priced lines, the day's queue numbers, the status machine,
// the queue listing, and the checkout's hand-off of an order.
// Every function takes the connection; the caller holds the shared state's lock and its mutex.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/database/sqlite.hpp"
#include "lib/records.hpp"

namespace korvane {

struct KioskOrder {
  std::int64_t id = 0;
  std::string queue_number;
  std::string session_id;
  std::string status;
  std::string source;
  std::optional<std::string> notes;
  std::string order_json;
  double subtotal = 0;
  std::int64_t item_count = 0;
  std::optional<std::int64_t> transaction_id;
  std::optional<std::string> accepted_at;
  std::optional<std::string> preparing_at;
  std::optional<std::string> ready_at;
  std::optional<std::string> served_at;
  std::optional<std::string> cancelled_at;
  std::string created_at;
  std::string updated_at;
};

// One priced line of an order, as kept in its `order_json` document.
struct KioskOrderLine {
  std::int64_t item_id = 0;
  std::string item_name;
  std::string unit;
  double quantity = 0;
  double unit_price = 0;
  double line_total = 0;
  std::optional<std::string> image_urls_json;
  std::optional<std::string> modifiers_json;
};

// The `order_json` document: {"notes": ..., "lines": [...]}.
struct KioskOrderDocument {
  std::optional<std::string> notes;
  std::vector<KioskOrderLine> lines;
};

template <>
const RecordSpec<KioskOrder>& record_spec<KioskOrder>();
template <>
const RecordSpec<KioskOrderLine>& record_spec<KioskOrderLine>();
template <>
const RecordSpec<KioskOrderDocument>& record_spec<KioskOrderDocument>();

// The seventeen columns of a kiosk order in record order, followed by " FROM kiosk_orders".
#define KORVANE_KIOSK_ORDER_SELECT                                                                         \
  "SELECT id, queue_number, session_id, status, source, notes, order_json, subtotal, item_count, "        \
  "transaction_id, accepted_at, preparing_at, ready_at, served_at, cancelled_at, created_at, updated_at " \
  "FROM kiosk_orders"

KioskOrder read_kiosk_order_row(const db::Statement& row);
// The order with that id, or none. Throws db::DbError on any other failure.
std::optional<KioskOrder> fetch_kiosk_order(db::Connection& conn, std::int64_t id);
// Stores a new order, queued, with its document as JSON text; answers its id.
std::int64_t insert_queued_kiosk_order(db::Connection& conn, const std::string& queue_number,
                                       const std::string& session_id, const std::string& source,
                                       const std::optional<std::string>& notes, const std::string& order_json,
                                       double subtotal, std::int64_t item_count);
// The LAN value form: the same keys, sorted.
json kiosk_order_to_value(const KioskOrder& order);

// The next queue number of the local day, YYYYMMDD-NNNN (at least four digits): one more than the
// day's highest stored number, compared as numbers, or 0001. Reserves nothing. `moment` is the SQLite
// time value whose local date counts ("now" in use). Throws db::DbError when the date or the day's
// numbers cannot be read.
std::string next_kiosk_queue_number(db::Connection& conn, std::string_view moment = "now");

// The six status words; the first four are active.
bool is_kiosk_order_status(std::string_view status);
// Whether the status machine lets an order in `from` move to `to` (a different status).
bool kiosk_order_move_allowed(std::string_view from, std::string_view to);
// Moves the order to `status` (trimmed, lower-cased) and answers it as re-read. Throws CommandError
// "Invalid kiosk order status." / "Kiosk order not found." / "Cannot move kiosk order from '{}' to '{}'.",
// or db::DbError.
KioskOrder set_kiosk_order_status(db::Connection& conn, std::int64_t id, std::string_view status);
// The wanted statuses: each trimmed and lower-cased, unknown words dropped, order and repeats kept.
std::vector<std::string> filter_kiosk_statuses(const std::vector<std::string>& statuses);
// Orders newest first (created_at, then id); only the wanted statuses when any remain after
// filtering; at most `limit` (held to 1..500). Throws db::DbError.
std::vector<KioskOrder> query_kiosk_orders(db::Connection& conn, const std::optional<std::vector<std::string>>& statuses,
                                           std::int64_t limit);
// The checkout's hand-off: an active order becomes served with the sale's id. Throws CommandError
// "Kiosk order is no longer active." when the order is not active (or does not exist), db::DbError.
void mark_kiosk_order_served(db::Connection& conn, std::int64_t order_id, std::int64_t transaction_id);

}  // namespace korvane
