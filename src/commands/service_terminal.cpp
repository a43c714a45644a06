// The service terminal's commands: held orders, pickups, refunds, exchanges and the cash drawer.
#include "commands/command_table.hpp"
#include "backend/repositories/service_terminal.hpp"
#include "lib/numbers.hpp"

namespace korvane {

namespace {

// Declared as the default by each list command here that takes a limit; list_held_order_drafts
// takes none.
constexpr std::int64_t kDefaultListLimit = 100;

// Refuses an amount or quantity of a size no shop records ("Amount must be less than 1,000,000,000.").
void check_amount(double value, const char* what) {
  // `what` becomes the start of the message, so callers pass a capitalised label that reads as the
  // subject of the sentence.
  if (!within_amount_limit(value)) throw CommandError(std::string(what) + " must be less than " + kAmountLimitText + ".");
}

// Stops at the first value refused, in the order total, amount paid, then the lines as sent. The
// message names the kind of value but not the line it came from. A draft without lines is checked
// on its two amounts alone.
void check_amounts(const HeldOrderDraftInput& in) {
  check_amount(in.total, "Total");
  check_amount(in.amount_paid, "Amount paid");
  for (const auto& line : in.lines) {
    check_amount(line.quantity, "Quantity");
    check_amount(line.unit_price, "Unit price");
  }
}

// The overload for a drawer count. The three amounts are each checked as sent; none is recomputed
// here from the breakdown or from the other two.
void check_amounts(const CashCountInput& in) {
  check_amount(in.expected_amount, "Expected amount");
  check_amount(in.actual_amount, "Actual amount");
  check_amount(in.variance_amount, "Variance");
  // The product is what must stay under the limit: a value of 1,000 counted 2,000,000 times makes
  // 2,000,000,000 and is refused, though neither factor reaches the limit. The count is cast
  // first, so the multiplication is done in double and cannot overflow an integer.
  for (const auto& entry : in.breakdown) check_amount(entry.value * static_cast<double>(entry.count), "Denomination total");
}

// Lets a lookup that found nothing answer JSON null, which the caller can tell from an error.
template <typename T>
ojson answer_optional(const std::optional<T>& value) {
  // nullptr is wrapped in ojson so that both branches of the conditional yield a JSON value.
  return value ? to_ojson(*value) : ojson(nullptr);
}

// Where a handler checks amounts, it does so before with_db, so refused input costs no database
// work and leaves nothing half written.
const CommandSpec kRows[] = {
  // ---- held order drafts ----
  // Arguments are read before the locks are taken; answers are written after they are released.
  {"create_held_order_draft", {required_arg("input")}, [](CommandContext& ctx, const Args& a) {
    auto input = a.required<HeldOrderDraftInput>("input");
    check_amounts(input);
    // The lambda may hold `input` by reference because with_db hands back the lambda's result, so
    // the lambda has run before `input` goes out of scope.
    return to_ojson(with_db(ctx, [&](db::Connection& c) { return insert_held_order_draft(c, input); }));
  }},
  {"list_held_order_drafts", {}, [](CommandContext& ctx, const Args&) {
    return to_ojson(with_db(ctx, [&](db::Connection& c) { return list_held_order_draft_rows(c); }));
  }},
  {"get_held_order_draft", {required_arg("draftId")}, [](CommandContext& ctx, const Args& a) {
    auto id = a.required<std::int64_t>("draftId");
    // The lookup gives an optional, so an empty result is answered as null and does not raise an
    // error here.
    return answer_optional(with_db(ctx, [&](db::Connection& c) { return find_held_order_draft(c, id); }));
  }},
  {"delete_held_order_draft", {required_arg("draftId")}, [](CommandContext& ctx, const Args& a) {
    auto id = a.required<std::int64_t>("draftId");
    // The lambda itself returns the JSON null, as the delete has no row to report; an exception
    // from the delete skips that answer.
    return with_db(ctx, [&](db::Connection& c) {
      delete_held_order_draft(c, id);
      return ojson(nullptr);
    });
  }},

  // ---- refund and exchange requests ----
  {"create_refund_request", {required_arg("input")}, [](CommandContext& ctx, const Args& a) {
    auto input = a.required<RefundRequestInput>("input");
    check_amount(input.refund_amount, "Refund amount");
    return to_ojson(with_db(ctx, [&](db::Connection& c) { return insert_refund_request(c, input); }));
  }},
  {"list_refund_requests", {optional_arg("limit", kDefaultListLimit)}, [](CommandContext& ctx, const Args& a) {
    // The default of 100 stands in only when no limit is given; a limit that was sent goes to the
    // repository unchanged, with no clamping here.
    auto limit = a.with_default<std::int64_t>("limit");
    return to_ojson(with_db(ctx, [&](db::Connection& c) { return list_refund_request_rows(c, limit); }));
  }},
  {"create_exchange_request", {required_arg("input")}, [](CommandContext& ctx, const Args& a) {
    auto input = a.required<ExchangeRequestInput>("input");
    check_amount(input.exchange_value, "Exchange value");
    return to_ojson(with_db(ctx, [&](db::Connection& c) { return insert_exchange_request(c, input); }));
  }},
  {"list_exchange_requests", {optional_arg("limit", kDefaultListLimit)}, [](CommandContext& ctx, const Args& a) {
    auto limit = a.with_default<std::int64_t>("limit");
    return to_ojson(with_db(ctx, [&](db::Connection& c) { return list_exchange_request_rows(c, limit); }));
  }},

  // ---- cash drawer ----
  {"create_cash_count", {required_arg("input")}, [](CommandContext& ctx, const Args& a) {
    auto input = a.required<CashCountInput>("input");
    // The argument's type picks the CashCountInput overload, which also covers the denomination
    // breakdown.
    check_amounts(input);
    return to_ojson(with_db(ctx, [&](db::Connection& c) { return insert_cash_count(c, input); }));
  }},
  {"list_cash_counts", {optional_arg("limit", kDefaultListLimit)}, [](CommandContext& ctx, const Args& a) {
    auto limit = a.with_default<std::int64_t>("limit");
    return to_ojson(with_db(ctx, [&](db::Connection& c) { return list_cash_count_rows(c, limit); }));
  }},
  {"create_cash_movement", {required_arg("input")}, [](CommandContext& ctx, const Args& a) {
    auto input = a.required<CashMovementInput>("input");
    check_amount(input.amount, "Amount");
    return to_ojson(with_db(ctx, [&](db::Connection& c) { return insert_cash_movement(c, input); }));
  }},
  {"list_cash_movements", {optional_arg("limit", kDefaultListLimit)}, [](CommandContext& ctx, const Args& a) {
    auto limit = a.with_default<std::int64_t>("limit");
    return to_ojson(with_db(ctx, [&](db::Connection& c) { return list_cash_movement_rows(c, limit); }));
  }},

  {"get_cash_period_totals", {optional_arg("start"), optional_arg("end")}, [](CommandContext& ctx, const Args& a) {
    // The two bounds are independent: either, both or neither may be given. An absent one travels
    // on as an empty optional, so cash_period_totals can tell it from an empty string.
    auto start = a.optional<std::string>("start");
    auto end = a.optional<std::string>("end");
    return to_ojson(with_db(ctx, [&](db::Connection& c) { return cash_period_totals(c, start, end); }));
  }},

  // ---- pickup orders ----
  {"create_pickup_order", {required_arg("input")}, [](CommandContext& ctx, const Args& a) {
    auto input = a.required<PickupOrderInput>("input");
    return to_ojson(with_db(ctx, [&](db::Connection& c) { return insert_pickup_order(c, input); }));
  }},
  {"list_pickup_orders", {optional_arg("limit", kDefaultListLimit)}, [](CommandContext& ctx, const Args& a) {
    auto limit = a.with_default<std::int64_t>("limit");
    return to_ojson(with_db(ctx, [&](db::Connection& c) { return list_pickup_order_rows(c, limit); }));
  }},
  {"update_pickup_order_status", {required_arg("orderId"), required_arg("status")},
   [](CommandContext& ctx, const Args& a) {
     auto id = a.required<std::int64_t>("orderId");
     // Any string decodes here; the handler does not compare it with a list of statuses but passes
     // it on as sent.
     auto status = a.required<std::string>("status");
     return to_ojson(with_db(ctx, [&](db::Connection& c) { return set_pickup_order_status(c, id, status); }));
   }},
};

}  // namespace

// kRows has internal linkage, which lets every command family use that same name for its table;
// this constant is what other files refer to.
const CommandFamily kServiceTerminalCommands = kRows;

}  // namespace korvane
