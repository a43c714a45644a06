/*
 * Runs checkouts and reads recorded sales back for the screens. Each handler converts its
 * arguments before with_db takes the state's locks, so a malformed argument fails before the body
 * starts. Checkout answers finished JSON text where it can; the other rows build a JSON tree while
 * the locks are still held.
 */
#include "commands/command_table.hpp"
#include "backend/services/checkout_service.hpp"
#include "lib/json_writer.hpp"

namespace korvane {

namespace {

const CommandSpec kRows[] = {
  // `expectedTotal`: the total the screen showed; the sale is refused when the total due differs from it.
  {"process_checkout", {required_arg("request"), optional_arg("expectedTotal")}, [](CommandContext& ctx, const Args& a) {
    auto request = a.required<CheckoutRequest>("request");
    auto expected_total = a.optional<double>("expectedTotal");
    return with_db(ctx, [&](db::Connection& c) -> CommandAnswer {
      const SaleDetail sale = run_checkout(c, request, expected_total);
      auto text = std::make_shared<std::string>();
      text->reserve(16384);
      // run_checkout has already returned here, so a text that is not UTF-8 must not become an
      // error answer for a finished sale. The partly written string is dropped and the tree
      // answers instead.
      try {
        append_sale_detail_json(*text, sale);
      } catch (const InvalidUtf8&) {
        return to_ojson(sale);  // the transport's own rule for such texts applies to the tree
      }
      return std::shared_ptr<const std::string>(std::move(text));
    });
  }},
  {"list_recent_sales",
   {optional_arg("limit", 30), optional_arg("search"), optional_arg("createdFrom"), optional_arg("createdBefore")},
   [](CommandContext& ctx, const Args& a) {
    auto limit = a.optional<std::int64_t>("limit");
    auto search = a.optional<std::string>("search");
    auto created_from = a.optional<std::string>("createdFrom");
    auto created_before = a.optional<std::string>("createdBefore");
    return with_db(ctx, [&](db::Connection& c) {
      return to_ojson(load_recent_sales(c, limit, search, created_from, created_before));
    });
  }},
  {"get_sale_transaction", {required_arg("transactionId")}, [](CommandContext& ctx, const Args& a) {
    auto id = a.required<std::int64_t>("transactionId");
    return with_db(ctx, [&](db::Connection& c) { return to_ojson(get_sale_with_lines(c, id)); });
  }},
  {"record_sale_reprint", {required_arg("transactionId")}, [](CommandContext& ctx, const Args& a) {
    auto id = a.required<std::int64_t>("transactionId");
    return with_db(ctx, [&](db::Connection& c) { return to_ojson(bump_reprint_count(c, id)); });
  }},
};

}  // namespace

// The header's extern declaration gives this const external linkage; alone it would be local to
// its file.
const CommandFamily kCheckoutCommands = kRows;

}  // namespace korvane
