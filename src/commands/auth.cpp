// Store registration, the store-exists check and the owner PIN check.
#include "commands/command_table.hpp"
#include "backend/repositories/receipt_settings.hpp"
#include "backend/repositories/settings.hpp"
#include "lib/secrets.hpp"

namespace korvane {

namespace {

// Each row holds a command's name, its declared arguments and its handler. A handler may read only
// keys declared in its row, since Args throws a logic_error for others.
const CommandSpec kRows[] = {
  {"check_has_store", {}, [](CommandContext& ctx, const Args&) {
    auto summary = with_db(ctx, [](db::Connection& c) { return load_store_account(c); });
    return to_ojson(summary);
  }},

  {"register_store",
   {required_arg("storeName"), required_arg("ownerName"), required_arg("address"), required_arg("barangay"),
    required_arg("city"), required_arg("province"), required_arg("zipCode"), required_arg("country"),
    required_arg("email"), required_arg("password"), required_arg("pin"), required_arg("systemToken")},
   [](CommandContext& ctx, const Args& a) {
     // All arguments are read before any hashing, so a missing or mistyped one is refused without
     // paying for it.
     StoreRegistration r;
     r.store_name = a.required<std::string>("storeName");
     r.owner_name = a.required<std::string>("ownerName");
     r.address = a.required<std::string>("address");
     r.barangay = a.required<std::string>("barangay");
     r.city = a.required<std::string>("city");
     r.province = a.required<std::string>("province");
     r.zip_code = a.required<std::string>("zipCode");
     r.country = a.required<std::string>("country");
     r.email = a.required<std::string>("email");
     // Password and PIN stay in locals; only their hashes go into the registration record.
     const auto password = a.required<std::string>("password");
     const auto pin = a.required<std::string>("pin");
     r.system_token = a.required<std::string>("systemToken");
     // Hashing is slow by design: done before the lock is taken.
     r.password_hash = secrets::hash_secret(password);
     r.pin_hash = secrets::hash_secret(pin);
     r.kiosk_pin_hash = secrets::hash_secret(KORVANE_DEFAULT_PIN);
     // Both steps share one with_db call, so the connection is not given up between replacing the
     // store and filling in the receipt name.
     with_db(ctx, [&](db::Connection& c) {
       replace_store(c, r);
       fill_receipt_store_name(c);
     });
     return ojson("Store synchronized successfully!");
   }},

  {"verify_pin", {required_arg("pin")}, [](CommandContext& ctx, const Args& a) {
    const auto pin = a.required<std::string>("pin");
    // Only the stored hash is fetched under the lock, copied out for the slow comparison.
    const std::string stored = with_db(ctx, [](db::Connection& c) { return read_owner_pin_hash(c); });
    // Only a hashed value can match; the check runs outside the lock.
    const bool matches = secrets::is_hashed_secret(stored) && secrets::secret_matches(stored, pin);
    // A wrong PIN is an ordinary false answer, not an error.
    return ojson(matches);
  }},
};

}  // namespace

// The table itself is local to this file; its commands are handed out through this constant.
const CommandFamily kAuthCommands = kRows;

}  // namespace korvane
