// Payment methods, payment QR profiles and the receipt design.
#include "backend/repositories/receipt_settings.hpp"
#include "support/test_support.hpp"

using namespace korvane;
using namespace korvane::testing;

namespace {

// Builds one entry without metadata_json, so a test that uses it as it is also covers the absent
// key. Tests that need metadata add the key themselves.
json method(const std::string& code, const std::string& name, bool enabled = true, bool ref = false,
            std::int64_t order = 0) {
  return json{{"method_code", code}, {"display_name", name}, {"is_enabled", enabled}, {"requires_reference", ref},
              {"sort_order", order}};
}


}  // namespace

class PaymentMethodsTest : public AppFixture {
 protected:
  // Reads the table directly, so a refusal test sees what is stored and not what a command
  // answers. The time stamps are left out, and ordering by id keeps two snapshots comparable when
  // sort_order changes.
  json method_rows() {
    return db([](db::Connection& c) {
      return query_rows(c,
                        "SELECT method_code, display_name, is_enabled, requires_reference, sort_order, metadata_json "
                        "FROM payment_methods ORDER BY id");
    });
  }
};

TEST_F(PaymentMethodsTest, SeedRowsListedInOrderWithEveryKey) {
  auto list = ok("list_payment_methods");
  ASSERT_EQ(list.size(), 4u);
  // The order of the keys is part of the check, since the vectors are compared element by element.
  EXPECT_EQ(keys_of(list[0]), (std::vector<std::string>{"id", "method_code", "display_name", "is_enabled",
                                                        "requires_reference", "sort_order", "metadata_json",
                                                        "created_at", "updated_at"}));
  std::vector<std::string> codes;
  for (auto& m : list) codes.push_back(m["method_code"]);
  EXPECT_EQ(codes, (std::vector<std::string>{"cash", "gcash", "maya", "bank_transfer"}));
  EXPECT_EQ(list[0]["display_name"], "Cash");
  EXPECT_EQ(list[0]["requires_reference"], false);
  EXPECT_EQ(list[1]["requires_reference"], true);
  EXPECT_TRUE(list[0]["metadata_json"].is_null());
}

TEST_F(PaymentMethodsTest, SaveNormalisesAndUpdatesInPlace) {
  // The two entries are sent against their sort order. The answer follows the order sent, gcash
  // then card, while the list read afterwards follows sort_order.
  auto saved = ok("save_payment_methods",
                  {{"methods", json::array({method("  GCash ", " GCash Wallet ", true, true, 2),
                                            method("CARD", "Card", true, false, 0)})}});
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0]["method_code"], "gcash");
  EXPECT_EQ(saved[0]["display_name"], "GCash Wallet");
  // The code is trimmed and lower-cased before the lookup, so "  GCash " finds the seeded gcash
  // row and keeps its id 2. An insert would have given a new id.
  EXPECT_EQ(saved[0]["id"], 2);
  EXPECT_EQ(saved[1]["method_code"], "card");
  // The four seeded rows hold the ids up to 4, so a larger id shows that card was inserted.
  EXPECT_GT(saved[1]["id"].get<std::int64_t>(), 4);
  // card (sort 0) first; maya untouched.
  auto list = ok("list_payment_methods", {{"includeDisabled", nullptr}});
  EXPECT_EQ(list[0]["method_code"], "card");
  // Maya was at index 2 in the seeded list. The new card row at the front moves it to index 3, and
  // its absence from the saved list neither deletes nor changes it.
  EXPECT_EQ(list[3]["display_name"], "Maya");
}

TEST_F(PaymentMethodsTest, MetadataStoredExactlyAndClearedWhenAbsent) {
  auto m = method("cash", "Cash", true, false, 1);
  // Metadata is opaque text: it is not parsed as JSON and, unlike the code and the display name,
  // not trimmed.
  m["metadata_json"] = "  not json ";
  EXPECT_EQ(ok("save_payment_methods", {{"methods", json::array({m})}})[0]["metadata_json"], "  not json ");
  // An empty text is a value of its own here and must not turn into null.
  m["metadata_json"] = "";
  EXPECT_EQ(ok("save_payment_methods", {{"methods", json::array({m})}})[0]["metadata_json"], "");
  // The entry has no metadata_json key, so the save overwrites the empty text stored just before
  // with null. Leaving the key out therefore does not mean keeping the old value.
  EXPECT_TRUE(ok("save_payment_methods", {{"methods", json::array({method("cash", "Cash")})}})[0]["metadata_json"]
                  .is_null());
}

TEST_F(PaymentMethodsTest, RefusalsInOrderAndNothingWritten) {
  struct Case {
    json methods;
    std::string error;
  };
  // Where a case has two entries, the first would be a valid change by itself, such as renaming
  // Cash to Till. A save that wrote entries while still checking the list would leave that name
  // behind. Codes are compared after normalising, so "Maya" and "maya" are duplicates, and a
  // no-break space counts as blank.
  const std::vector<Case> cases = {
      {json::array(), "At least one payment method is required."},
      {json::array({method("cash", "Till"), method(" \u00a0", "x")}), "Payment method code is required."},
      {json::array({method("Maya", "Maya 2"), method("maya", "x")}), "Duplicate payment method code 'maya'."},
      {json::array({method("cash", "Till"), method("gcash", " \t")}), "Payment method display name is required."},
      // the code is checked before the display name
      {json::array({method("", "")}), "Payment method code is required."},
  };
  // One snapshot serves every case, because no case may change the table.
  const json before = method_rows();
  for (const auto& c : cases) {
    EXPECT_EQ(err("save_payment_methods", {{"methods", c.methods}}), c.error) << c.methods.dump();
    EXPECT_EQ(method_rows(), before) << c.methods.dump();
  }
}

TEST_F(PaymentMethodsTest, ArgumentsRefusedByTheReader) {
  EXPECT_EQ(err("save_payment_methods"),
            "invalid args `methods` for command `save_payment_methods`: command save_payment_methods missing required "
            "key methods");
  // An entry may also be sent as an array of its fields in order, and then the length must match.
  // The six elements are the five that method() sets plus metadata_json.
  EXPECT_EQ(err("save_payment_methods", {{"methods", json::array({json::array({"cash", "Cash", true})})}}),
            "invalid args `methods` for command `save_payment_methods`: invalid length 3, expected struct "
            "PaymentMethodInput with 6 elements");
  auto m = method("cash", "Cash");
  // The column takes whole numbers, and 1.5 is refused by its JSON type instead of being rounded
  // or cut.
  m["sort_order"] = 1.5;
  EXPECT_EQ(err("save_payment_methods", {{"methods", json::array({m})}}),
            "invalid args `methods` for command `save_payment_methods`: invalid type: floating point `1.5`, expected "
            "i64");
  EXPECT_EQ(err("list_payment_methods", {{"includeDisabled", 1}}),
            "invalid args `includeDisabled` for command `list_payment_methods`: invalid type: integer `1`, expected a "
            "boolean");
}

TEST_F(PaymentMethodsTest, EnabledListKeepsOnlyStoredOne) {
  ok("save_payment_methods", {{"methods", json::array({method("maya", "Maya", false, true, 3)})}});
  // No command stores a 2 here, so the row is changed by SQL. The enabled list must test for
  // exactly 1; a test for non-zero would let gcash through.
  db([](db::Connection& c) { c.execute("UPDATE payment_methods SET is_enabled = 2 WHERE method_code = 'gcash'"); });
  auto enabled = ok("list_enabled_payment_methods");
  ASSERT_EQ(enabled.size(), 2u);
  EXPECT_EQ(enabled[0]["method_code"], "cash");
  EXPECT_EQ(enabled[1]["method_code"], "bank_transfer");
  // Passing false for includeDisabled must give the same rows as the separate command. Without the
  // argument, as in the next call, disabled methods are included.
  EXPECT_EQ(ok("list_payment_methods", {{"includeDisabled", false}}), enabled);
  auto all = ok("list_payment_methods");
  EXPECT_EQ(all[1]["is_enabled"], false);  // stored 2 reads as false
}

TEST_F(PaymentMethodsTest, EditsSurviveRestartAndMissingSeedComesBack) {
  // Changes several fields of a seeded row at once, so that a seed step which overwrites existing
  // rows would show in at least one of them.
  ok("save_payment_methods", {{"methods", json::array({method("cash", "Till", false, true, 9)})}});
  db([](db::Connection& c) { c.execute("DELETE FROM payment_methods WHERE method_code = 'maya'"); });
  // Opening the database again runs the seeding. It adds the deleted maya row with its seeded name
  // but leaves the edited cash row alone.
  restart();
  auto list = ok("list_payment_methods");
  ASSERT_EQ(list.size(), 4u);
  // With sort order 9 cash has moved behind the other seeded methods, which puts gcash at index 0
  // and the restored maya at index 1.
  EXPECT_EQ(list[3]["method_code"], "cash");
  EXPECT_EQ(list[3]["display_name"], "Till");
  EXPECT_EQ(list[3]["is_enabled"], false);
  EXPECT_EQ(list[1]["method_code"], "maya");
  EXPECT_EQ(list[1]["display_name"], "Maya");
}

class PaymentQrTest : public AppFixture {
 protected:
  // The time stamps are left out here as well, so the refusal test compares content.
  json qr_rows() {
    return db([](db::Connection& c) {
      return query_rows(c, "SELECT method_code, display_name, qr_payload_url, is_enabled FROM payment_qr_settings "
                           "ORDER BY id");
    });
  }
};

// The url argument has three forms: a text, an explicit null, or a discarded value, which leaves
// the key out of the object. A plain null could not stand for the absent key, because both forms
// have to be tested.
json qr(const std::string& code, const std::string& name, json url, bool enabled) {
  json o{{"method_code", code}, {"display_name", name}, {"is_enabled", enabled}};
  if (!url.is_discarded()) o["qr_payload_url"] = url;
  return o;
}

TEST_F(PaymentQrTest, SeedRowsAndListOrder) {
  auto list = ok("list_payment_qr_settings");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(keys_of(list[0]), (std::vector<std::string>{"id", "method_code", "display_name", "qr_payload_url",
                                                        "is_enabled", "created_at", "updated_at"}));
  EXPECT_EQ(list[0]["method_code"], "bank_transfer");
  EXPECT_EQ(list[1]["method_code"], "gcash");
  EXPECT_EQ(list[2]["method_code"], "maya");
  EXPECT_TRUE(list[0]["qr_payload_url"].is_null());
  // No seeded profile has the code cash, so this inserts a row. It appears between bank_transfer
  // and gcash, which shows an alphabetical list and not one in order of insertion.
  ok("save_payment_qr_settings", {{"settings", json::array({qr(" CASH ", "Cash", nullptr, true)})}});
  list = ok("list_payment_qr_settings");
  EXPECT_EQ(list[1]["method_code"], "cash");
  EXPECT_EQ(list[1]["is_enabled"], true);
}

TEST_F(PaymentQrTest, UrlTrimmedAndBlankFormsStoredAsNull) {
  // The four ways to send no address: blanks, an empty text, null and no key at all.
  const json blank_urls[] = {"  \t", "", nullptr, json(json::value_t::discarded)};
  for (const auto& url : blank_urls) {
    // Stores a real address first in every round. Without it the null checked below could be left
    // over from the round before and would not prove that the save clears the column.
    ok("save_payment_qr_settings", {{"settings", json::array({qr("gcash", "GCash", " https://pay/x ", true)})}});
    auto saved = ok("save_payment_qr_settings", {{"settings", json::array({qr("gcash", "GCash", url, false)})}});
    EXPECT_TRUE(saved[0]["qr_payload_url"].is_null()) << url.dump();
  }
  auto saved = ok("save_payment_qr_settings", {{"settings", json::array({qr("gcash", "GCash", " https://pay/x ", true)})}});
  EXPECT_EQ(saved[0]["qr_payload_url"], "https://pay/x");
}

TEST_F(PaymentQrTest, RefusalsInOrderAndNothingWritten) {
  // Makes qr() leave out qr_payload_url, so the refusals are not caused by the address.
  json none(json::value_t::discarded);
  struct Case {
    json settings;
    std::string error;
  };
  const std::vector<Case> cases = {
      {json::array(), "At least one QR payment profile is required."},
      {json::array({qr("maya", "Maya Pay", "u", true), qr(" ", "x", none, true)}), "QR payment method code is required."},
      {json::array({qr("GCash", "G", "u", true), qr(" gcash ", "G", none, true)}),
       "Duplicate QR payment method code 'gcash'."},
      {json::array({qr("maya", "Maya Pay", "u", true), qr("gcash", "\u3000", none, true)}),
       "QR payment display name is required."},
  };
  const json before = qr_rows();
  for (const auto& c : cases) {
    EXPECT_EQ(err("save_payment_qr_settings", {{"settings", c.settings}}), c.error) << c.settings.dump();
    EXPECT_EQ(qr_rows(), before) << c.settings.dump();
  }
  // The four elements are the three fields that qr() always sets plus the optional qr_payload_url.
  EXPECT_EQ(err("save_payment_qr_settings", {{"settings", json::array({json::array({"x"})})}}),
            "invalid args `settings` for command `save_payment_qr_settings`: invalid length 1, expected struct "
            "PaymentQrSettingInput with 4 elements");
}

TEST_F(PaymentQrTest, RestartRestoresSeedNamesButKeepsUrlAndFlag) {
  ok("save_payment_qr_settings", {{"settings", json::array({qr("maya", "Maya QR", "https://m", true)})}});
  EXPECT_EQ(ok("list_payment_qr_settings")[2]["display_name"], "Maya QR");
  // Seeding treats these rows differently from payment methods: the display name goes back to the
  // seeded one at each start, while the address and the enabled flag set by the user stay.
  restart();
  auto maya = ok("list_payment_qr_settings")[2];
  EXPECT_EQ(maya["display_name"], "Maya");
  EXPECT_EQ(maya["qr_payload_url"], "https://m");
  EXPECT_EQ(maya["is_enabled"], true);
}

class ReceiptSettingsTest : public AppFixture {
 protected:
  // A complete input with 21 keys. It has no updated_at, which appears in the answer but is not
  // sent. Tests change or erase one key of a fresh copy, so a result can be traced to that key.
  static json input() {
    return json{{"apply_branding", true},  {"brand_color", "#222222"},  {"logo_url", nullptr},
                {"show_receipt_qr", true}, {"qr_color", "#333333"},     {"qr_style", "square"},
                {"qr_embed_logo", false},  {"show_item_description", true}, {"show_total_savings_row", true},
                {"show_cart_discounts_on_item_level", false}, {"business_name", "Shop"}, {"show_location", true},
                {"address", "Addr"}, {"phone", ""}, {"facebook", ""}, {"instagram", ""}, {"twitter", ""},
                {"website", ""}, {"return_policy", ""}, {"custom_text", ""}, {"footer_text", "Bye"}};
  }
};

TEST_F(ReceiptSettingsTest, SeedRowOnNewDatabase) {
  auto r = ok("get_receipt_settings");
  EXPECT_EQ(keys_of(r), (std::vector<std::string>{
                            "apply_branding", "brand_color", "logo_url", "show_receipt_qr", "qr_color", "qr_style",
                            "qr_embed_logo", "show_item_description", "show_total_savings_row",
                            "show_cart_discounts_on_item_level", "business_name", "show_location", "address", "phone",
                            "facebook", "instagram", "twitter", "website", "return_policy", "custom_text",
                            "footer_text", "updated_at"}));
  // No store settings exist at this point, so the name is the default and the address is empty.
  EXPECT_EQ(r["business_name"], "Korvane POS");
  EXPECT_EQ(r["address"], "");
  EXPECT_TRUE(r["logo_url"].is_null());
  EXPECT_EQ(r["qr_style"], "square");
  EXPECT_EQ(r["qr_embed_logo"], false);
  EXPECT_EQ(r["show_location"], true);
  EXPECT_EQ(r["footer_text"], "Thank you for choosing Korvane POS.");
}

TEST_F(ReceiptSettingsTest, SaveNormalisesTexts) {
  struct Case {
    const char* key;
    json sent;
    json stored;
  };
  // The rules differ by field. A blank colour, name or footer falls back to its default, a blank
  // logo becomes null, and a blank address or phone becomes empty. Inner blanks stay, as in "1
  // Main St". qr_color is stored untrimmed, and qr_style takes any text.
  const std::vector<Case> cases = {
      {"brand_color", "   ", "#111827"},
      {"business_name", "", "Korvane POS"},
      {"footer_text", " \t ", "Thank you for choosing Korvane POS."},
      {"logo_url", "", nullptr},
      {"logo_url", "   ", nullptr},
      {"logo_url", " data:x ", "data:x"},
      {"address", " 1  Main St ", "1  Main St"},
      {"address", "\u00a0", ""},
      {"phone", "\u3000", ""},
      {"qr_color", " #fff ", " #fff "},
      {"qr_style", "hexagon", "hexagon"},
  };
  for (const auto& c : cases) {
    json in = input();
    in[c.key] = c.sent;
    auto saved = ok("save_receipt_settings", {{"input", in}});
    // The answer keeps its keys in order and has another JSON type than the table, so it is
    // converted before the comparison.
    EXPECT_EQ(json(saved[c.key]), c.stored) << c.key << " " << c.sent.dump();
    // Compares the whole record, updated_at included, so the save must answer exactly what a later
    // read gives.
    EXPECT_EQ(ok("get_receipt_settings"), saved);
  }
  json in = input();
  // logo_url may be missing and then counts as null, and the unknown key id is ignored.
  // footer_text, by contrast, is required, as the next test shows.
  in.erase("logo_url");
  in["id"] = 7;
  EXPECT_TRUE(ok("save_receipt_settings", {{"input", in}})["logo_url"].is_null());
}

TEST_F(ReceiptSettingsTest, BadInputRefusedAndRowUnchanged) {
  const auto before = ok("get_receipt_settings");
  struct Case {
    const char* key;
    json value;
    std::string reason;
  };
  // Types are not converted: neither the number 1 nor the text "true" passes for a boolean. A null
  // is refused for phone although an empty text is accepted there.
  const std::vector<Case> cases = {
      {"apply_branding", 1, "invalid type: integer `1`, expected a boolean"},
      {"apply_branding", "true", "invalid type: string \"true\", expected a boolean"},
      {"phone", nullptr, "invalid type: null, expected a string"},
  };
  for (const auto& c : cases) {
    json in = input();
    in[c.key] = c.value;
    EXPECT_EQ(err("save_receipt_settings", {{"input", in}}),
              "invalid args `input` for command `save_receipt_settings`: " + c.reason);
  }
  json in = input();
  in.erase("footer_text");
  EXPECT_EQ(err("save_receipt_settings", {{"input", in}}),
            "invalid args `input` for command `save_receipt_settings`: missing field `footer_text`");
  EXPECT_EQ(ok("get_receipt_settings"), before);
}

TEST_F(ReceiptSettingsTest, StoredFlagsAndMissingRow) {
  db([](db::Connection& c) { c.execute("UPDATE receipt_settings SET apply_branding = 2"); });
  // A flag is true only when 1 is stored; another number reads as false without an error.
  EXPECT_EQ(ok("get_receipt_settings")["apply_branding"], false);
  db([](db::Connection& c) { c.execute("UPDATE receipt_settings SET show_location = 'yes'"); });
  // Text in a flag column is an error and does not read as false. The index counts from 0 in the
  // order of the answer's keys: apply_branding is 0, business_name 10 and show_location 11.
  EXPECT_EQ(err("get_receipt_settings"), "Invalid column type Text at index: 11, name: show_location");
  db([](db::Connection& c) { c.execute("DELETE FROM receipt_settings"); });
  EXPECT_EQ(err("get_receipt_settings"), "Query returned no rows");
  // The save must create the row when it is missing, not just update it, or the settings could not
  // be recovered without a restart.
  auto saved = ok("save_receipt_settings", {{"input", input()}});
  EXPECT_EQ(saved["business_name"], "Shop");
  EXPECT_EQ(ok("get_receipt_settings"), saved);
}

TEST_F(ReceiptSettingsTest, ValueFormHasSortedKeys) {
  auto settings = db([](db::Connection& c) { return fetch_receipt_settings(c); });
  auto v = receipt_settings_to_json(settings);
  std::string dumped = v.dump();
  // A search with rfind from position 0 can match at the start only, so this is a prefix test. The
  // command's answer starts with apply_branding instead; this form is sorted by key.
  EXPECT_EQ(dumped.rfind("{\"address\":\"\",\"apply_branding\":true,", 0), 0u) << dumped;
  EXPECT_EQ(v.size(), 22u);
  EXPECT_EQ(v.begin().key(), "address");
  // end() is past the last entry, so it is stepped back once to reach the last key.
  EXPECT_EQ((--v.end()).key(), "website");
}

TEST_F(ReceiptSettingsTest, SeedTakesStoreNameAndAddressOnlyWhenRowIsMade) {
  db([](db::Connection& c) {
    c.execute("INSERT INTO store_settings (store_name, owner_name, address) VALUES ('  ', 'O', 'Brgy 1')");
    // The row made at the first open must go, because seeding copies the store's name and address
    // only into a row it creates.
    c.execute("DELETE FROM receipt_settings");
  });
  restart();
  auto r = ok("get_receipt_settings");
  // Seeding copies the blank store name as it is. The default name that a save puts in for a blank
  // one is not applied here.
  EXPECT_EQ(r["business_name"], "  ");
  EXPECT_EQ(r["address"], "Brgy 1");
}
