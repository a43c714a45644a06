#include "commands/command_table.hpp"
#include "backend/services/checkout_service.hpp"
#include "lib/json_writer.hpp"

namespace korvane {

void register_checkout_commands(CommandTable& t) {
  t.add("process_checkout", {required_arg("request")}, [](CommandContext& ctx, const Args& a) {
    auto request = a.required<CheckoutRequest>("request");
    return with_db(ctx, [&](db::Connection& c) -> CommandAnswer {
      const SaleDetail sale = run_checkout(c, request);
      auto text = std::make_shared<std::string>();
      text->reserve(16384);
      try {
        append_sale_detail_json(*text, sale);
      } catch (const InvalidUtf8&) {
        return to_ojson(sale);  // the transport's own rule for such texts applies to the tree
      }
      return std::shared_ptr<const std::string>(std::move(text));
    });
  });
  t.add("list_recent_sales", {optional_arg("limit", 30)}, [](CommandContext& ctx, const Args& a) {
    auto limit = a.optional<std::int64_t>("limit");
    return with_db(ctx, [&](db::Connection& c) { return to_ojson(load_recent_sales(c, limit)); });
  });
  t.add("get_sale_transaction", {required_arg("transactionId")}, [](CommandContext& ctx, const Args& a) {
    auto id = a.required<std::int64_t>("transactionId");
    return with_db(ctx, [&](db::Connection& c) { return to_ojson(get_sale_with_lines(c, id)); });
  });
  t.add("record_sale_reprint", {required_arg("transactionId")}, [](CommandContext& ctx, const Args& a) {
    auto id = a.required<std::int64_t>("transactionId");
    return with_db(ctx, [&](db::Connection& c) { return to_ojson(bump_reprint_count(c, id)); });
  });
}

}  // namespace korvane
