// The service terminal's commands: held orders, pickups, refunds, exchanges and the cash drawer.
#include "app/commands.hpp"
#include "backend/repositories/service_terminal.hpp"

namespace korvane {

namespace {

constexpr std::int64_t kDefaultListLimit = 100;

std::int64_t list_limit(const Args& a) { return a.optional<std::int64_t>("limit").value_or(kDefaultListLimit); }

template <typename T>
ojson answer_optional(const std::optional<T>& value) {
  return value ? to_ojson(*value) : ojson(nullptr);
}

}  // namespace

void register_service_terminal_commands(CommandTable& t) {
  // ---- held order drafts ----
  // Arguments are read before the locks are taken; answers are written after they are released.
  t.add("create_held_order_draft", [](CommandContext& ctx, const Args& a) {
    auto input = a.required<HeldOrderDraftInput>("input");
    return to_ojson(with_db(ctx, [&](db::Connection& c) { return insert_held_order_draft(c, input); }));
  });
  t.add("list_held_order_drafts", [](CommandContext& ctx, const Args&) {
    return to_ojson(with_db(ctx, [&](db::Connection& c) { return list_held_order_draft_rows(c); }));
  });
  t.add("get_held_order_draft", [](CommandContext& ctx, const Args& a) {
    auto id = a.required<std::int64_t>("draftId");
    return answer_optional(with_db(ctx, [&](db::Connection& c) { return find_held_order_draft(c, id); }));
  });
  t.add("delete_held_order_draft", [](CommandContext& ctx, const Args& a) {
    auto id = a.required<std::int64_t>("draftId");
    return with_db(ctx, [&](db::Connection& c) {
      delete_held_order_draft(c, id);
      return ojson(nullptr);
    });
  });

  // ---- refund and exchange requests ----
  t.add("create_refund_request", [](CommandContext& ctx, const Args& a) {
    auto input = a.required<RefundRequestInput>("input");
    return to_ojson(with_db(ctx, [&](db::Connection& c) { return insert_refund_request(c, input); }));
  });
  t.add("list_refund_requests", [](CommandContext& ctx, const Args& a) {
    auto limit = list_limit(a);
    return to_ojson(with_db(ctx, [&](db::Connection& c) { return list_refund_request_rows(c, limit); }));
  });
  t.add("create_exchange_request", [](CommandContext& ctx, const Args& a) {
    auto input = a.required<ExchangeRequestInput>("input");
    return to_ojson(with_db(ctx, [&](db::Connection& c) { return insert_exchange_request(c, input); }));
  });
  t.add("list_exchange_requests", [](CommandContext& ctx, const Args& a) {
    auto limit = list_limit(a);
    return to_ojson(with_db(ctx, [&](db::Connection& c) { return list_exchange_request_rows(c, limit); }));
  });

  // ---- cash drawer ----
  t.add("create_cash_count", [](CommandContext& ctx, const Args& a) {
    auto input = a.required<CashCountInput>("input");
    return to_ojson(with_db(ctx, [&](db::Connection& c) { return insert_cash_count(c, input); }));
  });
  t.add("list_cash_counts", [](CommandContext& ctx, const Args& a) {
    auto limit = list_limit(a);
    return to_ojson(with_db(ctx, [&](db::Connection& c) { return list_cash_count_rows(c, limit); }));
  });
  t.add("create_cash_movement", [](CommandContext& ctx, const Args& a) {
    auto input = a.required<CashMovementInput>("input");
    return to_ojson(with_db(ctx, [&](db::Connection& c) { return insert_cash_movement(c, input); }));
  });
  t.add("list_cash_movements", [](CommandContext& ctx, const Args& a) {
    auto limit = list_limit(a);
    return to_ojson(with_db(ctx, [&](db::Connection& c) { return list_cash_movement_rows(c, limit); }));
  });

  t.add("get_cash_period_totals", [](CommandContext& ctx, const Args& a) {
    auto start = a.optional<std::string>("start");
    auto end = a.optional<std::string>("end");
    return to_ojson(with_db(ctx, [&](db::Connection& c) { return cash_period_totals(c, start, end); }));
  });

  // ---- pickup orders ----
  t.add("create_pickup_order", [](CommandContext& ctx, const Args& a) {
    auto input = a.required<PickupOrderInput>("input");
    return to_ojson(with_db(ctx, [&](db::Connection& c) { return insert_pickup_order(c, input); }));
  });
  t.add("list_pickup_orders", [](CommandContext& ctx, const Args& a) {
    auto limit = list_limit(a);
    return to_ojson(with_db(ctx, [&](db::Connection& c) { return list_pickup_order_rows(c, limit); }));
  });
  t.add("update_pickup_order_status", [](CommandContext& ctx, const Args& a) {
    auto id = a.required<std::int64_t>("orderId");
    auto status = a.required<std::string>("status");
    return to_ojson(with_db(ctx, [&](db::Connection& c) { return set_pickup_order_status(c, id, status); }));
  });
}

}  // namespace korvane
