// Store registration, the store-exists check, the owner PIN check, the store profile and the owner
// notification cache.
#include "lib/secrets.hpp"
#include "support/test_support.hpp"

using namespace korvane;
using namespace korvane::testing;

namespace {

// Arguments of register_store under their camelCase names. Keys in extra replace the defaults, so
// a test can put in a bad value; leaving a key out takes a separate erase. The token follows the
// name: "Alpha" gives "tok-Alpha".
json registration(const std::string& name, const std::string& pin, json extra = json::object()) {
  json a = {{"storeName", name},  {"ownerName", "Ana Cruz"}, {"address", "12 Rizal St"}, {"barangay", "San Roque"},
            {"city", "Pasig"},    {"province", "Metro Manila"}, {"zipCode", "1600"},      {"country", "Philippines"},
            {"email", "ana@example.com"}, {"password", "s3cret pass"}, {"pin", pin},   {"systemToken", "tok-" + name}};
  a.update(extra);
  return a;
}

// Input of update_store_profile, whose keys are snake_case, unlike those of registration. The
// password is null by default, which leaves the stored one as it is; barangay may be empty but
// must be a string.
json profile_input(json extra = json::object()) {
  json in = {{"store_name", "New Name"}, {"owner_name", "Ben"},    {"address", "1 Main"}, {"barangay", ""},
             {"city", "Cebu"},           {"province", "Cebu"},     {"zip_code", "6000"},  {"country", "PH"},
             {"password", nullptr}};
  in.update(extra);
  return in;
}

// One notification as upsert_cached_notifications takes it. The metadata is a string that holds
// JSON text, not a nested object, and may be left out; sent_at may not.
json notice(const std::string& id, json extra = json::object()) {
  json n = {{"id", id},           {"title", "T " + id}, {"message", "M"},      {"level", "info"},
            {"audience", "owner"}, {"sent_at", "2026-05-01T10:00:00Z"},     {"metadata_json", "{\"a\":1}"}};
  n.update(extra);
  return n;
}


class StoreOwnerTest : public AppFixture {
 protected:
  // Reads one column of the settings row straight from the database, so that hashes the commands
  // hold back can be checked. It needs a registered store and a text value, since get<std::string>
  // accepts nothing but a JSON string.
  std::string stored(const std::string& column) {
    return rows("SELECT " + column + " FROM store_settings")[0][0].get<std::string>();
  }
};

}  // namespace

// ---- registration, store check and PIN ----

TEST_F(StoreOwnerTest, RegistrationAndSummary) {
  // Without a store the two commands differ: the check answers null, while the PIN check fails for
  // want of a row to compare with.
  EXPECT_TRUE(ok("check_has_store").is_null());
  EXPECT_EQ(err("verify_pin", {{"pin", "1234"}}), "Query returned no rows");

  EXPECT_EQ(ok("register_store", registration("Alpha", " 4321")).dump(), "\"Store synchronized successfully!\"");
  auto summary = ok("check_has_store");
  // Comparing the text instead of the value also fixes the order of the keys and rules out extra
  // ones.
  EXPECT_EQ(summary.dump(),
            R"({"store_name":"Alpha","owner_name":"Ana Cruz","email":"ana@example.com","kiosk_show_on_login":false,)"
            R"("system_token":"tok-Alpha","notifications_last_synced_at":null})");

  // Secrets are stored only as Argon2id hashes, never as typed.
  EXPECT_EQ(stored("password").rfind("$argon2id$", 0), 0u);
  // A backward search from position 0 can match only at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(stored("pin").rfind("$argon2id$", 0), 0u);
  EXPECT_NE(stored("pin"), " 4321");
  // The encoded hash also holds a salt and its parameters, so a secret is checked through
  // secret_matches and not by comparing strings.
  EXPECT_TRUE(secrets::secret_matches(stored("password"), "s3cret pass"));

  struct Case {
    std::string pin;
    bool ok;
  };
  // Blanks are part of the PIN: it was registered as " 4321", so neither "4321" nor " 4321 "
  // matches. A wrong PIN is an answer of false, not an error.
  for (const Case& c : std::vector<Case>{{" 4321", true}, {"4321", false}, {" 4321 ", false}, {"", false}}) {
    EXPECT_EQ(ok("verify_pin", {{"pin", c.pin}}), c.ok) << "[" << c.pin << "]";
  }
  // No answer of the store commands carries a hash.
  for (const char* cmd : {"check_has_store", "get_store_profile"}) {
    EXPECT_EQ(ok(cmd).dump().find("argon2"), std::string::npos) << cmd;
  }
}

TEST_F(StoreOwnerTest, SecondRegistrationReplacesTheFirst) {
  ok("register_store", registration("Alpha", "1111"));
  // These values differ from those of a fresh registration, so anything carried over from Alpha
  // would show in the row read below.
  exec("UPDATE store_settings SET kiosk_enabled = 1, kiosk_show_on_login = 1, "
       "notifications_last_synced_at = '2026-01-01 00:00:00', kiosk_display_config_json = '{}'");
  EXPECT_EQ(ok("check_has_store")["kiosk_show_on_login"], true);

  ok("register_store", registration("Beta", ""));
  EXPECT_EQ(rows("SELECT id, store_name, system_token, kiosk_enabled, kiosk_show_on_login, "
                 "notifications_last_synced_at, kiosk_display_config_json FROM store_settings"),
            json::parse(R"([[1,"Beta","tok-Beta",0,0,null,null]])"));
  // The kiosk PIN is back to the default, stored hashed like any other PIN.
  const std::string kiosk_pin = rows("SELECT kiosk_pin FROM store_settings")[0][0].get<std::string>();
  EXPECT_TRUE(secrets::is_hashed_secret(kiosk_pin)) << kiosk_pin;
  EXPECT_EQ(ok("verify_kiosk_security_pin", {{"pin", KORVANE_DEFAULT_PIN}}), true);
  EXPECT_EQ(ok("verify_pin", {{"pin", "1111"}}), false);
  // Beta was registered with an empty PIN, so the empty string matches and a single blank does
  // not.
  EXPECT_EQ(ok("verify_pin", {{"pin", ""}}), true);
  EXPECT_EQ(ok("verify_pin", {{"pin", " "}}), false);
}

// Only texts that still equal the program's default are filled in from the store. That is why the
// footer keeps "Tindahan ni Aling Nena" after Beta registers: it is no longer the default,
// although the owner never typed it.
TEST_F(StoreOwnerTest, ReceiptDesignCarriesTheStoreName) {
  auto receipt = [&] {
    auto r = ok("get_receipt_settings");
    return std::make_pair(r["business_name"].get<std::string>(), r["footer_text"].get<std::string>());
  };
  using Texts = std::pair<std::string, std::string>;
  // Before any store the design carries the program's own name.
  EXPECT_EQ(receipt(), Texts("Korvane POS", "Thank you for choosing Korvane POS."));

  ok("register_store", registration("Tindahan ni Aling Nena", "1111"));
  EXPECT_EQ(receipt(), Texts("Tindahan ni Aling Nena", "Thank you for choosing Tindahan ni Aling Nena."));

  // What the owner typed is never replaced, by a later registration or a later start.
  json input = ok("get_receipt_settings");
  // Without updated_at the answer serves as a complete input, so the save changes nothing but the
  // business name.
  input.erase("updated_at");
  input["business_name"] = "Nena's";
  ok("save_receipt_settings", {{"input", input}});
  ok("register_store", registration("Beta", "1111"));
  restart();
  EXPECT_EQ(receipt(), Texts("Nena's", "Thank you for choosing Tindahan ni Aling Nena."));

  // A shop registered before the design learnt the store's name (or restored from such a backup) gets it at
  // the next start; a store without a name leaves the default.
  exec("UPDATE receipt_settings SET business_name = 'Korvane POS', footer_text = 'Thank you for choosing Korvane POS.'");
  // A name made of blanks counts as no name. Outer blanks are trimmed from a real one, so " Gamma
  // Store " below arrives as "Gamma Store".
  exec("UPDATE store_settings SET store_name = '  '");
  restart();
  EXPECT_EQ(receipt(), Texts("Korvane POS", "Thank you for choosing Korvane POS."));
  exec("UPDATE store_settings SET store_name = ' Gamma Store '");
  restart();
  EXPECT_EQ(receipt(), Texts("Gamma Store", "Thank you for choosing Gamma Store."));
}

// The owner home's figures are the stored sales of the Manila day and of its month up to it.
TEST_F(StoreOwnerTest, OwnerSummaryHoldsTheStoredFigures) {
  exec(kCoffeeMenuSql);
  // Stock equal to the reorder level already counts as low, and archived items do not count, which
  // gives 2. The figure is the same for each day asked, because it describes the stock now and not
  // on that day.
  exec("UPDATE inventory_items SET reorder_level = CASE id WHEN 1 THEN 50 WHEN 3 THEN 5 WHEN 4 THEN 10 WHEN 6 THEN 20 "
       "ELSE 0 END;"  // low: Coffee (50 of 50), Rice (10 of 10); Cup has 10 of 5; Old is archived
       "INSERT INTO sales_transactions (reference, subtotal, total, payment_method_code, amount_paid, created_at) VALUES "
       "('A', 100, 100.005, 'cash', 101, '2026-03-09 16:00:00'),"   // Manila 00:00 of 10 March
       "('B', 50, 50, 'gcash', 50, '2026-03-10 15:59:59'),"          // Manila 23:59:59 of 10 March
       "('C', 20, 20, 'cash', 20, '2026-03-10 16:00:00'),"           // Manila 00:00 of 11 March
       "('D', 7, 7, 'card', 7, '2026-02-28 16:00:00'),"              // Manila 00:00 of 1 March
       "('E', 3, 3, 'cash', 3, '2026-02-28 15:59:59'),"              // Manila 28 February
       "('F', 9, 9, 'cash', 9, '2026-03-10T07:30:00+08:00');");      // its own zone: 10 March
  struct Case {
    const char* day;
    const char* expected;
  };
  // Manila is eight hours ahead of UTC, so its 10 March runs from 16:00 UTC on the 9th to just
  // before 16:00 on the 10th. A, B and F make 100.005 + 50 + 9 = 159.005, given as 159.01. The
  // month adds D's 7 for 166.01 and four sales. C enters only when the 11th is asked for, and E
  // belongs to February.
  const std::vector<Case> cases = {
      {"2026-03-10", R"({"day":"2026-03-10","today_sales_total":159.01,"today_sales_count":3,)"
                     R"("month_sales_total":166.01,"month_sales_count":4,"low_stock_count":2})"},
      {"2026-03-11", R"({"day":"2026-03-11","today_sales_total":20.0,"today_sales_count":1,)"
                     R"("month_sales_total":186.01,"month_sales_count":5,"low_stock_count":2})"},
      {"2026-03-01", R"({"day":"2026-03-01","today_sales_total":7.0,"today_sales_count":1,)"
                     R"("month_sales_total":7.0,"month_sales_count":1,"low_stock_count":2})"},
      {"2026-04-01", R"({"day":"2026-04-01","today_sales_total":0.0,"today_sales_count":0,)"
                     R"("month_sales_total":0.0,"month_sales_count":0,"low_stock_count":2})"},
  };
  for (const auto& c : cases) EXPECT_EQ(ok("get_owner_summary", {{"day", c.day}}).dump(), c.expected) << c.day;
  // The alert list and the summary's count must agree on which items are low.
  EXPECT_EQ(ok("list_low_stock_alerts").size(), 2u);
  // Month and day need two digits, and nothing may follow the date, not even a time.
  for (const char* bad : {"2026-3-10", "", "2026-03-10 00:00"}) {
    EXPECT_EQ(err("get_owner_summary", {{"day", bad}}), "Dates must be written YYYY-MM-DD.") << bad;
  }
}

TEST_F(StoreOwnerTest, FailedRegistrationKeepsTheStore) {
  ok("register_store", registration("Alpha", "1111"));
  // The trigger makes the insert fail in the middle of the command. Alpha and its PIN still answer
  // afterwards, so whatever the command did to the old store before the insert has been undone.
  // Being TEMP, the trigger belongs to this connection and not to the database file.
  exec("CREATE TEMP TRIGGER refuse_store BEFORE INSERT ON store_settings "
       "BEGIN SELECT RAISE(ABORT, 'store insert refused'); END");
  EXPECT_EQ(err("register_store", registration("Beta", "2222")), "store insert refused");
  EXPECT_EQ(ok("check_has_store")["store_name"], "Alpha");
  EXPECT_EQ(ok("verify_pin", {{"pin", "1111"}}), true);
}

TEST_F(StoreOwnerTest, RegistrationArgumentRefusals) {
  json no_token = registration("A", "1");
  no_token.erase("systemToken");
  // Two faults at once: ownerName is a number and email is missing. The error names ownerName, so
  // that argument is read before email and reading stops at the first fault.
  json two_bad = registration("A", "1", {{"ownerName", 5}});
  two_bad.erase("email");
  struct Case {
    json args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {registration("A", "1", {{"barangay", nullptr}}),
       "invalid args `barangay` for command `register_store`: invalid type: null, expected a string"},
      {registration("A", "1", {{"pin", 1234}}),
       "invalid args `pin` for command `register_store`: invalid type: integer `1234`, expected a string"},
      {no_token, "invalid args `systemToken` for command `register_store`: command register_store missing required "
                 "key systemToken"},
      {two_bad, "invalid args `ownerName` for command `register_store`: invalid type: integer `5`, expected a "
                "string"},
  };
  for (const auto& c : cases) EXPECT_EQ(err("register_store", c.args), c.error);
  // A refused call leaves no row behind, so the PIN check below is refused for its arguments, not
  // for a wrong PIN.
  EXPECT_EQ(count("SELECT COUNT(*) FROM store_settings"), 0);
  EXPECT_EQ(err("verify_pin", json::object()),
            "invalid args `pin` for command `verify_pin`: command verify_pin missing required key pin");
}

// Stored text that is no hash gives false even for the identical PIN. A blob is not text at all,
// so reading the column fails before any comparison, although X'35' is the byte of the character
// "5" that is sent.
TEST_F(StoreOwnerTest, StoredPinThatIsNotAHashMatchesNothing) {
  ok("register_store", registration("Alpha", "1111"));
  exec("UPDATE store_settings SET pin = '1111'");
  EXPECT_EQ(ok("verify_pin", {{"pin", "1111"}}), false);
  exec("UPDATE store_settings SET pin = X'35'");
  EXPECT_EQ(err("verify_pin", {{"pin", "5"}}), "Invalid column type Blob at index: 0, name: pin");
}

// ---- store profile ----

TEST_F(StoreOwnerTest, ProfileWithoutStore) {
  EXPECT_TRUE(ok("get_store_profile").is_null());
  // An update needs an existing store: it fails with the missing row and does not create one.
  EXPECT_EQ(err("update_store_profile", {{"input", profile_input()}}), "Query returned no rows");
  EXPECT_EQ(count("SELECT COUNT(*) FROM store_settings"), 0);
}

TEST_F(StoreOwnerTest, ProfileReadAndUpdate) {
  ok("register_store", registration("Alpha", "1111", {{"barangay", " Old "}}));
  // Registration refuses a null barangay, so the NULL is written directly. The profile has to turn
  // it into empty text.
  exec("UPDATE store_settings SET barangay = NULL");
  auto p = ok("get_store_profile");
  // Comparing the whole list fixes the order of the keys and leaves no place for a password or
  // PIN.
  EXPECT_EQ(keys_of(p), (std::vector<std::string>{"store_name", "owner_name", "address", "barangay", "city",
                                                  "province", "zip_code", "country", "email", "system_token",
                                                  "notifications_last_synced_at"}));
  EXPECT_EQ(p["barangay"], "");
  EXPECT_TRUE(p["notifications_last_synced_at"].is_null());

  const std::string password_before = stored("password");
  // The email and pin keys are no part of this input and are ignored without an error, while the
  // store name keeps its blanks. A password of nothing but blanks, here with the wide space U+3000
  // among them, counts as not supplied.
  auto updated = ok("update_store_profile",
                    {{"input", profile_input({{"store_name", " Spaced "}, {"email", "x@y"}, {"pin", "0000"},
                                              {"password", " \t\u3000"}})}});
  EXPECT_EQ(updated["store_name"], " Spaced ");
  EXPECT_EQ(updated["email"], "ana@example.com");
  EXPECT_EQ(updated["barangay"], "");
  EXPECT_EQ(updated, ok("get_store_profile"));
  EXPECT_EQ(stored("password"), password_before);
  EXPECT_EQ(ok("verify_pin", {{"pin", "1111"}}), true);
  // The update has stored the empty text itself, so the NULL written before is gone.
  EXPECT_EQ(rows("SELECT barangay FROM store_settings"), json::parse(R"([[""]])"));

  // Null, empty text and, below, a missing key all mean that the password stays as it is.
  for (const json& pw : {json(nullptr), json("")}) {
    ok("update_store_profile", {{"input", profile_input({{"password", pw}})}});
    EXPECT_EQ(stored("password"), password_before);
  }
  json no_password = profile_input();
  no_password.erase("password");
  ok("update_store_profile", {{"input", no_password}});
  EXPECT_EQ(stored("password"), password_before);

  // A supplied password is hashed exactly as sent, blanks included.
  ok("update_store_profile", {{"input", profile_input({{"password", " new pw "}})}});
  EXPECT_EQ(stored("password").rfind("$argon2id$", 0), 0u);
  EXPECT_TRUE(secrets::secret_matches(stored("password"), " new pw "));
  EXPECT_FALSE(secrets::secret_matches(stored("password"), "new pw"));

  // The array form of nine elements updates like the object.
  auto arr = ok("update_store_profile",
                {{"input", json::array({"A", "B", "C", "D", "E", "F", "G", "H", nullptr})}});
  // Array elements are matched by position: the fourth, "D", is the barangay and the seventh, "G",
  // the zip code.
  EXPECT_EQ(arr["zip_code"], "G");
  EXPECT_EQ(arr["barangay"], "D");
}

TEST_F(StoreOwnerTest, ProfileInputRefusals) {
  ok("register_store", registration("Alpha", "1111"));
  const std::string prefix = "invalid args `input` for command `update_store_profile`: ";
  // The key style of registration is not recognised here, so store_name is reported as missing
  // although storeName is present.
  json camel = {{"storeName", "x"}, {"ownerName", "y"}};
  struct Case {
    json args;
    std::string reason;
  };
  // Nine elements are needed in the array form, and the two sides fail differently: eight are too
  // few for the struct, while ten are refused for the element left over.
  const std::vector<Case> cases = {
      {json::object(), "command update_store_profile missing required key input"},
      {{{"input", json::array({"A", "B", "C", "D", "E", "F", "G", "H"})}},
       "invalid length 8, expected struct StoreProfileUpdateInput with 9 elements"},
      {{{"input", json::array({"A", "B", "C", "D", "E", "F", "G", "H", nullptr, 1})}},
       "invalid length 10, expected fewer elements in array"},
      {{{"input", camel}}, "missing field `store_name`"},
      {{{"input", profile_input({{"barangay", nullptr}})}}, "invalid type: null, expected a string"},
      {{{"input", profile_input({{"password", 5}})}}, "invalid type: integer `5`, expected a string"},
      {{{"input", "x"}}, "invalid type: string \"x\", expected struct StoreProfileUpdateInput"},
  };
  for (const auto& c : cases) EXPECT_EQ(err("update_store_profile", c.args), prefix + c.reason) << c.args.dump();
  EXPECT_EQ(ok("get_store_profile")["store_name"], "Alpha");
}

// ---- notification cache ----

TEST_F(StoreOwnerTest, NotificationUpsertKeepsReadFlagAndFirstCachedTime) {
  ok("register_store", registration("Alpha", "1111"));
  auto first = ok("upsert_cached_notifications", {{"notifications", json::array({notice("n1"), notice("n2")})}});
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(keys_of(first[0]), (std::vector<std::string>{"id", "title", "message", "level", "audience", "sent_at",
                                                         "fetched_at", "is_read", "metadata_json", "created_at"}));
  EXPECT_EQ(first[0]["is_read"], false);
  EXPECT_EQ(first[0]["metadata_json"], "{\"a\":1}");
  EXPECT_TRUE(ok("check_has_store")["notifications_last_synced_at"].is_string());

  EXPECT_TRUE(ok("mark_notification_read", {{"notificationId", "n1"}, {"isRead", true}}).is_null());
  // Marking an unknown id is no error; it answers null just as for a cached one.
  EXPECT_TRUE(ok("mark_notification_read", {{"notificationId", "nope"}, {"isRead", true}}).is_null());
  // Old values are written into both times because two upserts in quick succession could give
  // stamps that look alike. The second upsert must leave created_at alone and replace fetched_at.
  exec("UPDATE system_notifications_cache SET created_at = '2000-01-01 00:00:00', fetched_at = 'old' WHERE id = 'n1'");

  json changed = notice("n1", {{"title", "New"}, {"level", "critical"}, {"audience", "all"},
                               {"sent_at", "2026-06-01"}});
  // Leaving the metadata out clears what was stored instead of keeping the earlier text.
  changed.erase("metadata_json");
  // The answer is the whole cache and not just the batch: one notification is sent, and two come
  // back.
  auto second = ok("upsert_cached_notifications", {{"notifications", json::array({changed})}});
  ASSERT_EQ(second.size(), 2u);
  // "2026-06-01" sorts after "2026-05-01T10:00:00Z", so n1 now comes first.
  EXPECT_EQ(second[0]["id"], "n1");
  EXPECT_EQ(second[0]["title"], "New");
  EXPECT_EQ(second[0]["level"], "critical");
  EXPECT_EQ(second[0]["is_read"], true);
  EXPECT_EQ(second[0]["created_at"], "2000-01-01 00:00:00");
  EXPECT_NE(second[0]["fetched_at"], "old");
  EXPECT_TRUE(second[0]["metadata_json"].is_null());
  EXPECT_EQ(second, ok("list_cached_notifications"));

  ok("mark_notification_read", {{"notificationId", "n1"}, {"isRead", false}});
  EXPECT_EQ(ok("list_cached_notifications")[0]["is_read"], false);
}

// The list runs from the newest sent_at down, compared as text. That puts c first although its
// clock time is an hour earlier. a and b share their sent_at, so created_at decides, later first,
// and b comes before a.
TEST_F(StoreOwnerTest, NotificationListOrderAndFlags) {
  exec("INSERT INTO system_notifications_cache (id, title, message, sent_at, created_at, is_read) VALUES "
       "('a', 't', 'm', '2026-05-01 10:00:00', '2026-05-01 00:00:01', 2),"
       "('b', 't', 'm', '2026-05-01 10:00:00', '2026-05-01 00:00:02', 1),"
       "('c', 't', 'm', '2026-05-01T09:00:00Z', '2026-05-01 00:00:00', 0)");
  auto list = ok("list_cached_notifications");
  std::vector<std::string> ids;
  for (auto& n : list) ids.push_back(n["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"c", "b", "a"}));  // 'T' sorts after ' '
  // The stored flag of a is 2, which reads as false; only the row holding 1 is given as read here.
  EXPECT_EQ(list[2]["is_read"], false);
  EXPECT_EQ(list[1]["is_read"], true);

  // This is 2 to the power of 32, which would become 0 if it were cut to 32 bits. The whole list
  // fails instead of showing the notification as unread.
  exec("UPDATE system_notifications_cache SET is_read = 4294967296 WHERE id = 'a'");
  EXPECT_EQ(err("list_cached_notifications"), "Integer 4294967296 out of range at index: 7, name: is_read");
}

TEST_F(StoreOwnerTest, NotificationBatchRefusalsWriteNothing) {
  ok("register_store", registration("Alpha", "1111"));
  const std::string prefix = "invalid args `notifications` for command `upsert_cached_notifications`: ";
  json no_sent = notice("x");
  no_sent.erase("sent_at");
  // With sentAt in place of sent_at, the required field still counts as missing.
  json camel = no_sent;
  camel["sentAt"] = "2026";
  // The array form has seven elements with the metadata last. six lacks that element and eight has
  // one too many; the seven themselves are accepted at the end of the test.
  json as_array = json::array({"arr", "t", "m", "info", "owner", "2026", nullptr});
  json six = as_array;
  six.erase(six.end() - 1);
  json eight = as_array;
  eight.push_back(1);
  struct Case {
    json batch;
    std::string reason;
  };
  // The first batch pairs a good notification with a bad one. The arguments are read in full
  // before anything is written, so the good one is not stored either and the sync time stays null.
  const std::vector<Case> cases = {
      {json::array({notice("ok"), no_sent}), "missing field `sent_at`"},
      {json::array({camel}), "missing field `sent_at`"},
      {json::array({six}), "invalid length 6, expected struct CachedNotificationInput with 7 elements"},
      {json::array({eight}), "invalid length 8, expected fewer elements in array"},
      {json::array({notice("x", {{"title", nullptr}})}), "invalid type: null, expected a string"},
      {json::array({5}), "invalid type: integer `5`, expected struct CachedNotificationInput"},
      {json::object(), "invalid type: map, expected a sequence"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(err("upsert_cached_notifications", {{"notifications", c.batch}}), prefix + c.reason) << c.batch.dump();
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM system_notifications_cache"), 0);
  EXPECT_TRUE(ok("check_has_store")["notifications_last_synced_at"].is_null());

  auto accepted = ok("upsert_cached_notifications", {{"notifications", json::array({as_array})}});
  EXPECT_EQ(accepted[0]["id"], "arr");
  EXPECT_TRUE(accepted[0]["metadata_json"].is_null());
}

// A batch that fails while it is being written keeps what went in before, unlike one refused while
// its arguments are read. n1 and n2 stay, n3 to n5 are not stored, and the sync time is not set.
TEST_F(StoreOwnerTest, NotificationBatchStopsAtFirstFailure) {
  ok("register_store", registration("Alpha", "1111"));
  exec("CREATE TEMP TRIGGER refuse_n3 BEFORE INSERT ON system_notifications_cache WHEN NEW.id = 'n3' "
       "BEGIN SELECT RAISE(ABORT, 'notice refused'); END");
  json batch = json::array();
  for (int i = 1; i <= 5; ++i) batch.push_back(notice("n" + std::to_string(i)));
  EXPECT_EQ(err("upsert_cached_notifications", {{"notifications", batch}}), "notice refused");
  EXPECT_EQ(rows("SELECT id FROM system_notifications_cache ORDER BY id"), json::parse(R"([["n1"],["n2"]])"));
  EXPECT_TRUE(ok("check_has_store")["notifications_last_synced_at"].is_null());
}

// Notifications can be cached before any store exists; no settings row is created just to hold the
// sync time.
TEST_F(StoreOwnerTest, NotificationBatchWithoutStoreAndEmptyBatch) {
  auto list = ok("upsert_cached_notifications", {{"notifications", json::array({notice("n1")})}});
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM store_settings"), 0);

  ok("register_store", registration("Alpha", "1111"));
  // An empty batch still counts as a sync: it sets the time and answers with n1, which the
  // registration in between has left in the cache.
  auto again = ok("upsert_cached_notifications", {{"notifications", json::array()}});
  EXPECT_EQ(again.size(), 1u);
  const auto stamp = ok("get_store_profile")["notifications_last_synced_at"];
  ASSERT_TRUE(stamp.is_string());
  EXPECT_EQ(stamp.get<std::string>().size(), 19u);  // YYYY-MM-DD HH:MM:SS
}

TEST_F(StoreOwnerTest, KioskPinStoredInPlainFormIsHashedAtStart) {
  // A store registered before the kiosk PIN was hashed at registration keeps the column default.
  exec("INSERT INTO store_settings (id, store_name) VALUES (1, 'Old')");
  // The default PIN is pasted between two raw strings, which the compiler joins into one JSON
  // text. This works only while the macro is a string literal.
  EXPECT_EQ(rows("SELECT kiosk_pin FROM store_settings"), json::parse(R"([[")" KORVANE_DEFAULT_PIN R"("]])"));
  restart();
  const std::string stored = rows("SELECT kiosk_pin FROM store_settings")[0][0].get<std::string>();
  EXPECT_TRUE(secrets::is_hashed_secret(stored)) << stored;
  // Blanks around the PIN are ignored by the kiosk check, whereas verify_pin treats them as part
  // of the PIN.
  EXPECT_EQ(ok("verify_kiosk_security_pin", {{"pin", std::string(" ") + KORVANE_DEFAULT_PIN + " "}}), true);
  EXPECT_EQ(ok("verify_kiosk_security_pin", {{"pin", "0000"}}), false);
  restart();  // hashed once: a second start leaves it as it is
  EXPECT_EQ(rows("SELECT kiosk_pin FROM store_settings")[0][0], stored);
}
