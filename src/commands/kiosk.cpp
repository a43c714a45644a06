// The kiosk family: settings, look and screensaver, the kiosk PIN and its log, session receipts,
// the order queue, and the LAN status and connected devices.
#include "commands/command_table.hpp"
#include "backend/repositories/kiosk_config.hpp"
#include "backend/repositories/kiosk_orders.hpp"
#include "backend/repositories/kiosk_sessions.hpp"
#include "backend/repositories/kiosk_settings.hpp"
#include "backend/services/kiosk_pin.hpp"
#include "backend/services/kiosk_service.hpp"
#include "lib/secrets.hpp"
#include "lib/text.hpp"

namespace korvane {
namespace {

// For handlers that need the state but not the database. It fails with the same text as with_db,
// so a caller sees one error for a missing state whichever way a command reaches it. The reference
// is good for as long as the context holds the state.
AppState& state_of(CommandContext& ctx) {
  if (!ctx.state) throw CommandError("state not managed");
  return *ctx.state;
}

template <typename T>
ojson to_ojson_list(const std::vector<T>& rows) {
  // Starting from an array, not a default value, makes an empty list answer [] where a default
  // ojson would be null.
  ojson out = ojson::array();
  for (const auto& r : rows) out.push_back(to_ojson(r));
  return out;
}

template <typename T>
ojson to_ojson_or_null(const std::optional<T>& v) {
  // Both arms must have one type, hence the explicit ojson around nullptr. An empty optional
  // becomes an answer of null, not an error.
  return v ? to_ojson(*v) : ojson(nullptr);
}

const CommandSpec kRows[] = {
  // ---- kiosk mode, the LAN status and the connected devices ----
  {"get_kiosk_settings", {}, [](CommandContext& ctx, const Args&) {
    return with_db(ctx, [](db::Connection& c) { return to_ojson(load_kiosk_settings(c)); });
  }},
  {"update_kiosk_settings", {required_arg("enabled"), required_arg("showOnLogin"), optional_arg("pin")},
   [](CommandContext& ctx, const Args& a) {
     const bool enabled = a.required<bool>("enabled");
     const bool show_on_login = a.required<bool>("showOnLogin");
     // Trimming comes before hashing, so spaces around a typed PIN do not become part of it.
     // Without a PIN nothing is hashed, and the update gets an empty optional that it can tell
     // from a new hash.
     const auto pin = text::trim_to_option(a.optional<std::string>("pin"));
     // Hashing is slow by design: done before the lock.
     const std::optional<std::string> pin_hash = pin ? std::optional(secrets::hash_secret(*pin)) : std::nullopt;
     return with_db(ctx, [&](db::Connection& c) {
       update_kiosk_switches(c, enabled, show_on_login, pin_hash);
       return ojson(nullptr);
     });
   }},
  {"get_kiosk_lan_status", {}, [](CommandContext& ctx, const Args&) {
    // The lambda returns by value, so the status is copied under its guard and the JSON is built
    // afterwards from the copy, without holding up whoever updates the status.
    const LanApiStatus copy = state_of(ctx).with_lan_status([](LanApiStatus& s) { return s; });
    return lan_status_to_json(copy);
  }},
  {"get_connected_kiosks", {}, [](CommandContext& ctx, const Args&) {
    // Copied out in the same way. A std::set gives its entries once each and sorted as text, so an
    // ending of 12 comes before an ending of 2.
    const auto copy = state_of(ctx).with_kiosks([](std::set<std::string>& s) { return s; });
    ojson out = ojson::array();
    for (const auto& ip : copy) out.push_back(ip);
    return out;
  }},
  {"register_kiosk_device", {required_arg("ip")}, [](CommandContext& ctx, const Args& a) {
    const auto ip = a.required<std::string>("ip");
    // Inserting an address that is already there changes nothing, so a device may register
    // repeatedly.
    state_of(ctx).with_kiosks([&](std::set<std::string>& s) { s.insert(ip); });
    return ojson(nullptr);
  }},

  // ---- look and screensaver ----
  {"get_kiosk_display_settings", {}, [](CommandContext& ctx, const Args&) {
    return with_db(ctx, [](db::Connection& c) { return to_ojson(load_kiosk_display_config(c)); });
  }},
  {"update_kiosk_display_settings", {required_arg("config")}, [](CommandContext& ctx, const Args& a) {
    // The config is normalized and turned into text before the locks are taken. The answer is the
    // normalized config, so the screen shows what was stored, which may differ from what it sent.
    const auto config = normalize_kiosk_display_config(a.required<KioskDisplayConfig>("config"));
    const std::string stored = kiosk_display_config_to_text(config);
    return with_db(ctx, [&](db::Connection& c) {
      store_kiosk_display_config(c, stored);
      return to_ojson(config);
    });
  }},
  {"get_kiosk_screensaver_settings", {}, [](CommandContext& ctx, const Args&) {
    return with_db(ctx, [](db::Connection& c) { return to_ojson(load_kiosk_screensaver_config(c)); });
  }},
  {"update_kiosk_screensaver_settings", {required_arg("config")}, [](CommandContext& ctx, const Args& a) {
    const auto config = normalize_kiosk_screensaver_config(a.required<KioskScreensaverConfig>("config"));
    // Here the answer is what the save returns, so the caller should show that and not its own
    // input.
    return with_db(ctx, [&](db::Connection& c) { return to_ojson(save_kiosk_screensaver_config(c, config)); });
  }},

  // ---- kiosk PIN and its log ----
  {"verify_kiosk_security_pin", {required_arg("pin"), optional_arg("source", kKioskVerifySourceCommand)},
   [](CommandContext& ctx, const Args& a) {
     const auto pin = a.required<std::string>("pin");
     const auto source = a.with_default<std::string>("source");
     // The lock is held to read the stored PIN and to log the check, never during the verification.
     auto under_lock = [&ctx](auto&& f) { return with_db(ctx, f); };
     // The checker gets a function that takes the locks, not a connection, and so decides itself
     // when to hold them; wrapping this call in with_db would undo that. The source text comes
     // from the caller, but the caller kind is fixed here and no argument can change it.
     return ojson(check_kiosk_pin(under_lock, pin, source, KioskPinCaller::command));
   }},
  {"update_kiosk_security_pin",
   {required_arg("currentPin"), required_arg("newPin"), optional_arg("source", kKioskChangeSource)},
   [](CommandContext& ctx, const Args& a) {
     const auto current = a.required<std::string>("currentPin");
     const auto new_pin = a.required<std::string>("newPin");
     const auto source = a.with_default<std::string>("source");
     // Validation runs first, so a refused PIN costs no hashing, and the hash is made from the
     // value the validation returns. Hashing is slow, so it is finished before any lock is taken.
     const std::string hashed = secrets::hash_secret(validate_new_kiosk_pin(new_pin));
     auto under_lock = [&ctx](auto&& f) { return with_db(ctx, f); };
     // The current PIN goes in as typed, to be compared with the stored one, while the new one
     // goes in only as its hash. As above, the callee takes the locks itself through under_lock.
     change_kiosk_pin(under_lock, current, hashed, source);
     return ojson(nullptr);
   }},
  // Whether the kiosk PIN is still the one a new store starts with (which anyone may know). The answer is
  // only true or false; the PIN itself never leaves the back end.
  {"get_kiosk_pin_is_default", {}, [](CommandContext& ctx, const Args&) {
    // Only the read holds the locks; the comparison runs on the copy after they are released.
    const auto stored = with_db(ctx, [](db::Connection& c) { return read_stored_kiosk_pin(c); });
    return ojson(kiosk_pin_matches_stored(stored, KORVANE_DEFAULT_PIN));
  }},
  {"list_kiosk_security_logs", {optional_arg("limit", 200)}, [](CommandContext& ctx, const Args& a) {
    const auto limit = a.optional<std::int64_t>("limit");
    return with_db(ctx, [&](db::Connection& c) { return to_ojson_list(list_kiosk_security_logs(c, limit)); });
  }},

  // ---- session ids and receipts ----
  {"get_kiosk_session_receipt", {required_arg("sessionId")}, [](CommandContext& ctx, const Args& a) {
    const auto session_id = a.required<std::string>("sessionId");
    // A blank id is answered without touching the database, with the same null as a session that
    // has no receipt.
    if (text::is_blank(session_id)) return ojson(nullptr);
    return with_db(ctx,
                   [&](db::Connection& c) { return to_ojson_or_null(current_kiosk_session_receipt(c, session_id)); });
  }},
  {"acknowledge_kiosk_session_receipt", {required_arg("sessionId"), optional_arg("reference")},
   [](CommandContext& ctx, const Args& a) {
     const auto session_id = a.required<std::string>("sessionId");
     const auto reference = a.optional<std::string>("reference");
     // Nothing is acknowledged for a blank id, yet the answer is the same null as after a real
     // acknowledgement, so the caller cannot tell them apart.
     if (text::is_blank(session_id)) return ojson(nullptr);
     return with_db(ctx, [&](db::Connection& c) {
       acknowledge_kiosk_session_receipt(c, session_id, reference);
       return ojson(nullptr);
     });
   }},
  {"get_next_kiosk_session_id", {}, [](CommandContext& ctx, const Args&) {
    return with_db(ctx, [](db::Connection& c) { return ojson(new_kiosk_session_id(c)); });
  }},

  // ---- the order queue ----
  {"create_kiosk_order", {required_arg("request")}, [](CommandContext& ctx, const Args& a) {
    const auto request = a.required<CreateKioskOrderRequest>("request");
    // Runs through with_db_writing, so keep to that form when changing this row; AppState states
    // what it adds for a body that writes.
    return with_db_writing(ctx, [&](db::Connection& c) { return to_ojson(insert_kiosk_order(c, request)); });
  }},
  {"list_kiosk_orders", {optional_arg("statuses"), optional_arg("limit", 120)},
   [](CommandContext& ctx, const Args& a) {
     // Absent statuses stay an empty optional, which is distinct from an empty array sent by the
     // caller.
     const auto statuses = a.optional<std::vector<std::string>>("statuses");
     const auto limit = a.with_default<std::int64_t>("limit");
     return with_db(ctx, [&](db::Connection& c) { return to_ojson_list(query_kiosk_orders(c, statuses, limit)); });
   }},
  {"get_kiosk_order", {required_arg("orderId")}, [](CommandContext& ctx, const Args& a) {
    const auto id = a.required<std::int64_t>("orderId");
    // An id that finds no order answers null, so the caller must test for it.
    return with_db(ctx, [&](db::Connection& c) { return to_ojson_or_null(fetch_kiosk_order(c, id)); });
  }},
  {"update_kiosk_order_status", {required_arg("orderId"), required_arg("status")},
   [](CommandContext& ctx, const Args& a) {
     const auto id = a.required<std::int64_t>("orderId");
     const auto status = a.required<std::string>("status");
     // The status is passed on as plain text; which values are accepted is decided in
     // set_kiosk_order_status.
     return with_db(ctx, [&](db::Connection& c) { return to_ojson(set_kiosk_order_status(c, id, status)); });
   }},
};

}  // namespace

// Adding a row to kRows is enough to publish it, since the span takes its length from the array.
const CommandFamily kKioskCommands = kRows;

}  // namespace korvane
