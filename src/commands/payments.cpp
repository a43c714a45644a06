/*
 * Connects the payment method commands to the payments repository. Each handler decodes its
 * arguments first, then makes one repository call inside with_db and turns the result into JSON
 * there, while the connection is still held.
 */
#include "commands/command_table.hpp"
#include "backend/repositories/payments.hpp"

namespace korvane {

namespace {

const CommandSpec kRows[] = {
  {"list_payment_methods", {optional_arg("includeDisabled", true)}, [](CommandContext& ctx, const Args& a) {
    // When the argument is not given, the row's declared default of true applies, so a bare call
    // lists disabled methods too.
    bool include_disabled = a.with_default<bool>("includeDisabled");
    return with_db(ctx, [&](db::Connection& c) { return to_ojson(fetch_payment_methods(c, include_disabled)); });
  }},
  {"list_enabled_payment_methods", {}, [](CommandContext& ctx, const Args&) {
    return with_db(ctx, [&](db::Connection& c) { return to_ojson(load_enabled_payment_methods(c)); });
  }},
  {"save_payment_methods", {required_arg("methods")}, [](CommandContext& ctx, const Args& a) {
    auto methods = a.required<std::vector<PaymentMethodInput>>("methods");
    return with_db(ctx, [&](db::Connection& c) { return to_ojson(save_payment_method_list(c, methods)); });
  }},
};

}  // namespace

const CommandFamily kPaymentsCommands = kRows;

}  // namespace korvane
