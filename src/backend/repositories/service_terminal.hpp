#pragma once
// The service terminal's side records: held order drafts with their line snapshots, pickup orders,
// refund and exchange requests, cash movements and cash counts. Each is stored as sent (only the
// pickup status and the cash movement type are normalised) and answered as read back by its id.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/database/sqlite.hpp"
#include "backend/repositories/inventory_item.hpp"
#include "lib/records.hpp"

namespace korvane {

template <>
const RecordSpec<InventoryItem>& record_spec<InventoryItem>();

// ---- held order drafts ----

// One chosen add-on option as a held cart line keeps it.
struct ServiceSelectedOption {
  std::int64_t id = 0;
  std::int64_t modifier_id = 0;
  std::optional<std::string> modifier_name;
  std::string modifier_kind;
  std::string name;
  std::int64_t quantity = 0;
  double price_delta = 0;
  std::optional<std::string> image_urls_json;
  std::optional<std::int64_t> inventory_item_id;
  std::optional<std::string> inventory_item_name;
};

// One held cart line, whole: the item as the cart had it, quantity, price and add-on choices.
struct HeldOrderDraftLineSnapshot {
  InventoryItem item;
  double quantity = 0;
  double unit_price = 0;
  std::optional<std::string> modifiers_json;
  std::vector<ServiceSelectedOption> selected_options;
  std::optional<std::string> notes;
};

struct HeldOrderDraftInput {
  std::string name;
  double total = 0;
  double amount_paid = 0;
  std::string payment_method_code;
  std::optional<std::string> payment_reference;
  std::optional<std::string> kiosk_session_id;
  std::vector<HeldOrderDraftLineSnapshot> lines;
};

struct HeldOrderDraft {
  std::int64_t id = 0;
  std::string name;
  double total = 0;
  double amount_paid = 0;
  std::string payment_method_code;
  std::optional<std::string> payment_reference;
  std::optional<std::string> kiosk_session_id;
  std::vector<HeldOrderDraftLineSnapshot> lines;
  std::string created_at;
  std::string updated_at;
};

// The compact JSON text stored in `lines_json`.
std::string serialize_held_lines(const std::vector<HeldOrderDraftLineSnapshot>& lines);
// Decodes a stored `lines_json` text; throws JsonTextError.
std::vector<HeldOrderDraftLineSnapshot> parse_lines_json(std::string_view text);

HeldOrderDraft insert_held_order_draft(db::Connection& conn, const HeldOrderDraftInput& input);
std::vector<HeldOrderDraft> list_held_order_draft_rows(db::Connection& conn);
std::optional<HeldOrderDraft> find_held_order_draft(db::Connection& conn, std::int64_t id);
void delete_held_order_draft(db::Connection& conn, std::int64_t id);

// ---- pickup orders ----

struct PickupOrderInput {
  std::string customer_name;
  std::string reference_no;
  std::optional<std::string> contact_number;
  std::optional<std::string> pickup_time;
  std::optional<std::string> notes;
  std::optional<std::string> items_summary;
};

struct PickupOrder {
  std::int64_t id = 0;
  std::string customer_name;
  std::string reference_no;
  std::optional<std::string> contact_number;
  std::optional<std::string> pickup_time;
  std::string status;
  std::optional<std::string> notes;
  std::optional<std::string> items_summary;
  std::string created_at;
  std::string updated_at;
};

// "picked_up" or "ready" (after trimming and ASCII lower-casing), anything else "waiting".
std::string normalize_pickup_status(std::string_view status);

PickupOrder insert_pickup_order(db::Connection& conn, const PickupOrderInput& input);
std::optional<PickupOrder> get_pickup_order(db::Connection& conn, std::int64_t id);
// Waiting first, then ready, then picked up, then any other status; latest change first within one.
std::vector<PickupOrder> list_pickup_order_rows(db::Connection& conn, std::int64_t limit);
PickupOrder set_pickup_order_status(db::Connection& conn, std::int64_t id, std::string_view status);

// ---- refund and exchange requests ----

struct RefundRequestInput {
  std::int64_t transaction_id = 0;
  std::string reference;
  double refund_amount = 0;
  std::string reason;
  std::optional<std::string> notes;
};

struct RefundRequest {
  std::int64_t id = 0;
  std::int64_t transaction_id = 0;
  std::string reference;
  double refund_amount = 0;
  std::string reason;
  std::optional<std::string> notes;
  std::string status;
  std::string created_at;
};

struct ExchangeRequestInput {
  std::optional<std::int64_t> transaction_id;
  std::string reference;
  double exchange_value = 0;
  std::string reason;
  std::optional<std::string> notes;
};

struct ExchangeRequest {
  std::int64_t id = 0;
  std::optional<std::int64_t> transaction_id;
  std::string reference;
  double exchange_value = 0;
  std::string reason;
  std::optional<std::string> notes;
  std::string status;
  std::string created_at;
};

// A sale gets one refund request: asking again answers the stored one and writes nothing.
RefundRequest insert_refund_request(db::Connection& conn, const RefundRequestInput& input);
std::vector<RefundRequest> list_refund_request_rows(db::Connection& conn, std::int64_t limit);
// Likewise one exchange request per named sale; a request naming no sale is always stored.
ExchangeRequest insert_exchange_request(db::Connection& conn, const ExchangeRequestInput& input);
std::vector<ExchangeRequest> list_exchange_request_rows(db::Connection& conn, std::int64_t limit);

// ---- cash drawer ----

struct CashMovementInput {
  std::string movement_type;
  double amount = 0;
  std::string reason;
  std::optional<std::string> notes;
};

struct CashMovement {
  std::int64_t id = 0;
  std::string movement_type;
  double amount = 0;
  std::string reason;
  std::optional<std::string> notes;
  std::string created_at;
};

// "pay_in" or "pay_out" (after trimming and ASCII lower-casing), or none for any other text.
std::optional<std::string> normalize_cash_movement_type(std::string_view type);
// Refuses a type that is neither pay_in nor pay_out with a CommandError.
CashMovement insert_cash_movement(db::Connection& conn, const CashMovementInput& input);
std::vector<CashMovement> list_cash_movement_rows(db::Connection& conn, std::int64_t limit);

struct CashCountBreakdownEntry {
  double value = 0;
  std::int64_t count = 0;
};

struct CashCountInput {
  double expected_amount = 0;
  double actual_amount = 0;
  double variance_amount = 0;
  std::optional<std::string> notes;
  std::optional<std::string> date_range_start;
  std::optional<std::string> date_range_end;
  std::vector<CashCountBreakdownEntry> breakdown;
};

struct CashCount {
  std::int64_t id = 0;
  double expected_amount = 0;
  double actual_amount = 0;
  double variance_amount = 0;
  std::optional<std::string> notes;
  std::optional<std::string> date_range_start;
  std::optional<std::string> date_range_end;
  std::vector<CashCountBreakdownEntry> breakdown;
  std::string created_at;
};

// Decodes a stored `breakdown_json` text; throws JsonTextError.
std::vector<CashCountBreakdownEntry> parse_breakdown_json(std::string_view text);
CashCount insert_cash_count(db::Connection& conn, const CashCountInput& input);
std::vector<CashCount> list_cash_count_rows(db::Connection& conn, std::int64_t limit);

// The drawer figures of a range of Manila calendar days (UTC+8), summed over every row of the range.
struct CashPeriodTotals {
  double cash_sales_total = 0;  // cash taken for the sales paid in cash ("cash" in any letter case): paid less change
  std::int64_t cash_sales_count = 0;
  double pay_in_total = 0;   // movements of type pay_in
  double pay_out_total = 0;  // every other movement
  double cash_refunds_total = 0;   // refunds of sales paid in cash, by the day of the refund
  double exchange_cash_total = 0;  // exchange values of sales paid in cash, by the day of the exchange
  // What the drawer should hold: cash sales - cash refunds - exchange cash + pay-ins - pay-outs.
  double expected_cash = 0;
};

// `start` and `end` are "YYYY-MM-DD" day keys, both ends included; none (or empty text) leaves that
// side open. Each amount is rounded to the centavo before it is added. Any other day text is refused
// with a CommandError.
CashPeriodTotals cash_period_totals(db::Connection& conn, const std::optional<std::string>& start,
                                    const std::optional<std::string>& end);

template <>
const RecordSpec<ServiceSelectedOption>& record_spec<ServiceSelectedOption>();
template <>
const RecordSpec<HeldOrderDraftLineSnapshot>& record_spec<HeldOrderDraftLineSnapshot>();
template <>
const RecordSpec<HeldOrderDraftInput>& record_spec<HeldOrderDraftInput>();
template <>
const RecordSpec<HeldOrderDraft>& record_spec<HeldOrderDraft>();
template <>
const RecordSpec<PickupOrderInput>& record_spec<PickupOrderInput>();
template <>
const RecordSpec<PickupOrder>& record_spec<PickupOrder>();
template <>
const RecordSpec<RefundRequestInput>& record_spec<RefundRequestInput>();
template <>
const RecordSpec<RefundRequest>& record_spec<RefundRequest>();
template <>
const RecordSpec<ExchangeRequestInput>& record_spec<ExchangeRequestInput>();
template <>
const RecordSpec<ExchangeRequest>& record_spec<ExchangeRequest>();
template <>
const RecordSpec<CashMovementInput>& record_spec<CashMovementInput>();
template <>
const RecordSpec<CashMovement>& record_spec<CashMovement>();
template <>
const RecordSpec<CashCountBreakdownEntry>& record_spec<CashCountBreakdownEntry>();
template <>
const RecordSpec<CashCountInput>& record_spec<CashCountInput>();
template <>
const RecordSpec<CashCount>& record_spec<CashCount>();
template <>
const RecordSpec<CashPeriodTotals>& record_spec<CashPeriodTotals>();

}  // namespace korvane
