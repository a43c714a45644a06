/*
 * Connects the payment QR and receipt settings commands to their repositories. The two reads take
 * no arguments; the two saves decode their input before with_db, and all four build their JSON
 * answer while the connection is held.
 */
#include "commands/command_table.hpp"
#include "backend/repositories/payments.hpp"
#include "backend/repositories/receipt_settings.hpp"

namespace korvane {

namespace {

const CommandSpec kRows[] = {
  {"list_payment_qr_settings", {}, [](CommandContext& ctx, const Args&) {
    return with_db(ctx, [&](db::Connection& c) { return to_ojson(fetch_payment_qr_settings(c)); });
  }},
  {"save_payment_qr_settings", {required_arg("settings")}, [](CommandContext& ctx, const Args& a) {
    // The whole list is decoded before the database is touched, so one malformed entry refuses the
    // command with nothing saved.
    auto settings = a.required<std::vector<PaymentQrSettingInput>>("settings");
    return with_db(ctx, [&](db::Connection& c) { return to_ojson(save_payment_qr_list(c, settings)); });
  }},
  {"get_receipt_settings", {}, [](CommandContext& ctx, const Args&) {
    return with_db(ctx, [&](db::Connection& c) { return to_ojson(fetch_receipt_settings(c)); });
  }},
  {"save_receipt_settings", {required_arg("input")}, [](CommandContext& ctx, const Args& a) {
    auto input = a.required<ReceiptSettingsInput>("input");
    // The answer is built from what the save returns, not from the input as sent.
    return with_db(ctx, [&](db::Connection& c) { return to_ojson(normalize_and_save_receipt_settings(c, input)); });
  }},
};

}  // namespace

const CommandFamily kSettingsCommands = kRows;

}  // namespace korvane
