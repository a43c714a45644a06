/*
 * Keeps kiosk orders in the kiosk_orders table: numbers them per day, inserts them as queued,
 * moves them through their statuses and lists them. Rows are read through one shared SELECT text
 * and read_kiosk_order_row, which must agree on column order. A status change normalizes the word,
 * checks it, reads the stored status, checks the move, runs the stamping UPDATE and reads the row
 * again. The checkout's mark_kiosk_order_served goes around that chain with one conditional
 * UPDATE. No transaction is opened here, so steps that belong together rely on the caller.
 */
#include "backend/repositories/kiosk_orders.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <limits>

#include <sqlite3.h>

#include "lib/list_limit.hpp"
#include "lib/text.hpp"

namespace korvane {

// The keys are the column names in the order of KORVANE_KIOSK_ORDER_SELECT. A new column has to be
// added here, in the struct, in that SELECT and in read_kiosk_order_row.
KORVANE_RECORD(KioskOrder, field("id", &KioskOrder::id), field("queue_number", &KioskOrder::queue_number),
               field("session_id", &KioskOrder::session_id), field("status", &KioskOrder::status),
               field("source", &KioskOrder::source), field("notes", &KioskOrder::notes),
               field("order_json", &KioskOrder::order_json), field("subtotal", &KioskOrder::subtotal),
               field("item_count", &KioskOrder::item_count), field("transaction_id", &KioskOrder::transaction_id),
               field("accepted_at", &KioskOrder::accepted_at), field("preparing_at", &KioskOrder::preparing_at),
               field("ready_at", &KioskOrder::ready_at), field("served_at", &KioskOrder::served_at),
               field("cancelled_at", &KioskOrder::cancelled_at), field("created_at", &KioskOrder::created_at),
               field("updated_at", &KioskOrder::updated_at))

KORVANE_RECORD(KioskOrderLine, field("item_id", &KioskOrderLine::item_id),
               field("item_name", &KioskOrderLine::item_name), field("unit", &KioskOrderLine::unit),
               field("quantity", &KioskOrderLine::quantity), field("unit_price", &KioskOrderLine::unit_price),
               field("line_total", &KioskOrderLine::line_total),
               field("image_urls_json", &KioskOrderLine::image_urls_json),
               field("modifiers_json", &KioskOrderLine::modifiers_json))

KORVANE_RECORD(KioskOrderDocument, field("notes", &KioskOrderDocument::notes),
               field("lines", &KioskOrderDocument::lines))

namespace {

// The six words match the six places ?2..?7 in query_kiosk_orders. A seventh would need another
// place there, a branch in status_update_sql and its moves in kiosk_order_move_allowed.
constexpr std::array<const char*, 6> kStatuses = {"queued", "accepted", "preparing", "ready", "served", "cancelled"};

// The UPDATE of each status: the status, updated_at, and the step stamps that status fills when empty.
const char* status_update_sql(std::string_view status) {
  // COALESCE in the branches below keeps a stamp that is already set, so a repeated status renews
  // updated_at but leaves the first times alone.
  if (status == "queued")
    return "UPDATE kiosk_orders SET status = 'queued', updated_at = CURRENT_TIMESTAMP WHERE id = ?1";
  if (status == "accepted")
    return "UPDATE kiosk_orders SET status = 'accepted', accepted_at = COALESCE(accepted_at, CURRENT_TIMESTAMP), "
           "updated_at = CURRENT_TIMESTAMP WHERE id = ?1";
  if (status == "preparing")
    return "UPDATE kiosk_orders SET status = 'preparing', accepted_at = COALESCE(accepted_at, CURRENT_TIMESTAMP), "
           "preparing_at = COALESCE(preparing_at, CURRENT_TIMESTAMP), updated_at = CURRENT_TIMESTAMP WHERE id = ?1";
  // An order may go from accepted straight to ready. Its empty preparing_at is then filled with
  // the same time as ready_at, so the step has no gap.
  if (status == "ready")
    return "UPDATE kiosk_orders SET status = 'ready', accepted_at = COALESCE(accepted_at, CURRENT_TIMESTAMP), "
           "preparing_at = COALESCE(preparing_at, CURRENT_TIMESTAMP), "
           "ready_at = COALESCE(ready_at, CURRENT_TIMESTAMP), updated_at = CURRENT_TIMESTAMP WHERE id = ?1";
  // Earlier stamps are not filled in here: a move checked by kiosk_order_move_allowed comes from
  // ready, which has filled them already.
  if (status == "served")
    return "UPDATE kiosk_orders SET status = 'served', served_at = COALESCE(served_at, CURRENT_TIMESTAMP), "
           "updated_at = CURRENT_TIMESTAMP WHERE id = ?1";
  // Every other word ends up here as a cancellation, so the caller must check the word with
  // is_kiosk_order_status first.
  return "UPDATE kiosk_orders SET status = 'cancelled', cancelled_at = COALESCE(cancelled_at, CURRENT_TIMESTAMP), "
         "updated_at = CURRENT_TIMESTAMP WHERE id = ?1";
}

// The decimal number after the date's hyphen, or none when it does not read (sign, other characters,
// empty, overflow).
std::optional<std::int64_t> parse_queue_count(std::string_view queue_number) {
  // Searching from the right leaves only the last part: "YYYYMMDD-0041" gives "0041", which reads
  // as 41.
  const auto dash = queue_number.rfind('-');
  if (dash == std::string_view::npos) return std::nullopt;
  std::string_view digits = queue_number.substr(dash + 1);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  // Digits alone can still exceed 64 bits; from_chars then reports an error and the answer is
  // none.
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

// Columns are read by position, so the row must come from KORVANE_KIOSK_ORDER_SELECT. The columns
// that may be null (notes, transaction_id and the five step stamps) go through the optional
// getters.
KioskOrder read_kiosk_order_row(const db::Statement& row) {
  KioskOrder o;
  o.id = row.get_int(0);
  o.queue_number = row.get_text(1);
  o.session_id = row.get_text(2);
  o.status = row.get_text(3);
  o.source = row.get_text(4);
  o.notes = row.get_opt_text(5);
  o.order_json = row.get_text(6);
  o.subtotal = row.get_double(7);
  o.item_count = row.get_int(8);
  o.transaction_id = row.get_opt_int(9);
  o.accepted_at = row.get_opt_text(10);
  o.preparing_at = row.get_opt_text(11);
  o.ready_at = row.get_opt_text(12);
  o.served_at = row.get_opt_text(13);
  o.cancelled_at = row.get_opt_text(14);
  o.created_at = row.get_text(15);
  o.updated_at = row.get_text(16);
  return o;
}

std::optional<KioskOrder> fetch_kiosk_order(db::Connection& conn, std::int64_t id) {
  auto stmt = conn.prepare(KORVANE_KIOSK_ORDER_SELECT " WHERE id = ?1");
  stmt.bind_all(id);
  if (!stmt.step()) return std::nullopt;
  return read_kiosk_order_row(stmt);
}

json kiosk_order_to_value(const KioskOrder& order) { return to_json_value(order); }

// Two calls without an insert between them answer the same number. The caller has to keep this
// call and insert_queued_kiosk_order together under its lock, or the unique index refuses the
// second order.
std::string next_kiosk_queue_number(db::Connection& conn, std::string_view moment) {
  // 'localtime' turns the UTC moment into local time, so numbering restarts at local midnight,
  // although the CURRENT_TIMESTAMP stamps in the table are UTC.
  auto date_stmt = conn.prepare("SELECT strftime('%Y%m%d', ?1, 'localtime')");
  date_stmt.bind_all(moment);
  if (!date_stmt.step()) throw db::DbError(db::kNoRows);
  const std::string date = date_stmt.get_text(0);

  // The day's numbers all lie between "YYYYMMDD-" and "YYYYMMDD." ('.' follows '-'), so the unique
  // index on queue_number finds them; the highest is taken numerically (10000 follows 9999), and
  // numbers that are not plain digits are left out of the count.
  std::int64_t next = 1;
  // substr counts from 1: eight date characters and the hyphen put the first digit at 10, which is
  // date.size() + 2. The strict lower bound also drops a bare "YYYYMMDD-", whose empty suffix
  // would pass the GLOB test.
  auto stmt = conn.prepare(
      "SELECT queue_number FROM kiosk_orders "
      "WHERE queue_number > ?1 AND queue_number < ?2 AND substr(queue_number, ?3) NOT GLOB '*[^0-9]*' "
      "ORDER BY CAST(substr(queue_number, ?3) AS INTEGER) DESC, queue_number DESC LIMIT 1");
  stmt.bind_all(date + "-", date + ".", static_cast<std::int64_t>(date.size() + 2));
  if (stmt.step() && stmt.raw_type(0) == SQLITE_TEXT) {
    // The maximum is excluded because adding one to it would overflow a signed integer.
    if (auto count = parse_queue_count(stmt.get_text(0)); count && *count < std::numeric_limits<std::int64_t>::max()) {
      next = *count + 1;
    }
  }
  char number[32];
  // Pads to four digits without cutting longer numbers: 7 gives 0007 and 10000 stays 10000. The
  // buffer has room for the longest 64-bit value.
  std::snprintf(number, sizeof number, "%04lld", static_cast<long long>(next));
  return date + "-" + number;
}

bool is_kiosk_order_status(std::string_view status) {
  return std::find(kStatuses.begin(), kStatuses.end(), status) != kStatuses.end();
}

// Served and cancelled have no way out. Accepted may skip preparing, but queued must be accepted
// first. Equal statuses answer false here, so set_kiosk_order_status compares them before it asks.
bool kiosk_order_move_allowed(std::string_view from, std::string_view to) {
  if (from == "queued") return to == "accepted" || to == "cancelled";
  if (from == "accepted") return to == "preparing" || to == "ready" || to == "cancelled";
  if (from == "preparing") return to == "ready" || to == "cancelled";
  if (from == "ready") return to == "served" || to == "cancelled";
  return false;
}

KioskOrder set_kiosk_order_status(db::Connection& conn, std::int64_t id, std::string_view status) {
  const std::string wanted = text::to_lower(text::trim(status));
  if (!is_kiosk_order_status(wanted)) throw CommandError("Invalid kiosk order status.");
  auto order = fetch_kiosk_order(conn, id);
  if (!order) throw CommandError("Kiosk order not found.");
  // Asking for the status the order already has passes, even for served or cancelled, so a
  // repeated request succeeds.
  if (order->status != wanted && !kiosk_order_move_allowed(order->status, wanted)) {
    throw CommandError("Cannot move kiosk order from '" + order->status + "' to '" + wanted + "'.");
  }
  // The UPDATE does not test the old status again; the caller's lock keeps the row from changing
  // between the read above and this write.
  conn.prepare(status_update_sql(wanted)).bind_all(id).run();
  if (conn.changes() == 0) throw CommandError("Kiosk order not found.");
  // The stamps are set by the database, so the row is read again instead of patching the copy in
  // memory.
  auto updated = fetch_kiosk_order(conn, id);
  if (!updated) throw CommandError("Kiosk order not found.");
  return *updated;
}

// When no known word is left the result is empty, which query_kiosk_orders takes as no filter, not
// as no orders.
std::vector<std::string> filter_kiosk_statuses(const std::vector<std::string>& statuses) {
  std::vector<std::string> out;
  for (const auto& s : statuses) {
    std::string word = text::to_lower(text::trim(s));
    if (is_kiosk_order_status(word)) out.push_back(std::move(word));
  }
  return out;
}

std::vector<KioskOrder> query_kiosk_orders(db::Connection& conn, const std::optional<std::vector<std::string>>& statuses,
                                           std::int64_t limit) {
  // 1 to 500 orders (the command's default is 120).
  constexpr ListLimit kKioskOrderListLimit{120, 1, 500};
  const std::int64_t bounded = kKioskOrderListLimit(limit);
  // An absent list, an empty one and one of unknown words all end as an empty list here; ?2 then
  // stays null and orders of every status are listed.
  const auto wanted = filter_kiosk_statuses(statuses.value_or(std::vector<std::string>{}));
  // The filter runs in SQL before the limit, so an old order of a wanted status is never crowded out
  // by newer orders of other statuses. Up to six distinct words fill ?2..?7; unused places stay null.
  auto stmt = conn.prepare(KORVANE_KIOSK_ORDER_SELECT
                           " WHERE ?2 IS NULL OR status IN (?2, ?3, ?4, ?5, ?6, ?7)"
                           " ORDER BY created_at DESC, id DESC LIMIT ?1");
  stmt.bind(1, bounded);
  int slot = 2;
  std::vector<std::string> distinct;
  // Repeats are skipped so that the slots cannot run past ?7. For "ready", " Ready " and "served",
  // ?2 becomes ready, ?3 served, and the rest stay null.
  for (const auto& w : wanted) {
    if (std::find(distinct.begin(), distinct.end(), w) != distinct.end()) continue;
    distinct.push_back(w);
    stmt.bind(slot++, w);
  }
  // A null inside the IN list matches no status: the comparison yields null, which WHERE treats as
  // no match.
  for (; slot <= 7; ++slot) stmt.bind(slot, db::Null{});
  std::vector<KioskOrder> out;
  while (stmt.step()) out.push_back(read_kiosk_order_row(stmt));
  return out;
}

// Any active order may be served directly, even a queued one, without the step-by-step rule of
// kiosk_order_move_allowed; skipped step stamps then stay empty. Because the status test sits in
// the UPDATE itself, an order that is already served keeps its first transaction_id.
void mark_kiosk_order_served(db::Connection& conn, std::int64_t order_id, std::int64_t transaction_id) {
  conn.prepare(
          "UPDATE kiosk_orders SET status = 'served', transaction_id = ?2, "
          "served_at = COALESCE(served_at, CURRENT_TIMESTAMP), updated_at = CURRENT_TIMESTAMP "
          "WHERE id = ?1 AND status IN ('queued', 'accepted', 'preparing', 'ready')")
      .bind_all(order_id, transaction_id)
      .run();
  // changes() reports the latest write on the connection, so it must be read before another
  // statement writes.
  if (conn.changes() == 0) throw CommandError("Kiosk order is no longer active.");
}

// The status is fixed to queued, and both times come from one statement and are equal. The queue
// number is expected from next_kiosk_queue_number; a duplicate fails on the unique index.
std::int64_t insert_queued_kiosk_order(db::Connection& conn, const std::string& queue_number,
                                       const std::string& session_id, const std::string& source,
                                       const std::optional<std::string>& notes, const std::string& order_json,
                                       double subtotal, std::int64_t item_count) {
  conn.prepare(
          "INSERT INTO kiosk_orders (queue_number, session_id, status, source, notes, order_json, subtotal, "
          "item_count, created_at, updated_at) "
          "VALUES (?1, ?2, 'queued', ?3, ?4, ?5, ?6, ?7, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)")
      .bind_all(queue_number, session_id, source, notes, order_json, subtotal, item_count)
      .run();
  // The row id belongs to the connection's latest insert, so no other insert may run before this.
  return conn.last_insert_rowid();
}

}  // namespace korvane
