// The kiosk look and screensaver: reading stored texts, normalisation, the JSON forms and the four
// commands that read and replace them.
#include "backend/repositories/kiosk_config.hpp"
#include "support/test_support.hpp"

using namespace korvane;
using namespace korvane::testing;

namespace {

// The text form with the fields in declaration order. The lower-case colour is the untouched
// default; a record that has been normalised carries `#DC2626`.
const std::string kDefaultDisplay =
    R"({"text_case":"original","theme":"classic","item_layout":"grid","accent_color":"#dc2626",)"
    R"("hero_message":"Tap to start your order","hero_subtitle":"Order here. Pay at counter.",)"
    R"("promo_banner_text":"Build your order and pay when your queue number is called.",)"
    R"("category_shape":"rounded","card_style":"poster","show_stock_badges":true})";
const std::string kDefaultScreensaver = R"({"enabled":false,"idle_seconds":30,"rotation_seconds":8,"assets":[]})";

// Records are compared through their text, which covers all fields at once and prints both records
// when they differ.
std::string display_text(const KioskDisplayConfig& c) { return kiosk_display_config_to_text(c); }

// Changes a default record, so a case names only the fields that differ. The parameter is a plain
// function pointer, which a lambda converts to only when it captures nothing.
KioskDisplayConfig with_defaults(void (*change)(KioskDisplayConfig&)) {
  KioskDisplayConfig c;
  change(c);
  return c;
}

}  // namespace

// A readable object or array may leave fields out, and those keep their defaults. Values are taken
// as they stand: "OCEAN" and even an empty theme come back unchanged, because this reader does not
// normalise.
TEST(KioskDisplayConfigTest, ReadsStoredTextOrFallsBackToWholeDefault) {
  struct Case {
    std::optional<std::string> stored;
    KioskDisplayConfig expected;
  };
  const KioskDisplayConfig d;
  const std::vector<Case> cases = {
      {std::nullopt, d},
      {"", d},
      {"  \t ", d},
      {"{}", d},
      {"[]", d},
      {R"({"theme":"ocean"})", with_defaults([](KioskDisplayConfig& c) { c.theme = "ocean"; })},
      {R"( {"theme":"OCEAN"} )", with_defaults([](KioskDisplayConfig& c) { c.theme = "OCEAN"; })},
      {R"({"theme":""})", with_defaults([](KioskDisplayConfig& c) { c.theme = ""; })},
      {R"(["upper","ocean"])", with_defaults([](KioskDisplayConfig& c) {
         // The array form fills fields by position, text_case first and theme second; two elements
         // are enough, and the other eight fields stay at their defaults. An array of eleven is
         // one too many and counts as a fault.
         c.text_case = "upper";
         c.theme = "ocean";
       })},
      {R"({"table":[1,{"x":null}],"card_style":"glass"})",
       with_defaults([](KioskDisplayConfig& c) { c.card_style = "glass"; })},
      {R"({"show_stock_badges":false,"theme":"sand"})", with_defaults([](KioskDisplayConfig& c) {
         c.show_stock_badges = false;
         c.theme = "sand";
       })},
      // Every fault below gives the whole default record, whatever the other keys say.
      {R"({"theme":null,"card_style":"glass"})", d},
      {R"({"show_stock_badges":"false","theme":"ocean"})", d},
      {R"({"show_stock_badges":1,"theme":"ocean"})", d},
      {R"({"theme":"ocean","theme":"sand"})", d},
      {R"(["a","b","c","d","e","f","g","h","i",true,"k"])", d},
      {R"("ocean")", d},
      {"{} x", d},
      {R"({"theme":"ocean"} {})", d},
      {"{", d},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(display_text(parse_kiosk_display_config(c.stored)), display_text(c.expected)) << c.stored.value_or("<none>");
  }
}

// The choice fields are trimmed, lower-cased and compared with the known names; an unknown name
// becomes the default, so " Ocean " gives "ocean" and "purple" gives "classic". Trimming covers
// Unicode blanks such as the no-break space. A colour must be `#` and exactly six hex digits after
// trimming. Texts are trimmed, replaced by their default when nothing is left, and then cut to
// their limit.
TEST(KioskDisplayConfigTest, NormalisesEveryField) {
  struct Case {
    void (*input)(KioskDisplayConfig&);
    void (*expected)(KioskDisplayConfig&);
  };
  const std::vector<Case> cases = {
      {[](auto& c) { c.theme = " Ocean "; }, [](auto& c) { c.theme = "ocean"; }},
      {[](auto& c) { c.theme = "purple"; }, [](auto& c) { c.theme = "classic"; }},
      {[](auto& c) { c.text_case = "UPPER"; }, [](auto& c) { c.text_case = "upper"; }},
      {[](auto& c) { c.text_case = "title"; }, [](auto& c) { c.text_case = "original"; }},
      {[](auto& c) { c.item_layout = "Compact"; }, [](auto& c) { c.item_layout = "compact"; }},
      {[](auto& c) { c.item_layout = ""; }, [](auto& c) { c.item_layout = "grid"; }},
      {[](auto& c) { c.category_shape = "square"; }, [](auto& c) { c.category_shape = "rounded"; }},
      {[](auto& c) { c.category_shape = "\u00a0PILL\u2003"; }, [](auto& c) { c.category_shape = "pill"; }},
      {[](auto& c) { c.card_style = "GLASS"; }, [](auto& c) { c.card_style = "glass"; }},
      {[](auto& c) { c.accent_color = "#ff00aa"; }, [](auto& c) { c.accent_color = "#FF00AA"; }},
      {[](auto& c) { c.accent_color = "  #ff00aa "; }, [](auto& c) { c.accent_color = "#FF00AA"; }},
      {[](auto& c) { c.accent_color = "#dc2626"; }, [](auto& c) { c.accent_color = "#DC2626"; }},
      {[](auto& c) { c.accent_color = "ff00aa"; }, [](auto& c) { c.accent_color = "#dc2626"; }},
      {[](auto& c) { c.accent_color = "#ff00a"; }, [](auto& c) { c.accent_color = "#dc2626"; }},
      {[](auto& c) { c.accent_color = "#ff00aa0"; }, [](auto& c) { c.accent_color = "#dc2626"; }},
      {[](auto& c) { c.accent_color = "#12345g"; }, [](auto& c) { c.accent_color = "#dc2626"; }},
      {[](auto& c) { c.accent_color = "#fff"; }, [](auto& c) { c.accent_color = "#dc2626"; }},
      {[](auto& c) { c.accent_color = ""; }, [](auto& c) { c.accent_color = "#dc2626"; }},
      {[](auto& c) { c.hero_message = "   "; }, [](auto& c) { c.hero_message = "Tap to start your order"; }},
      {[](auto& c) { c.hero_subtitle = ""; }, [](auto& c) { c.hero_subtitle = "Order here. Pay at counter."; }},
      {[](auto& c) { c.promo_banner_text = " Big sale "; }, [](auto& c) { c.promo_banner_text = "Big sale"; }},
      {[](auto& c) { c.hero_message = std::string(100, 'a'); }, [](auto& c) { c.hero_message = std::string(80, 'a'); }},
      {[](auto& c) { c.hero_message = "  " + std::string(80, 'b') + "  "; },
       [](auto& c) { c.hero_message = std::string(80, 'b'); }},
      // Cut by characters: 130 two-byte characters keep 120 characters (240 bytes).
      {[](auto& c) {
         // Counting bytes would keep only 60 of these two-byte characters.
         c.hero_subtitle.clear();
         for (int i = 0; i < 130; ++i) c.hero_subtitle += "\u00f1";
       },
       [](auto& c) {
         c.hero_subtitle.clear();
         for (int i = 0; i < 120; ++i) c.hero_subtitle += "\u00f1";
       }},
      // A cut just after a space keeps the space.
      {[](auto& c) { c.hero_message = std::string(79, 'x') + " yz"; },
       [](auto& c) { c.hero_message = std::string(79, 'x') + " "; }},
      {[](auto& c) { c.show_stock_badges = false; }, [](auto& c) { c.show_stock_badges = false; }},
  };
  // Counted by index because the cases hold only function pointers, which would say nothing in a
  // failure message.
  for (size_t i = 0; i < cases.size(); ++i) {
    KioskDisplayConfig in, expected;
    // Set before the case's own change, so that cases with a refused colour can put the lower-case
    // default back. The fallback is used as written, while an accepted colour is upper-cased.
    expected.accent_color = "#DC2626";  // the default colour passes the test and is upper-cased
    cases[i].input(in);
    cases[i].expected(expected);
    EXPECT_EQ(display_text(normalize_kiosk_display_config(in)), display_text(expected)) << "case " << i;
  }
}

TEST(KioskDisplayConfigTest, WritesDeclarationOrderAndSortedValue) {
  // Pins the record that the other tests build on: a change of any default shows here first.
  EXPECT_EQ(display_text(default_kiosk_display_config()), kDefaultDisplay);
  // The value form uses a JSON type that sorts its keys, so the same record reads in a different
  // order than its text.
  EXPECT_EQ(kiosk_display_config_to_value(default_kiosk_display_config()).dump(),
            R"({"accent_color":"#dc2626","card_style":"poster","category_shape":"rounded",)"
            R"("hero_message":"Tap to start your order","hero_subtitle":"Order here. Pay at counter.",)"
            R"("item_layout":"grid","promo_banner_text":"Build your order and pay when your queue number is called.",)"
            R"("show_stock_badges":true,"text_case":"original","theme":"classic"})");
}

// Unlike the display reader, this one needs all four fields, by name or by position, and
// normalises what it has read. Idle and rotation times of 1 therefore come back as 5 and 3, and an
// asset kind "IMAGE" as "image". A time beyond 64 bits is a fault and gives the default record; it
// is not clamped.
TEST(KioskScreensaverConfigTest, ReadsStoredTextThenNormalises) {
  struct Case {
    std::optional<std::string> stored;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {std::nullopt, kDefaultScreensaver},
      {"", kDefaultScreensaver},
      {"   ", kDefaultScreensaver},
      {R"([true,60,10,[]])", R"({"enabled":true,"idle_seconds":60,"rotation_seconds":10,"assets":[]})"},
      {R"({"x":1,"assets":[],"rotation_seconds":9,"idle_seconds":40,"enabled":true})",
       R"({"enabled":true,"idle_seconds":40,"rotation_seconds":9,"assets":[]})"},
      {R"({"enabled":true,"idle_seconds":1,"rotation_seconds":1,"assets":[]})",
       R"({"enabled":true,"idle_seconds":5,"rotation_seconds":3,"assets":[]})"},
      {R"({"enabled":false,"idle_seconds":30,"rotation_seconds":8,"assets":[["a","IMAGE","Pic","https://x/p.png"]]})",
       R"({"enabled":false,"idle_seconds":30,"rotation_seconds":8,"assets":[{"id":"a","kind":"image","name":"Pic","payload":"https://x/p.png"}]})"},
      // Any fault gives the whole default record.
      {R"({"enabled":true})", kDefaultScreensaver},
      {R"({"enabled":true,"idle_seconds":30.5,"rotation_seconds":8,"assets":[]})", kDefaultScreensaver},
      {R"({"enabled":"true","idle_seconds":30,"rotation_seconds":8,"assets":[]})", kDefaultScreensaver},
      {R"({"enabled":true,"enabled":true,"idle_seconds":30,"rotation_seconds":8,"assets":[]})", kDefaultScreensaver},
      {R"({"enabled":true,"idle_seconds":30,"rotation_seconds":8,"assets":[{"id":"a","kind":"text","name":"n"}]})",
       kDefaultScreensaver},
      {R"({"enabled":true,"idle_seconds":99999999999999999999,"rotation_seconds":8,"assets":[]})", kDefaultScreensaver},
      {R"("text")", kDefaultScreensaver},
      {R"([true,60,10,[]] x)", kDefaultScreensaver},
      {R"([true,60,10])", kDefaultScreensaver},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kiosk_screensaver_config_to_text(parse_kiosk_screensaver_config(c.stored)), c.expected)
        << c.stored.value_or("<none>");
  }
}

// Idle time is held to 5 to 3600 seconds and rotation to 3 to 600, both ends included. Values at a
// limit pass unchanged, 601 becomes 600, and the extreme 64-bit values show that the clamp does
// not overflow.
TEST(KioskScreensaverConfigTest, ClampsTimings) {
  struct Case {
    std::int64_t idle, rotation, idle_out, rotation_out;
  };
  for (const auto& c : std::vector<Case>{{2, 1, 5, 3},
                                         {10000, 601, 3600, 600},
                                         {-7, -1, 5, 3},
                                         {5, 3, 5, 3},
                                         {3600, 600, 3600, 600},
                                         {INT64_MIN, INT64_MAX, 5, 600}}) {
    KioskScreensaverConfig in;
    in.idle_seconds = c.idle;
    in.rotation_seconds = c.rotation;
    auto out = normalize_kiosk_screensaver_config(in);
    EXPECT_EQ(out.idle_seconds, c.idle_out) << c.idle;
    EXPECT_EQ(out.rotation_seconds, c.rotation_out) << c.rotation;
  }
}

// An asset with a blank payload is dropped. Kinds are trimmed and lower-cased; a media kind stays
// only if its payload begins like a data, blob or web address in either case, and otherwise
// becomes text. An unknown kind becomes image for a web address and text for anything else, while
// a kind of "text" stays text even then.
TEST(KioskScreensaverConfigTest, NormalisesAssets) {
  struct Case {
    KioskScreensaverAsset in;
    std::optional<std::string> expected;  // id|kind|name|payload, none when dropped
  };
  // A blank id is made from the hash of the trimmed name, taken before an empty name is replaced.
  // The second case shows this: its number is the FNV-1a start value, the hash of no bytes, and
  // not the hash of "Unnamed Asset".
  const std::vector<Case> cases = {
      {{"a", "text", "n", "   "}, std::nullopt},
      {{"", "", "", "Hello"}, "asset-14695981039346656037|text|Unnamed Asset|Hello"},
      // FNV-1a of "a" is 0xaf63dc4c8601ec8c.
      {{" ", "text", " a ", "Hi"}, "asset-12638187200555641996|text|a|Hi"},
      {{" id-1 ", "text", "n", "Hi"}, "id-1|text|n|Hi"},
      {{"i", " Image ", "n", "DATA:image/png;base64,AA"}, "i|image|n|DATA:image/png;base64,AA"},
      {{"i", "video", "n", "just words"}, "i|text|n|just words"},
      {{"i", "gif", "n", "blob:abc"}, "i|gif|n|blob:abc"},
      {{"i", "AUDIO", "n", "http://x/a.mp3"}, "i|audio|n|http://x/a.mp3"},
      {{"i", "slideshow", "n", "https://x/a"}, "i|image|n|https://x/a"},
      {{"i", "slideshow", "n", "ftp://x/a"}, "i|text|n|ftp://x/a"},
      {{"i", "text", "n", "https://x/a"}, "i|text|n|https://x/a"},
      {{"i", "image", "n", "https:/x/a"}, "i|text|n|https:/x/a"},
  };
  for (const auto& c : cases) {
    auto out = normalize_kiosk_screensaver_asset(c.in);
    std::optional<std::string> got;
    // Joined into one string so that a single comparison covers the four fields; `got` stays empty
    // for a dropped asset and then equals nullopt.
    if (out) got = out->id + "|" + out->kind + "|" + out->name + "|" + out->payload;
    EXPECT_EQ(got, c.expected) << c.in.payload;
  }
  // Checks the hash by itself, since ids made from names change whenever it does.
  EXPECT_EQ(fnv1a_64("a"), 0xaf63dc4c8601ec8cULL);

  KioskScreensaverConfig config;
  // The middle asset has no payload and goes, and the others keep their order. Both are named
  // "Same" and have no id, so they get the same one: generated ids depend on the name alone and
  // are not unique within a list.
  config.assets = {{"", "text", "Same", "one"}, {"x", "text", "gone", ""}, {"", "text", "Same", "two"}};
  auto out = normalize_kiosk_screensaver_config(config);
  // Must hold before the elements are indexed, so it ends the test when it fails.
  ASSERT_EQ(out.assets.size(), 2u);
  EXPECT_EQ(out.assets[0].payload, "one");
  EXPECT_EQ(out.assets[1].payload, "two");
  EXPECT_EQ(out.assets[0].id, out.assets[1].id);
  // Normalising a normalised record changes nothing.
  EXPECT_EQ(kiosk_screensaver_config_to_text(normalize_kiosk_screensaver_config(out)),
            kiosk_screensaver_config_to_text(out));
  // Keys are sorted in the value form, so `assets` comes first although the text form begins with
  // `enabled`. The ten characters are the brace, the quoted key and the colon.
  EXPECT_EQ(kiosk_screensaver_config_to_value(out).dump().substr(0, 10), R"({"assets":)");
}

// Starts without a row in store_settings; a test that needs one calls add_store first.
class KioskLookCommandsTest : public AppFixture {
 protected:
  // Leaves both config columns NULL, the state of a shop whose look has not been set.
  void add_store() {
    db([](db::Connection& c) { c.execute("INSERT INTO store_settings (id, store_name) VALUES (1, 'Shop')"); });
  }
  // Reads the column past the commands, to show what was really written. The result is an array of
  // rows, each an array of columns, so one text comes back as [[text]]. A column name cannot be
  // bound as a parameter, so it is joined into the SQL.
  json stored(const char* column) {
    return db([&](db::Connection& c) {
      return query_rows(c, std::string("SELECT ") + column + " FROM store_settings");
    });
  }
};

// The defaults answer two different states: no store row at all, and a row whose config columns
// are NULL.
TEST_F(KioskLookCommandsTest, FreshDatabaseAnswersDefaults) {
  EXPECT_EQ(ok("get_kiosk_display_settings").dump(), kDefaultDisplay);
  EXPECT_EQ(ok("get_kiosk_screensaver_settings").dump(), kDefaultScreensaver);
  add_store();
  EXPECT_EQ(ok("get_kiosk_display_settings").dump(), kDefaultDisplay);
  EXPECT_EQ(ok("get_kiosk_screensaver_settings").dump(), kDefaultScreensaver);
}

// An update changes an existing store row and does not create one. Both configs are acceptable in
// themselves, so the missing row is the only reason for the refusal.
TEST_F(KioskLookCommandsTest, UpdatesWithoutStoreRowAreRefused) {
  EXPECT_EQ(err("update_kiosk_display_settings", {{"config", json::object()}}), "Query returned no rows");
  EXPECT_EQ(err("update_kiosk_screensaver_settings",
                {{"config", {{"enabled", true}, {"idle_seconds", 9}, {"rotation_seconds", 9}, {"assets", json::array()}}}}),
            "Query returned no rows");
  EXPECT_EQ(ok("get_kiosk_display_settings").dump(), kDefaultDisplay);
}

TEST_F(KioskLookCommandsTest, DisplayUpdateNormalisesStoresAndAnswers) {
  add_store();
  // A partial config is completed from the defaults, not from what was stored before, and the
  // unknown key `extra` is dropped. The theme and colour are normalised, and the blank message
  // becomes the default one.
  auto answer = ok("update_kiosk_display_settings",
                   {{"config",
                     {{"theme", " OCEAN "}, {"accent_color", "#ab12cd"}, {"hero_message", "   "},
                      {"show_stock_badges", false}, {"extra", 5}}}});
  const std::string expected =
      R"({"text_case":"original","theme":"ocean","item_layout":"grid","accent_color":"#AB12CD",)"
      R"("hero_message":"Tap to start your order","hero_subtitle":"Order here. Pay at counter.",)"
      R"("promo_banner_text":"Build your order and pay when your queue number is called.",)"
      R"("category_shape":"rounded","card_style":"poster","show_stock_badges":false})";
  EXPECT_EQ(answer.dump(), expected);
  // The answer, the stored column and the next read must agree to the character, so the normalised
  // text is what gets stored.
  EXPECT_EQ(stored("kiosk_display_config_json"), json::array({json::array({expected})}));
  EXPECT_EQ(ok("get_kiosk_display_settings").dump(), expected);

  // What other writers store is answered as read, not normalised; unreadable text gives the default.
  db([](db::Connection& c) { c.execute(R"(UPDATE store_settings SET kiosk_display_config_json = '{"theme":"neon"}')"); });
  // An update would have turned this unknown theme into "classic"; the read passes it on.
  EXPECT_EQ(ok("get_kiosk_display_settings")["theme"], "neon");
  db([](db::Connection& c) { c.execute("UPDATE store_settings SET kiosk_display_config_json = '{'"); });
  EXPECT_EQ(ok("get_kiosk_display_settings").dump(), kDefaultDisplay);
}

TEST_F(KioskLookCommandsTest, ScreensaverUpdateNormalisesStoresAndAnswers) {
  add_store();
  // The two assets use both accepted forms, array and object. Times of 0 and 1000 are clamped to 5
  // and 600, the asset with a blank payload is dropped, and the one without an id gets the hash of
  // "Promo".
  auto answer = ok("update_kiosk_screensaver_settings",
                   {{"config",
                     {{"enabled", true},
                      {"idle_seconds", 0},
                      {"rotation_seconds", 1000},
                      {"assets", json::array({json::array({"", "Image", "Promo", "https://x/p.png"}),
                                              {{"id", "b"}, {"kind", "text"}, {"name", "blank"}, {"payload", "  "}}})}}}});
  const std::string expected =
      R"({"enabled":true,"idle_seconds":5,"rotation_seconds":600,"assets":[{"id":"asset-)" +
      std::to_string(fnv1a_64("Promo")) + R"(","kind":"image","name":"Promo","payload":"https://x/p.png"}]})";
  EXPECT_EQ(answer.dump(), expected);
  EXPECT_EQ(stored("kiosk_screensaver_config_json"), json::array({json::array({expected})}));
  EXPECT_EQ(ok("get_kiosk_screensaver_settings").dump(), expected);

  // Stored text from other writers is normalised on every read.
  db([](db::Connection& c) {
    // Array form with an idle time of 1, below the minimum, which the read below answers as 5. The
    // column itself was written directly and holds the unclamped number.
    c.execute(R"(UPDATE store_settings SET kiosk_screensaver_config_json = '[false,1,8,[]]')");
  });
  EXPECT_EQ(ok("get_kiosk_screensaver_settings")["idle_seconds"], 5);
}

// The faults that make a stored text fall back to the defaults are errors when they come as an
// argument. Nothing may reach the row, so each config is decoded before the write.
TEST_F(KioskLookCommandsTest, RefusedConfigsStoreNothing) {
  add_store();
  struct Case {
    const char* command;
    json config;
    // Only the part after the common prefix, which the loop adds. These reasons end without a line
    // and column, since the argument is a parsed value and not text.
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"update_kiosk_display_settings", nullptr, "invalid type: null, expected struct KioskDisplayConfig"},
      {"update_kiosk_display_settings", {{"theme", nullptr}}, "invalid type: null, expected a string"},
      {"update_kiosk_display_settings", {{"show_stock_badges", "false"}},
       "invalid type: string \"false\", expected a boolean"},
      {"update_kiosk_display_settings", json::array({"a", "b", "c", "d", "e", "f", "g", "h", "i", true, "k"}),
       "invalid length 11, expected fewer elements in array"},
      {"update_kiosk_screensaver_settings", {{"enabled", true}, {"idle_seconds", 1}, {"rotation_seconds", 2}},
       "missing field `assets`"},
      {"update_kiosk_screensaver_settings", json::object(), "missing field `enabled`"},
      {"update_kiosk_screensaver_settings",
       {{"enabled", true}, {"idle_seconds", 7.5}, {"rotation_seconds", 2}, {"assets", json::array()}},
       "invalid type: floating point `7.5`, expected i64"},
      {"update_kiosk_screensaver_settings", json::array({false, 30, 8}),
       "invalid length 3, expected struct KioskScreensaverConfig with 4 elements"},
      {"update_kiosk_screensaver_settings", json::array({false, 30, 8, json::array({json::array({"a", "b", "c"})})}),
       "invalid length 3, expected struct KioskScreensaverAsset with 4 elements"},
      {"update_kiosk_screensaver_settings", json::array({false, 30, 8, "x"}),
       "invalid type: string \"x\", expected a sequence"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(err(c.command, {{"config", c.config}}),
              std::string("invalid args `config` for command `") + c.command + "`: " + c.reason);
  }
  // Leaving out `config` is reported differently from sending it as null, which fails as a wrong
  // type in the first case.
  EXPECT_EQ(err("update_kiosk_display_settings", json::object()),
            "invalid args `config` for command `update_kiosk_display_settings`: command "
            "update_kiosk_display_settings missing required key config");
  // One row with one NULL column: after all the refusals the store row is as add_store left it.
  EXPECT_EQ(stored("kiosk_display_config_json"), json::parse("[[null]]"));
  EXPECT_EQ(stored("kiosk_screensaver_config_json"), json::parse("[[null]]"));
}
