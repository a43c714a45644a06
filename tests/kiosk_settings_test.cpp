// Kiosk switches, LAN status and devices, the kiosk PIN with its security log.
#include "backend/repositories/kiosk_settings.hpp"
#include "lib/secrets.hpp"
#include "support/test_support.hpp"

using namespace korvane;
using namespace korvane::testing;

namespace {

// The answer expected when there is no store row, and also when a flag cannot be read. It is a
// plain `json`, whose keys are sorted, so comparing with it checks values but not key order.
const json kDefaultSettings = json::parse(
    R"({"enabled":false,"show_on_login":false,"pin":"",
        "display_config":{"text_case":"original","theme":"classic","item_layout":"grid","accent_color":"#dc2626",
          "hero_message":"Tap to start your order","hero_subtitle":"Order here. Pay at counter.",
          "promo_banner_text":"Build your order and pay when your queue number is called.",
          "category_shape":"rounded","card_style":"poster","show_stock_badges":true},
        "screensaver_config":{"enabled":false,"idle_seconds":30,"rotation_seconds":8,"assets":[]}})");

// Tests run the kiosk commands through `ok` and `err`, then read the stored PIN and the security
// log straight from the tables to see the side effects. A test starts without a store row, and
// several use that state first, so where `add_store` is called is part of what they check.
class KioskSettingsTest : public AppFixture {
 protected:
  // Only the name is given, so the kiosk columns take the table's defaults. The tests rely on
  // kiosk_pin then being KORVANE_DEFAULT_PIN in plain text.
  void add_store() {
    db([](db::Connection& c) { c.execute("INSERT INTO store_settings (id, store_name) VALUES (1, 'Shop')"); });
  }
  // Reads the raw column, plain or hashed. A store row must exist, because the result of `step` is
  // not checked.
  std::string stored_pin() {
    return db([](db::Connection& c) {
      auto s = c.prepare("SELECT kiosk_pin FROM store_settings");
      s.step();
      return s.get_text(0);
    });
  }
  // The log as [action_type, success, detail, source] rows, oldest first.
  json log_rows() {
    return db([](db::Connection& c) {
      return query_rows(c, "SELECT action_type, success, detail, source FROM kiosk_security_logs ORDER BY id");
    });
  }
};

}  // namespace

TEST_F(KioskSettingsTest, SettingsAnswerReadsFlagsAndConfigs) {
  // Dumping and parsing turns the ordered answer into plain `json`, so that both sides have the
  // same type and key order plays no part.
  EXPECT_EQ(json::parse(ok("get_kiosk_settings").dump()), kDefaultSettings);
  // The answer keeps declaration order.
  EXPECT_EQ(ok("get_kiosk_settings").dump().substr(0, 48), R"({"enabled":false,"show_on_login":false,"pin":"",)");
  add_store();
  struct Case {
    const char* assignments;
    bool enabled, show_on_login;
    const char* theme;
    std::int64_t idle;
  };
  // A flag is on only when it is exactly 1, so 2 and -1 read as off. A config may be an object
  // with some keys or an array by position: '[true,1,9,[]]' gives idle 1, which is raised to 5,
  // while 60 is kept. The failing flags show that one unreadable column discards good ones too:
  // 4294967296 is 2^32, and its theme "sand" falls back to "classic".
  const std::vector<Case> cases = {
      {"kiosk_enabled = 1, kiosk_show_on_login = 1", true, true, "classic", 30},
      {"kiosk_enabled = 2, kiosk_show_on_login = -1", false, false, "classic", 30},
      {"kiosk_enabled = 1, kiosk_show_on_login = 0, kiosk_display_config_json = '{\"theme\":\"sand\"}', "
       "kiosk_screensaver_config_json = '[true,1,9,[]]'",
       true, false, "sand", 5},
      // An unreadable display text gives the default look; the rest reads normally.
      {"kiosk_enabled = 1, kiosk_show_on_login = 1, kiosk_display_config_json = 'nope', "
       "kiosk_screensaver_config_json = '[true,60,9,[]]'",
       true, true, "classic", 60},
      // A flag outside 32 bits fails the read: the whole default record.
      {"kiosk_enabled = 4294967296, kiosk_show_on_login = 1, kiosk_display_config_json = '{\"theme\":\"sand\"}'", false,
       false, "classic", 30},
      {"kiosk_enabled = 'on', kiosk_show_on_login = 1", false, false, "classic", 30},
  };
  for (const auto& c : cases) {
    db([&](db::Connection& conn) {
      // A case sets only the columns it names, so the configs of the case before would otherwise
      // carry over. The flags need no reset because each case assigns both.
      conn.execute("UPDATE store_settings SET kiosk_display_config_json = NULL, kiosk_screensaver_config_json = NULL");
      conn.execute(std::string("UPDATE store_settings SET ") + c.assignments);
    });
    auto s = ok("get_kiosk_settings");
    EXPECT_EQ(s["enabled"], c.enabled) << c.assignments;
    EXPECT_EQ(s["show_on_login"], c.show_on_login) << c.assignments;
    // The row does hold a PIN here, but the answer leaves the field empty.
    EXPECT_EQ(s["pin"], "") << c.assignments;
    EXPECT_EQ(s["display_config"]["theme"], c.theme) << c.assignments;
    EXPECT_EQ(s["screensaver_config"]["idle_seconds"], c.idle) << c.assignments;
  }
}

TEST_F(KioskSettingsTest, UpdateSettingsWritesSwitchesAndOptionalPin) {
  // Has to run before `add_store`: without a row to update, the command fails instead of creating
  // one.
  EXPECT_EQ(err("update_kiosk_settings", {{"enabled", true}, {"showOnLogin", true}}), "Query returned no rows");
  add_store();
  EXPECT_TRUE(ok("update_kiosk_settings", {{"enabled", true}, {"showOnLogin", false}, {"pin", nullptr}}).is_null());
  EXPECT_EQ(db([](db::Connection& c) { return query_rows(c, "SELECT kiosk_enabled, kiosk_show_on_login FROM store_settings"); }),
            json::parse("[[1,0]]"));
  // A null PIN leaves the stored one alone, and so does the blank one below, so the switches can
  // be saved without touching the PIN.
  EXPECT_EQ(stored_pin(), KORVANE_DEFAULT_PIN);
  ok("update_kiosk_settings", {{"enabled", false}, {"showOnLogin", true}, {"pin", "   "}});
  EXPECT_EQ(stored_pin(), KORVANE_DEFAULT_PIN);

  // A given PIN is trimmed and stored hashed; this command applies no format rule and logs nothing.
  ok("update_kiosk_settings", {{"enabled", false}, {"showOnLogin", true}, {"pin", " ab12 "}});
  EXPECT_TRUE(secrets::is_hashed_secret(stored_pin()));
  EXPECT_EQ(stored_pin().find("ab12"), std::string::npos);
  EXPECT_EQ(ok("verify_kiosk_security_pin", {{"pin", "ab12"}}), true);
  EXPECT_EQ(ok("verify_kiosk_security_pin", {{"pin", KORVANE_DEFAULT_PIN}}), false);
  // The two rows come from the two verify calls just above; the updates added none.
  EXPECT_EQ(log_rows().size(), 2u);
  EXPECT_EQ(err("update_kiosk_settings", {{"enabled", 1}, {"showOnLogin", true}}),
            "invalid args `enabled` for command `update_kiosk_settings`: invalid type: integer `1`, expected a boolean");
}

TEST_F(KioskSettingsTest, LanStatusAndConnectedDevices) {
  // The port is reported even while the server is offline, and the initial state carries an error
  // text until start-up replaces it.
  EXPECT_EQ(ok("get_kiosk_lan_status").dump(), R"({"online":false,"port":1422,"error":"LAN API has not started yet."})");
  // Changes the shared state directly, as no LAN server runs in this test. The cleared error must
  // be answered as null, not left out.
  ctx_.state->with_lan_status([](LanApiStatus& s) {
    s.online = true;
    s.error.reset();
  });
  EXPECT_EQ(ok("get_kiosk_lan_status").dump(), R"({"online":true,"port":1422,"error":null})");

  EXPECT_EQ(ok("get_connected_kiosks"), ojson::array());
  // Addresses are kept as exact text: the repeated one is stored once, while the one with a
  // leading blank and the empty one count as separate entries. Four calls therefore leave three
  // entries.
  for (const char* ip : {"192.168.1.7", "192.168.1.7", " 192.168.1.7", ""})
    EXPECT_TRUE(ok("register_kiosk_device", {{"ip", ip}}).is_null());
  auto list = ok("get_connected_kiosks");
  // Collected in a set so the order of the list does not matter. The size is checked on the list
  // itself, since the set would hide a repeat.
  std::set<std::string> got;
  for (const auto& e : list) got.insert(e.get<std::string>());
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(got, (std::set<std::string>{"", " 192.168.1.7", "192.168.1.7"}));
}

// The entered PIN is trimmed at both ends and must then match in full. A log row is written for a
// match and for a miss alike.
TEST_F(KioskSettingsTest, VerifyAppliesMatchRuleAndLogsEveryCheck) {
  // Without a store row nothing matches, and the attempt is still logged.
  EXPECT_EQ(ok("verify_kiosk_security_pin", {{"pin", KORVANE_DEFAULT_PIN}}), false);
  add_store();
  const std::string pin = KORVANE_DEFAULT_PIN;
  struct Case {
    std::string entered;
    std::optional<std::string> source;
    bool matches;
  };
  // The second case ends in U+3000, a wide space that must be trimmed like an ASCII blank, while a
  // blank inside the PIN makes it wrong. Sources are logged as given, even "" and " spaced "; only
  // a missing one becomes "kiosk".
  const std::vector<Case> cases = {
      {pin, std::nullopt, true},
      {"  " + pin + "\u3000", "kiosk_unlock", true},
      {pin.substr(0, 2) + " " + pin.substr(2), "kiosk_exit", false},
      {"", "", false},
      {pin + "0", " spaced ", false},
  };
  // Starts with the row from the check made before the store existed.
  json expected_log = json::array({json::array({"pin_verify", 0, "Invalid PIN attempt", "kiosk"})});
  for (const auto& c : cases) {
    json args = {{"pin", c.entered}};
    // The key is left out rather than sent empty, because an empty source is a value of its own.
    if (c.source) args["source"] = *c.source;
    EXPECT_EQ(ok("verify_kiosk_security_pin", args), c.matches) << c.entered;
    expected_log.push_back(json::array({"pin_verify", c.matches ? 1 : 0, c.matches ? "PIN verified" : "Invalid PIN attempt",
                                        c.source.value_or("kiosk")}));
  }
  EXPECT_EQ(log_rows(), expected_log);

  // A stored plain PIN with blanks around it can never be matched.
  db([&](db::Connection& c) { c.prepare("UPDATE store_settings SET kiosk_pin = ?1").bind_all(" " + pin).run(); });
  // Only the entered PIN is trimmed, so the comparison is between the bare PIN and the stored text
  // with its leading blank, and the two differ.
  EXPECT_EQ(ok("verify_kiosk_security_pin", {{"pin", " " + pin}}), false);
}

// The caller argument selects the log wording and what a failed log insert does: a LAN check still
// gives its answer, while the command turns the failure into an error.
TEST_F(KioskSettingsTest, LanChecksLogTheirOwnTextsAndDropLogFailures) {
  add_store();
  db([](db::Connection& c) {
    EXPECT_TRUE(verify_kiosk_pin(c, KORVANE_DEFAULT_PIN, kKioskVerifySourceLan, KioskPinCaller::lan));
    EXPECT_FALSE(verify_kiosk_pin(c, "0000x", "tablet 2", KioskPinCaller::lan));
  });
  EXPECT_EQ(log_rows(), json::parse(R"([["pin_verify",1,"PIN verified via LAN","kiosk-browser"],
                                        ["pin_verify",0,"Invalid PIN attempt via LAN","tablet 2"]])"));
  db([](db::Connection& c) {
    c.execute("DROP TABLE kiosk_security_logs");
    // Run after the log table is gone: the row is lost, but the correct PIN is still accepted.
    EXPECT_TRUE(verify_kiosk_pin(c, KORVANE_DEFAULT_PIN, kKioskVerifySourceLan, KioskPinCaller::lan));
  });
  // The command reports the failed insert instead of an answer.
  EXPECT_EQ(err("verify_kiosk_security_pin", {{"pin", KORVANE_DEFAULT_PIN}}), "no such table: kiosk_security_logs");
}

// A stored PIN that cannot be read is a failure of the command, never a wrong PIN: nothing is logged.
TEST_F(KioskSettingsTest, AnUnreadablePinIsAnErrorNotAWrongPin) {
  add_store();
  // Renaming makes the read itself fail. Deleting the row would not do, as a missing row counts as
  // a wrong PIN, which is answered with false and logged.
  db([](db::Connection& c) { c.execute("ALTER TABLE store_settings RENAME TO store_settings_away"); });
  EXPECT_EQ(err("verify_kiosk_security_pin", {{"pin", KORVANE_DEFAULT_PIN}}), "no such table: store_settings");
  EXPECT_EQ(err("update_kiosk_security_pin", {{"currentPin", KORVANE_DEFAULT_PIN}, {"newPin", "5678"}}),
            "no such table: store_settings");
  EXPECT_EQ(log_rows(), json::array());
  // The rewrite of a plain PIN fails too: start-up reports it and leaves it for the next start.
  db([](db::Connection& c) { EXPECT_THROW(hash_plain_kiosk_pin(c), db::DbError); });
}

TEST_F(KioskSettingsTest, ChangePinChecksFormatThenCurrentPin) {
  // Without a store row the current PIN can never match.
  EXPECT_EQ(err("update_kiosk_security_pin", {{"currentPin", KORVANE_DEFAULT_PIN}, {"newPin", "5678"}}),
            "Current PIN is invalid.");
  // The new PIN was well formed, so the call got as far as the current PIN and logged the miss
  // under the default source.
  EXPECT_EQ(log_rows(), json::parse(R"([["pin_change",0,"Invalid current PIN","owner-dashboard"]])"));
  add_store();
  struct Refusal {
    std::string new_pin;
    std::string text;
  };
  // Length is tested before digits, so "abcdefg" is refused for its length and "12a4" for its
  // letter. Length is counted in bytes: the last entry is three Arabic-Indic digits, 6 bytes in
  // UTF-8, so it passes the length test and then fails because only ASCII digits count.
  for (const auto& r : std::vector<Refusal>{{"1234567", "PIN must be 4 to 6 digits."},
                                            {"abcdefg", "PIN must be 4 to 6 digits."},
                                            {"123", "PIN must be 4 to 6 digits."},
                                            {"   ", "PIN must be 4 to 6 digits."},
                                            {"12a4", "PIN must contain digits only."},
                                            {"12 34", "PIN must contain digits only."},
                                            {"\u0661\u0662\u0663", "PIN must contain digits only."}}) {
    // The current PIN given here is correct, so the refusal can only come from the new one.
    EXPECT_EQ(err("update_kiosk_security_pin", {{"currentPin", KORVANE_DEFAULT_PIN}, {"newPin", r.new_pin}}), r.text)
        << r.new_pin;
  }
  EXPECT_EQ(log_rows().size(), 1u);  // format refusals log nothing

  EXPECT_EQ(err("update_kiosk_security_pin", {{"currentPin", "9999"}, {"newPin", "5678"}, {"source", "kiosk-admin"}}),
            "Current PIN is invalid.");
  EXPECT_EQ(stored_pin(), KORVANE_DEFAULT_PIN);

  // Both PINs are trimmed before use: the current one still matches with its leading blank, and "
  // 5678 " is stored as the hash of "5678".
  EXPECT_TRUE(ok("update_kiosk_security_pin", {{"currentPin", std::string(" ") + KORVANE_DEFAULT_PIN}, {"newPin", " 5678 "}})
                  .is_null());
  EXPECT_TRUE(secrets::is_hashed_secret(stored_pin()));
  EXPECT_EQ(ok("verify_kiosk_security_pin", {{"pin", KORVANE_DEFAULT_PIN}}), false);
  EXPECT_EQ(ok("verify_kiosk_security_pin", {{"pin", "5678"}}), true);
  db([](db::Connection& c) { EXPECT_TRUE(verify_kiosk_pin(c, " 5678", kKioskVerifySourceLan, KioskPinCaller::lan)); });

  // The new PIN may equal the current one; it is hashed again with a fresh salt.
  const std::string before = stored_pin();
  ok("update_kiosk_security_pin", {{"currentPin", "5678"}, {"newPin", "5678"}, {"source", ""}});
  // The same PIN gives a different stored text because of the new salt, so two hashes cannot be
  // compared to tell whether a PIN has changed.
  EXPECT_NE(stored_pin(), before);
  // Seven rows in call order: two refused changes, the successful one, two checks by command, one
  // over the LAN and the last change. The empty source of that change is logged as it is, not
  // replaced by the default.
  EXPECT_EQ(log_rows(), json::parse(R"([["pin_change",0,"Invalid current PIN","owner-dashboard"],
      ["pin_change",0,"Invalid current PIN","kiosk-admin"],
      ["pin_change",1,"PIN updated","owner-dashboard"],
      ["pin_verify",0,"Invalid PIN attempt","kiosk"],
      ["pin_verify",1,"PIN verified","kiosk"],
      ["pin_verify",1,"PIN verified via LAN","kiosk-browser"],
      ["pin_change",1,"PIN updated",""]])"));
}

TEST_F(KioskSettingsTest, LogListingIsNewestFirstWithinItsLimits) {
  // 1005 rows are just over the largest answer of 1000, so the cap can be seen. `i % 3` stores 0,
  // 1 and 2 as success, and only 1 reads as true.
  db([](db::Connection& c) {
    c.execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1005) "
        "INSERT INTO kiosk_security_logs (action_type, success, detail, source) "
        "SELECT 'pin_verify', i % 3, CASE WHEN i % 2 = 0 THEN NULL ELSE 'd' || i END, 's' FROM n");
  });
  struct Case {
    json limit;
    size_t count;
  };
  // The limit is 200 when left out and is otherwise held between 1 and 1000: 0 and -4 become 1,
  // and 5000 becomes 1000. The null entry stands for leaving the argument out.
  for (const auto& c : std::vector<Case>{{nullptr, 200}, {0, 1}, {-4, 1}, {7, 7}, {5000, 1000}, {1000, 1000}}) {
    json args = json::object();
    if (!c.limit.is_null()) args["limit"] = c.limit;
    EXPECT_EQ(ok("list_kiosk_security_logs", args).size(), c.count) << c.limit;
  }
  auto top = ok("list_kiosk_security_logs", {{"limit", 3}});
  // id 1005: 1005 % 3 = 0, odd: detail 'd1005'; id 1004: success 2 reads false, even: detail null.
  EXPECT_EQ(top.dump(),
            R"([{"id":1005,"action_type":"pin_verify","success":false,"detail":"d1005","source":"s","created_at":")" +
                top[0]["created_at"].get<std::string>() +
                R"("},{"id":1004,"action_type":"pin_verify","success":false,"detail":null,"source":"s","created_at":")" +
                top[1]["created_at"].get<std::string>() +
                R"("},{"id":1003,"action_type":"pin_verify","success":true,"detail":"d1003","source":"s","created_at":")" +
                top[2]["created_at"].get<std::string>() + R"("}])");
}
