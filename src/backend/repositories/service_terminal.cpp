/*
 * Stores and reads the service counter's records in SQLite: held carts, pickup orders, refund and
 * exchange requests, cash movements and cash counts, and works out from them and the sales the
 * cash a range of days should have left. The record tables at the top tie struct members to JSON
 * names, and the held lines and count breakdowns are also kept as JSON text in one column. Each
 * table has one SELECT column list and one row reader that takes the columns by position, so the
 * two must change together. A newly inserted row is read back on the same connection, so the
 * answer carries the id and time stamps the database gave it. Holding a draft opens a transaction
 * when none is running; the other writers open none of their own.
 */
#include "backend/repositories/service_terminal.hpp"

#include <cmath>

#include "backend/repositories/pictures.hpp"
#include "lib/numbers.hpp"
#include "lib/records.hpp"
#include "lib/text.hpp"

namespace korvane {

// The quoted names are the JSON keys. Those of the selected options, the held lines and the
// breakdown entries are also inside text already stored in lines_json and breakdown_json, so
// renaming one changes how older rows decode.
KORVANE_RECORD(ServiceSelectedOption, field("id", &ServiceSelectedOption::id),
               field("modifier_id", &ServiceSelectedOption::modifier_id),
               field("modifier_name", &ServiceSelectedOption::modifier_name),
               field("modifier_kind", &ServiceSelectedOption::modifier_kind),
               field("name", &ServiceSelectedOption::name), field("quantity", &ServiceSelectedOption::quantity),
               field("price_delta", &ServiceSelectedOption::price_delta),
               field("image_urls_json", &ServiceSelectedOption::image_urls_json),
               field("inventory_item_id", &ServiceSelectedOption::inventory_item_id),
               field("inventory_item_name", &ServiceSelectedOption::inventory_item_name))
KORVANE_RECORD(HeldOrderDraftLineSnapshot, field("item", &HeldOrderDraftLineSnapshot::item),
               field("quantity", &HeldOrderDraftLineSnapshot::quantity),
               field("unit_price", &HeldOrderDraftLineSnapshot::unit_price),
               field("modifiers_json", &HeldOrderDraftLineSnapshot::modifiers_json),
               field("selected_options", &HeldOrderDraftLineSnapshot::selected_options),
               field("notes", &HeldOrderDraftLineSnapshot::notes))
KORVANE_RECORD(HeldOrderDraftInput, field("name", &HeldOrderDraftInput::name),
               field("total", &HeldOrderDraftInput::total), field("amount_paid", &HeldOrderDraftInput::amount_paid),
               field("payment_method_code", &HeldOrderDraftInput::payment_method_code),
               field("payment_reference", &HeldOrderDraftInput::payment_reference),
               field("kiosk_session_id", &HeldOrderDraftInput::kiosk_session_id),
               field("lines", &HeldOrderDraftInput::lines))
KORVANE_RECORD(HeldOrderDraft, field("id", &HeldOrderDraft::id), field("name", &HeldOrderDraft::name),
               field("total", &HeldOrderDraft::total), field("amount_paid", &HeldOrderDraft::amount_paid),
               field("payment_method_code", &HeldOrderDraft::payment_method_code),
               field("payment_reference", &HeldOrderDraft::payment_reference),
               field("kiosk_session_id", &HeldOrderDraft::kiosk_session_id), field("lines", &HeldOrderDraft::lines),
               field("created_at", &HeldOrderDraft::created_at), field("updated_at", &HeldOrderDraft::updated_at))
KORVANE_RECORD(PickupOrderInput, field("customer_name", &PickupOrderInput::customer_name),
               field("reference_no", &PickupOrderInput::reference_no),
               field("contact_number", &PickupOrderInput::contact_number),
               field("pickup_time", &PickupOrderInput::pickup_time), field("notes", &PickupOrderInput::notes),
               field("items_summary", &PickupOrderInput::items_summary))
KORVANE_RECORD(PickupOrder, field("id", &PickupOrder::id), field("customer_name", &PickupOrder::customer_name),
               field("reference_no", &PickupOrder::reference_no),
               field("contact_number", &PickupOrder::contact_number), field("pickup_time", &PickupOrder::pickup_time),
               field("status", &PickupOrder::status), field("notes", &PickupOrder::notes),
               field("items_summary", &PickupOrder::items_summary), field("created_at", &PickupOrder::created_at),
               field("updated_at", &PickupOrder::updated_at))
KORVANE_RECORD(RefundRequestInput, field("transaction_id", &RefundRequestInput::transaction_id),
               field("reference", &RefundRequestInput::reference),
               field("refund_amount", &RefundRequestInput::refund_amount),
               field("reason", &RefundRequestInput::reason), field("notes", &RefundRequestInput::notes))
KORVANE_RECORD(RefundRequest, field("id", &RefundRequest::id), field("transaction_id", &RefundRequest::transaction_id),
               field("reference", &RefundRequest::reference), field("refund_amount", &RefundRequest::refund_amount),
               field("reason", &RefundRequest::reason), field("notes", &RefundRequest::notes),
               field("status", &RefundRequest::status), field("created_at", &RefundRequest::created_at))
KORVANE_RECORD(ExchangeRequestInput, field("transaction_id", &ExchangeRequestInput::transaction_id),
               field("reference", &ExchangeRequestInput::reference),
               field("exchange_value", &ExchangeRequestInput::exchange_value),
               field("reason", &ExchangeRequestInput::reason), field("notes", &ExchangeRequestInput::notes))
KORVANE_RECORD(ExchangeRequest, field("id", &ExchangeRequest::id),
               field("transaction_id", &ExchangeRequest::transaction_id),
               field("reference", &ExchangeRequest::reference),
               field("exchange_value", &ExchangeRequest::exchange_value), field("reason", &ExchangeRequest::reason),
               field("notes", &ExchangeRequest::notes), field("status", &ExchangeRequest::status),
               field("created_at", &ExchangeRequest::created_at))
KORVANE_RECORD(CashMovementInput, field("movement_type", &CashMovementInput::movement_type),
               field("amount", &CashMovementInput::amount), field("reason", &CashMovementInput::reason),
               field("notes", &CashMovementInput::notes))
KORVANE_RECORD(CashMovement, field("id", &CashMovement::id), field("movement_type", &CashMovement::movement_type),
               field("amount", &CashMovement::amount), field("reason", &CashMovement::reason),
               field("notes", &CashMovement::notes), field("created_at", &CashMovement::created_at))
KORVANE_RECORD(CashCountBreakdownEntry, field("value", &CashCountBreakdownEntry::value),
               field("count", &CashCountBreakdownEntry::count))
KORVANE_RECORD(CashCountInput, field("expected_amount", &CashCountInput::expected_amount),
               field("actual_amount", &CashCountInput::actual_amount),
               field("variance_amount", &CashCountInput::variance_amount), field("notes", &CashCountInput::notes),
               field("date_range_start", &CashCountInput::date_range_start),
               field("date_range_end", &CashCountInput::date_range_end),
               field("breakdown", &CashCountInput::breakdown))
KORVANE_RECORD(CashCount, field("id", &CashCount::id), field("expected_amount", &CashCount::expected_amount),
               field("actual_amount", &CashCount::actual_amount),
               field("variance_amount", &CashCount::variance_amount), field("notes", &CashCount::notes),
               field("date_range_start", &CashCount::date_range_start),
               field("date_range_end", &CashCount::date_range_end), field("breakdown", &CashCount::breakdown),
               field("created_at", &CashCount::created_at))
KORVANE_RECORD(CashPeriodTotals, field("cash_sales_total", &CashPeriodTotals::cash_sales_total),
               field("cash_sales_count", &CashPeriodTotals::cash_sales_count),
               field("pay_in_total", &CashPeriodTotals::pay_in_total),
               field("pay_out_total", &CashPeriodTotals::pay_out_total),
               field("cash_refunds_total", &CashPeriodTotals::cash_refunds_total),
               field("exchange_cash_total", &CashPeriodTotals::exchange_cash_total),
               field("expected_cash", &CashPeriodTotals::expected_cash))

namespace {

// Where a text stops being well-formed UTF-8: "invalid utf-8 sequence of N bytes from index I",
// "incomplete utf-8 byte sequence from index I", or none when it is well-formed.
std::optional<std::string> utf8_fault(std::string_view s) {
  // True for a continuation byte (binary 10xxxxxx). It does not check k against the length, so the
  // caller must do that first.
  auto cont = [&](std::size_t k) { return (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80; };
  // Index of the lead byte of the sequence being checked; it moves only once the whole sequence
  // has passed.
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    // The lead byte fixes the sequence length. Width 0 marks bytes that can start nothing:
    // continuation bytes 0x80 to 0xBF, 0xC0 and 0xC1 (which could only begin overlong forms), and
    // 0xF5 upwards, which would lie beyond U+10FFFF.
    const std::size_t width = b < 0x80 ? 1 : (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3
                                                                       : (b >= 0xF0 && b <= 0xF4) ? 4 : 0;
    // Takes i by reference, so the message names where the sequence starts, not the byte that
    // broke it.
    const auto invalid = [&](std::size_t n) {
      return "invalid utf-8 sequence of " + std::to_string(n) + " bytes from index " + std::to_string(i);
    };
    if (width == 0) return invalid(1);
    for (std::size_t k = 1; k < width; ++k) {
      // The text ends inside a sequence whose bytes so far were good. This has to come before s[i
      // + k] is read. For the bytes 61 E2 82, i is 1 and the width 3, so k = 2 reaches index 3,
      // the end, and the fault is "incomplete" from index 1.
      if (i + k >= s.size()) return "incomplete utf-8 byte sequence from index " + std::to_string(i);
      const unsigned char c = static_cast<unsigned char>(s[i + k]);
      bool ok = cont(i + k);
      if (k == 1) {
        // Four lead bytes narrow the range of the second byte: after E0 and F0 a lower value would
        // be an overlong form, after ED a higher one would be a surrogate (U+D800 to U+DFFF), and
        // after F4 a higher one would pass U+10FFFF.
        if (b == 0xE0) ok = c >= 0xA0 && c <= 0xBF;
        else if (b == 0xED) ok = c >= 0x80 && c <= 0x9F;
        else if (b == 0xF0) ok = c >= 0x90 && c <= 0xBF;
        else if (b == 0xF4) ok = c >= 0x80 && c <= 0x8F;
      }
      // k is also the number of bytes that were still acceptable. For E2 28 A1 the second byte
      // fails at k = 1, giving a sequence of 1 bytes from index 0.
      if (!ok) return invalid(k);
    }
    i += width;
  }
  return std::nullopt;
}

// A stored JSON text that does not decode fails the row read like a column of the wrong kind.
template <typename T>
T decode_json_column(std::string_view text, int index) {
  // The index is the zero-based position of the column in the SELECT list and serves only the
  // message; it does not choose what is read.
  const std::string prefix = "Conversion error from type Text at index: " + std::to_string(index) + ", ";
  // Checked ahead of the JSON decoding, so badly encoded text is reported with the position of the
  // bad bytes.
  if (auto fault = utf8_fault(text)) throw db::DbError(prefix + *fault);
  try {
    return read_json_text<T>(text);
  } catch (const DecodeError& e) {
    // Only DecodeError is turned into a database error; any other exception passes through as it
    // is.
    throw db::DbError(prefix + e.what());
  }
}

// Lower-cases A-Z of the trimmed text.
std::string folded(std::string_view s) { return text::to_lower_ascii(text::trim(s)); }

// Every row of a statement, each through `read`; the first row that fails to read fails them all.
template <typename Read>
auto collect_rows(db::Statement& stmt, Read read) -> std::vector<decltype(read(stmt))> {
  // The element type is whatever `read` returns for a row, so one function serves every table. No
  // rows give an empty vector.
  std::vector<decltype(read(stmt))> out;
  while (stmt.step()) out.push_back(read(stmt));
  return out;
}

// The rows of a statement that takes the list limit as ?1 (unclamped: 0 gives none, below 0 all).
template <typename Read>
auto limited_rows(db::Connection& conn, std::string_view sql, std::int64_t limit, Read read) {
  auto stmt = conn.prepare(sql);
  stmt.bind(1, limit);
  return collect_rows(stmt, read);
}

// The row that the connection's last INSERT wrote, selected by `sql` ("... WHERE id = last_insert_rowid()").
template <typename Read>
auto inserted_row(db::Connection& conn, std::string_view sql, Read read) {
  // SQLite keeps last_insert_rowid() per connection. This must therefore run right after the
  // INSERT it belongs to: another insert on the same connection in between would make it look up
  // that row's id instead.
  auto stmt = conn.prepare(sql);
  if (!stmt.step()) throw db::DbError(db::kNoRows);
  return read(stmt);
}

}  // namespace

// ---- held order drafts ----

std::string serialize_held_lines(const std::vector<HeldOrderDraftLineSnapshot>& lines) {
  return to_ojson(lines).dump();
}

// Lets a DecodeError reach the caller unchanged. The draft row reader uses decode_json_column
// instead, so that bad stored text surfaces there as a DbError naming the column.
std::vector<HeldOrderDraftLineSnapshot> parse_lines_json(std::string_view text) {
  return read_json_text<std::vector<HeldOrderDraftLineSnapshot>>(text);
}

namespace {

// A macro rather than a constant, so that the compiler can join it with the WHERE or ORDER BY
// literal that follows it. The row reader below counts its columns from 0 in this order, which
// puts lines_json at 7.
#define KORVANE_DRAFT_SELECT                                                                                     \
  "SELECT id, name, total, amount_paid, payment_method_code, payment_reference, kiosk_session_id, lines_json, " \
  "created_at, updated_at\n"                                                                                     \
  "        FROM held_order_drafts"

HeldOrderDraft read_held_order_draft_row(const db::Statement& s) {
  HeldOrderDraft d;
  // Fetched before the other columns but decoded after columns 0 to 6 have been read, so a failure
  // in one of those is reported ahead of a JSON fault.
  const std::string lines_json = s.get_text(7);
  d.id = s.get_int(0);
  d.name = s.get_text(1);
  d.total = s.get_double(2);
  d.amount_paid = s.get_double(3);
  d.payment_method_code = s.get_text(4);
  d.payment_reference = s.get_opt_text(5);
  d.kiosk_session_id = s.get_opt_text(6);
  d.lines = decode_json_column<std::vector<HeldOrderDraftLineSnapshot>>(lines_json, 7);
  d.created_at = s.get_text(8);
  d.updated_at = s.get_text(9);
  return d;
}

}  // namespace

// Answers the draft as read back from the table, so its lines are decoded from the stored JSON and
// carry the picture lists that store_picture_list returned, not those of the input. The total and
// the amount paid are stored as given, without being checked against the lines.
HeldOrderDraft insert_held_order_draft(db::Connection& conn, const HeldOrderDraftInput& input) {
  // A held cart keeps its pictures' addresses, never their bytes: a data URL that comes with a line is
  // kept in the picture table and named by its address.
  std::optional<db::Transaction> tx;
  // SQLite does not nest BEGIN, so a transaction is opened only when the caller has none. Either
  // way the picture writes and the draft row belong to one transaction.
  if (!conn.in_transaction()) tx.emplace(conn);
  // A copy, because the picture lists are replaced below while the input is const.
  std::vector<HeldOrderDraftLineSnapshot> lines = input.lines;
  for (auto& line : lines) {
    // Pictures sit at two levels, on the line's item and on each selected option; both have to be
    // replaced before the lines are serialized, or the JSON would keep the original lists.
    line.item.image_urls_json = store_picture_list(conn, line.item.image_urls_json);
    for (auto& option : line.selected_options) option.image_urls_json = store_picture_list(conn, option.image_urls_json);
  }
  const std::string lines_json = serialize_held_lines(lines);
  conn.prepare(
          "INSERT INTO held_order_drafts\n"
          "        (name, total, amount_paid, payment_method_code, payment_reference, kiosk_session_id, lines_json, "
          "created_at, updated_at)\n"
          "        VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)")
      .bind_all(input.name, input.total, input.amount_paid, input.payment_method_code, input.payment_reference,
                input.kiosk_session_id, lines_json)
      .run();
  // The pictures are stored before the draft's INSERT, so the connection's last rowid is the
  // draft's. Storing pictures after it could make this look up the wrong id.
  auto draft = find_held_order_draft(conn, conn.last_insert_rowid());
  if (!draft) throw db::DbError(db::kNoRows);
  // Commits only the transaction opened here, and only after the read-back has succeeded. In a
  // caller's transaction the commit stays with the caller.
  if (tx) tx->commit();
  return *draft;
}

// CURRENT_TIMESTAMP counts whole seconds, so drafts written within the same second tie on
// updated_at and the higher id goes first. A single draft whose lines do not decode makes the
// whole list throw.
std::vector<HeldOrderDraft> list_held_order_draft_rows(db::Connection& conn) {
  auto stmt = conn.prepare(KORVANE_DRAFT_SELECT "\n        ORDER BY updated_at DESC, id DESC");
  return collect_rows(stmt, read_held_order_draft_row);
}

// None means that no row has the id; a row that exists but whose lines do not decode throws
// instead.
std::optional<HeldOrderDraft> find_held_order_draft(db::Connection& conn, std::int64_t id) {
  auto stmt = conn.prepare(KORVANE_DRAFT_SELECT "\n        WHERE id = ?1");
  stmt.bind(1, id);
  if (!stmt.step()) return std::nullopt;
  return read_held_order_draft_row(stmt);
}

// An id without a row deletes nothing and raises no error. The statement names only the draft
// table, not the pictures stored for its lines.
void delete_held_order_draft(db::Connection& conn, std::int64_t id) {
  conn.prepare("DELETE FROM held_order_drafts WHERE id = ?1").bind(1, id).run();
}

// ---- pickup orders ----

namespace {

// Column order matters to read_pickup_order_row, which reads by position; the callers append their
// own WHERE or ORDER BY text.
#define KORVANE_PICKUP_SELECT                                                                                    \
  "SELECT id, customer_name, reference_no, contact_number, pickup_time, status, notes, items_summary, created_at, " \
  "updated_at FROM pickup_orders"

// Contact number, pickup time, notes and items summary may be NULL and are read as optionals; the
// other columns are read as required values.
PickupOrder read_pickup_order_row(const db::Statement& s) {
  PickupOrder p;
  p.id = s.get_int(0);
  p.customer_name = s.get_text(1);
  p.reference_no = s.get_text(2);
  p.contact_number = s.get_opt_text(3);
  p.pickup_time = s.get_opt_text(4);
  p.status = s.get_text(5);
  p.notes = s.get_opt_text(6);
  p.items_summary = s.get_opt_text(7);
  p.created_at = s.get_text(8);
  p.updated_at = s.get_text(9);
  return p;
}

}  // namespace

// Falls back to "waiting" instead of failing. " READY " becomes "ready", while "picked up", with a
// space in place of the underscore, becomes "waiting".
std::string normalize_pickup_status(std::string_view status) {
  const std::string s = folded(status);
  if (s == "picked_up" || s == "ready") return s;
  return "waiting";
}

// The status is written as 'waiting' by the SQL itself, so a new order starts there whatever the
// input holds.
PickupOrder insert_pickup_order(db::Connection& conn, const PickupOrderInput& input) {
  conn.prepare(
          "INSERT INTO pickup_orders (customer_name, reference_no, contact_number, pickup_time, status, notes, "
          "items_summary, created_at, updated_at) "
          "VALUES (?1, ?2, ?3, ?4, 'waiting', ?5, ?6, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)")
      .bind_all(input.customer_name, input.reference_no, input.contact_number, input.pickup_time, input.notes,
                input.items_summary)
      .run();
  auto order = get_pickup_order(conn, conn.last_insert_rowid());
  if (!order) throw db::DbError(db::kNoRows);
  return *order;
}

std::optional<PickupOrder> get_pickup_order(db::Connection& conn, std::int64_t id) {
  auto stmt = conn.prepare(KORVANE_PICKUP_SELECT " WHERE id = ?1");
  stmt.bind(1, id);
  if (!stmt.step()) return std::nullopt;
  return read_pickup_order_row(stmt);
}

// Sorts by stage before time, and the limit cuts afterwards, so picked-up orders drop out ahead of
// open ones. With 3 waiting and 4 ready orders, a limit of 5 gives the 3 waiting and the 2 ready
// ones updated last.
std::vector<PickupOrder> list_pickup_order_rows(db::Connection& conn, std::int64_t limit) {
  return limited_rows(conn,
                      KORVANE_PICKUP_SELECT
                      " ORDER BY CASE status WHEN 'waiting' THEN 0 WHEN 'ready' THEN 1 "
                      "WHEN 'picked_up' THEN 2 ELSE 3 END, updated_at DESC, id DESC LIMIT ?1",
                      limit, read_pickup_order_row);
}

// An unknown status text sets the order back to "waiting" through normalize_pickup_status.
// updated_at moves even when the status stays the same, which lifts the order within its stage in
// the list.
PickupOrder set_pickup_order_status(db::Connection& conn, std::int64_t id, std::string_view status) {
  conn.prepare("UPDATE pickup_orders SET status = ?2, updated_at = CURRENT_TIMESTAMP WHERE id = ?1")
      .bind_all(id, normalize_pickup_status(status))
      .run();
  auto order = get_pickup_order(conn, id);
  // An UPDATE that matches no row is no error in SQL; the missing id shows only here, when the
  // read-back finds nothing.
  if (!order) throw db::DbError(db::kNoRows);
  return *order;
}

// ---- refund and exchange requests ----

namespace {

// This list and the exchange list below differ only in column 3, the amount, and in the table, but
// each has its own reader because a refund must name its sale and an exchange need not.
#define KORVANE_REFUND_SELECT \
  "SELECT id, transaction_id, reference, refund_amount, reason, notes, status, created_at FROM refund_requests"
#define KORVANE_EXCHANGE_SELECT \
  "SELECT id, transaction_id, reference, exchange_value, reason, notes, status, created_at FROM exchange_requests"

RefundRequest read_refund_request_row(const db::Statement& s) {
  RefundRequest r;
  r.id = s.get_int(0);
  r.transaction_id = s.get_int(1);
  r.reference = s.get_text(2);
  r.refund_amount = s.get_double(3);
  r.reason = s.get_text(4);
  r.notes = s.get_opt_text(5);
  r.status = s.get_text(6);
  r.created_at = s.get_text(7);
  return r;
}

// transaction_id is read as an optional here, since an exchange may be stored without a sale.
ExchangeRequest read_exchange_request_row(const db::Statement& s) {
  ExchangeRequest r;
  r.id = s.get_int(0);
  r.transaction_id = s.get_opt_int(1);
  r.reference = s.get_text(2);
  r.exchange_value = s.get_double(3);
  r.reason = s.get_text(4);
  r.notes = s.get_opt_text(5);
  r.status = s.get_text(6);
  r.created_at = s.get_text(7);
  return r;
}

}  // namespace

// Keeps one refund per sale: when the sale already has one, the newest is answered and the new
// input is dropped. After a refund of 20.00, a second request for 50.00 on that sale returns the
// 20.00 row and writes nothing.
RefundRequest insert_refund_request(db::Connection& conn, const RefundRequestInput& input) {
  {
    // The enclosing braces end this lookup statement before the INSERT is prepared.
    auto existing = conn.prepare(KORVANE_REFUND_SELECT " WHERE transaction_id = ?1 ORDER BY id DESC LIMIT 1");
    existing.bind(1, input.transaction_id);
    if (existing.step()) return read_refund_request_row(existing);
  }
  // The row is stored as 'refunded' at once. cash_period_totals counts only rows with exactly this
  // status, so the two texts must stay alike.
  conn.prepare(
          "INSERT INTO refund_requests (transaction_id, reference, refund_amount, reason, notes, status, created_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, 'refunded', CURRENT_TIMESTAMP)")
      .bind_all(input.transaction_id, input.reference, input.refund_amount, input.reason, input.notes)
      .run();
  return inserted_row(conn, KORVANE_REFUND_SELECT " WHERE id = last_insert_rowid()", read_refund_request_row);
}

std::vector<RefundRequest> list_refund_request_rows(db::Connection& conn, std::int64_t limit) {
  return limited_rows(conn, KORVANE_REFUND_SELECT " ORDER BY id DESC LIMIT ?1", limit, read_refund_request_row);
}

// With a sale id it behaves like a refund: an exchange already held for that sale is answered and
// nothing is written. Without one there is nothing to match on, so each call adds a row.
ExchangeRequest insert_exchange_request(db::Connection& conn, const ExchangeRequestInput& input) {
  if (input.transaction_id) {
    auto existing = conn.prepare(KORVANE_EXCHANGE_SELECT " WHERE transaction_id = ?1 ORDER BY id DESC LIMIT 1");
    existing.bind(1, *input.transaction_id);
    if (existing.step()) return read_exchange_request_row(existing);
  }
  // 'exchanged' is the status that cash_period_totals looks for.
  conn.prepare(
          "INSERT INTO exchange_requests (transaction_id, reference, exchange_value, reason, notes, status, "
          "created_at) VALUES (?1, ?2, ?3, ?4, ?5, 'exchanged', CURRENT_TIMESTAMP)")
      .bind_all(input.transaction_id, input.reference, input.exchange_value, input.reason, input.notes)
      .run();
  return inserted_row(conn, KORVANE_EXCHANGE_SELECT " WHERE id = last_insert_rowid()", read_exchange_request_row);
}

std::vector<ExchangeRequest> list_exchange_request_rows(db::Connection& conn, std::int64_t limit) {
  return limited_rows(conn, KORVANE_EXCHANGE_SELECT " ORDER BY id DESC LIMIT ?1", limit, read_exchange_request_row);
}

// ---- cash movements ----

namespace {

#define KORVANE_MOVEMENT_SELECT "SELECT id, movement_type, amount, reason, notes, created_at FROM cash_movements"

CashMovement read_cash_movement_row(const db::Statement& s) {
  CashMovement m;
  m.id = s.get_int(0);
  m.movement_type = s.get_text(1);
  m.amount = s.get_double(2);
  m.reason = s.get_text(3);
  m.notes = s.get_opt_text(4);
  m.created_at = s.get_text(5);
  return m;
}

}  // namespace

// Unlike the pickup status there is no fallback: an unknown type gives none, since guessing the
// direction would move the expected cash the wrong way.
std::optional<std::string> normalize_cash_movement_type(std::string_view type) {
  const std::string s = folded(type);
  if (s == "pay_in" || s == "pay_out") return s;
  return std::nullopt;
}

// The normalized type is stored, not the caller's spelling: " Pay_In" is written as 'pay_in',
// which the exact comparison in cash_period_totals relies on. An unknown type throws before
// anything is written.
CashMovement insert_cash_movement(db::Connection& conn, const CashMovementInput& input) {
  const auto type = normalize_cash_movement_type(input.movement_type);
  if (!type) throw CommandError("Movement type must be pay_in or pay_out.");
  conn.prepare(
          "INSERT INTO cash_movements (movement_type, amount, reason, notes, created_at) "
          "VALUES (?1, ?2, ?3, ?4, CURRENT_TIMESTAMP)")
      .bind_all(*type, input.amount, input.reason, input.notes)
      .run();
  return inserted_row(conn, KORVANE_MOVEMENT_SELECT " WHERE id = last_insert_rowid()", read_cash_movement_row);
}

std::vector<CashMovement> list_cash_movement_rows(db::Connection& conn, std::int64_t limit) {
  return limited_rows(conn, KORVANE_MOVEMENT_SELECT " ORDER BY id DESC LIMIT ?1", limit, read_cash_movement_row);
}

// ---- cash counts ----

std::vector<CashCountBreakdownEntry> parse_breakdown_json(std::string_view text) {
  return read_json_text<std::vector<CashCountBreakdownEntry>>(text);
}

namespace {

// breakdown_json is column 7 here, the number the row reader passes twice: once to fetch the text
// and once for the error message.
#define KORVANE_COUNT_SELECT                                                                                 \
  "SELECT id, expected_amount, actual_amount, variance_amount, notes, date_range_start, date_range_end, " \
  "breakdown_json, created_at FROM cash_counts"

CashCount read_cash_count_row(const db::Statement& s) {
  CashCount c;
  c.id = s.get_int(0);
  c.expected_amount = s.get_double(1);
  c.actual_amount = s.get_double(2);
  c.variance_amount = s.get_double(3);
  c.notes = s.get_opt_text(4);
  c.date_range_start = s.get_opt_text(5);
  c.date_range_end = s.get_opt_text(6);
  c.breakdown = decode_json_column<std::vector<CashCountBreakdownEntry>>(s.get_text(7), 7);
  c.created_at = s.get_text(8);
  return c;
}

}  // namespace

// The expected, actual and variance amounts are stored as the caller gives them; the variance is
// not worked out from the other two.
CashCount insert_cash_count(db::Connection& conn, const CashCountInput& input) {
  const std::string breakdown_json = to_ojson(input.breakdown).dump();
  conn.prepare(
          "INSERT INTO cash_counts (expected_amount, actual_amount, variance_amount, notes, date_range_start, "
          "date_range_end, breakdown_json, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, CURRENT_TIMESTAMP)")
      .bind_all(input.expected_amount, input.actual_amount, input.variance_amount, input.notes,
                input.date_range_start, input.date_range_end, breakdown_json)
      .run();
  return inserted_row(conn, KORVANE_COUNT_SELECT " WHERE id = last_insert_rowid()", read_cash_count_row);
}

std::vector<CashCount> list_cash_count_rows(db::Connection& conn, std::int64_t limit) {
  return limited_rows(conn, KORVANE_COUNT_SELECT " ORDER BY id DESC LIMIT ?1", limit, read_cash_count_row);
}

// ---- drawer figures of a range ----

namespace {

// A day key "YYYY-MM-DD", or none for an open side.
std::optional<std::string> day_bound(const std::optional<std::string>& key) {
  // An absent key and an empty one both leave that side of the range open.
  if (!key || key->empty()) return std::nullopt;
  // The SQL compares days as text, which matches calendar order only in this fixed-width form; any
  // other form is refused before a query runs.
  if (!text::is_day_key(*key)) throw CommandError("Dates must be written YYYY-MM-DD.");
  return *key;
}

// Applied only after summing, so that additions stay in integers: 37950 becomes 379.50.
double pesos_of(std::int64_t centavos) { return static_cast<double>(centavos) / 100.0; }

// The stamp's Manila day (the stored stamps are UTC; a stamp with its own zone is read in it).
#define KORVANE_MANILA_DAY_IN_RANGE \
  "(?1 IS NULL OR date(created_at, '+8 hours') >= ?1) AND (?2 IS NULL OR date(created_at, '+8 hours') <= ?2)"

}  // namespace

// Both days are included, and they are Manila days: a row stamped 16:30 UTC counts for the next
// day, as eight hours later it is 00:30. With both sides open the whole history is summed; a start
// after the end matches nothing. A stamp that SQLite's date() cannot read yields NULL, so that row
// counts only when both sides are open.
CashPeriodTotals cash_period_totals(db::Connection& conn, const std::optional<std::string>& start,
                                    const std::optional<std::string>& end) {
  const auto from = day_bound(start);
  const auto to = day_bound(end);
  CashPeriodTotals out;
  // Each amount in whole centavos; summed per part, so every part and the expected cash are exact.
  const auto sum = [&](const char* sql, std::int64_t* count = nullptr) {
    // Each query passed in must take the range as ?1 and ?2 and select two columns, the second
    // being subtracted from the first. Queries without a deduction select a literal 0 there.
    auto rows = conn.prepare(sql);
    rows.bind(1, from).bind(2, to);
    std::int64_t centavos = 0;
    while (rows.step()) {
      // Each amount is converted before subtracting, so no floating-point remainder builds up. A
      // sale paid with 500.00 and given 120.50 change adds 50000 - 12050 = 37950.
      centavos += centavos_of(rows.get_double(0)) - centavos_of(rows.get_double(1));
      // Counts rows, whatever their amounts; only the sales query passes a counter.
      if (count) ++*count;
    }
    return centavos;
  };
  // The cash a sale put in the drawer: what was handed over less the change given back.
  const std::int64_t sales = sum(
      "SELECT amount_paid, change_amount FROM sales_transactions WHERE lower(payment_method_code) = 'cash' AND "
      KORVANE_MANILA_DAY_IN_RANGE,
      &out.cash_sales_count);
  // A refund or an exchange goes back the way its sale was paid: those of cash sales leave the drawer, on the
  // day they were made.
  const std::int64_t refunds = sum(
      "SELECT refund_amount, 0 FROM refund_requests WHERE status = 'refunded' AND transaction_id IN "
      "(SELECT id FROM sales_transactions WHERE lower(payment_method_code) = 'cash') AND " KORVANE_MANILA_DAY_IN_RANGE);
  // An exchange stored without a sale has a NULL transaction_id, which IN never matches, so it
  // leaves the expected cash untouched.
  const std::int64_t exchanges = sum(
      "SELECT exchange_value, 0 FROM exchange_requests WHERE status = 'exchanged' AND transaction_id IN "
      "(SELECT id FROM sales_transactions WHERE lower(payment_method_code) = 'cash') AND " KORVANE_MANILA_DAY_IN_RANGE);
  const std::int64_t pay_in =
      sum("SELECT amount, 0 FROM cash_movements WHERE movement_type = 'pay_in' AND " KORVANE_MANILA_DAY_IN_RANGE);
  // Any type other than 'pay_in' counts as money taken out, so a further movement type would lower
  // the expected cash unless this condition changes too.
  const std::int64_t pay_out =
      sum("SELECT amount, 0 FROM cash_movements WHERE movement_type <> 'pay_in' AND " KORVANE_MANILA_DAY_IN_RANGE);
  out.cash_sales_total = pesos_of(sales);
  out.cash_refunds_total = pesos_of(refunds);
  out.exchange_cash_total = pesos_of(exchanges);
  out.pay_in_total = pesos_of(pay_in);
  out.pay_out_total = pesos_of(pay_out);
  // Combined in centavos and converted once. Sales of 379.50, refunds of 50.00, no exchanges,
  // 1000.00 paid in and 200.00 paid out give 37950 - 5000 - 0 + 100000 - 20000 = 112950, or
  // 1129.50. Cash already in the drawer before the range is not included unless it was recorded as
  // a pay-in.
  out.expected_cash = pesos_of(sales - refunds - exchanges + pay_in - pay_out);
  return out;
}

}  // namespace korvane
