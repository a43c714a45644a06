#include "app/commands.hpp"
#include "backend/services/checkout_service.hpp"

namespace korvane {

void register_checkout_commands(CommandTable& t) {
  t.add("process_checkout", [](CommandContext& ctx, const Args& a) {
    auto request = a.required<CheckoutRequest>("request");
    return with_db(ctx, [&](db::Connection& c) { return to_ojson(run_checkout(c, request)); });
  });
  t.add("list_recent_sales", [](CommandContext& ctx, const Args& a) {
    auto limit = a.optional<std::int64_t>("limit");
    return with_db(ctx, [&](db::Connection& c) { return to_ojson(load_recent_sales(c, limit)); });
  });
  t.add("get_sale_transaction", [](CommandContext& ctx, const Args& a) {
    auto id = a.required<std::int64_t>("transactionId");
    return with_db(ctx, [&](db::Connection& c) { return to_ojson(load_sale_transaction(c, id)); });
  });
  t.add("record_sale_reprint", [](CommandContext& ctx, const Args& a) {
    auto id = a.required<std::int64_t>("transactionId");
    return with_db(ctx, [&](db::Connection& c) { return to_ojson(reprint_sale(c, id)); });
  });
}

}  // namespace korvane
