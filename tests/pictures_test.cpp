// Pictures by reference: data URLs kept once in the picture table, addresses in the rows and answers,
// the pictures served by address, and the data URLs back in backups.
#include <httplib.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "backend/lan/http_encoding.hpp"
#include "backend/lan/lan_routes.hpp"
#include "backend/lan/lan_server.hpp"
#include "backend/repositories/pictures.hpp"
#include "lib/picture_address.hpp"
#include "support/inventory_inputs.hpp"
#include "support/test_support.hpp"

using namespace korvane;
using namespace korvane::testing;

namespace {

// An encoder for test data that does not depend on the program's own base64 code, so a mistake
// there cannot cancel itself out in these tests.
std::string base64(std::string_view bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Written as i + 2 < size because size() - 2 would wrap round to a huge number for inputs
  // shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts to unsigned char stop bytes from 0x80 up from being sign-extended and spilling
    // into the higher bits. For example ff d8 ff forms 0xffd8ff, which splits into 63, 61, 35 and
    // 63 and gives "/9j/".
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int s : {18, 12, 6, 0}) out += digits[(v >> s) & 63];
  }
  // One byte left over gives two digits and two pads: a zero byte becomes "AA==".
  if (i + 1 == bytes.size()) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out += digits[(v >> 18) & 63];
    out += digits[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    // Two bytes left over fill 16 of 18 bits, so three digits and one pad are written: "Ma"
    // becomes "TWE=".
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8;
    for (int s : {18, 12, 6}) out += digits[(v >> s) & 63];
    out += '=';
  }
  return out;
}

// A "photo": bytes that differ per seed, as a JPEG data URL.
std::string photo_bytes(int seed, std::size_t size = 3000) {
  std::string bytes(size, '\0');
  // Seed 1 starts with 7, 38, 69. The step 31 is odd, so 256 bytes in a row take every value,
  // including zero and those above 0x7f; code that stops at a zero byte or mishandles high bytes
  // would be noticed. Seeds give the same bytes only if they differ by a multiple of 256.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + static_cast<std::size_t>(seed) * 7) & 0xff);
  return bytes;
}
// The bytes are no real JPEG. The tests rely on the media type named in the URL, not on the
// content.
std::string photo(int seed) { return "data:image/jpeg;base64," + base64(photo_bytes(seed)); }

template <typename Json>
std::vector<std::string> entries(const Json& list_text) {
  // The list is stored as a text that itself holds a JSON array, so it has to be parsed once more
  // after the record. Null means no pictures.
  if (list_text.is_null()) return {};
  return json::parse(list_text.template get<std::string>()).template get<std::vector<std::string>>();
}

// The reverse of entries(). Tests also compare its result as text, so it must have the same
// compact form that the program writes.
std::string list_of(const std::vector<std::string>& entries) { return json(entries).dump(); }

std::int64_t id_of(const ojson& record) { return record["id"].get<std::int64_t>(); }

}  // namespace

TEST(PictureAddress, DataUrlsDecodeAndServeOnlyImageTypes) {
  // Two outcomes must be kept apart. A URL that cannot be decoded gives no result, while one that
  // decodes but has no acceptable image type gives its bytes as application/octet-stream. That
  // covers text/html, which a browser would otherwise show as a page, and a type with a line
  // break, which would split the response header. Upper case, a line break inside the base64 and
  // missing padding are all tolerated.
  struct Case {
    std::string url;
    std::optional<std::string> type;  // none: not a data URL that decodes
    std::string bytes;
  } cases[] = {
      {"data:image/png;base64,iVBORw==", "image/png", "\x89PNG"},
      {"DATA:Image/JPEG;BASE64,/9j/", "image/jpeg", "\xff\xd8\xff"},
      {"data:image/png;base64,iVBO\nRw", "image/png", "\x89PNG"},
      {"data:image/svg+xml;charset=utf-8,%3Csvg%2F%3E", "image/svg+xml", "<svg/>"},
      {"data:text/html;base64,PGI+", "application/octet-stream", "<b>"},
      {"data:image/png\r\nSet-Cookie: a=b;base64,AA==", "application/octet-stream", std::string(1, '\0')},
      {"data:,plain", "application/octet-stream", "plain"},
      {"data:image/png;base64,!!", std::nullopt, ""},
      {"data:image/png;base64", std::nullopt, ""},
      {"https://example.com/a.png", std::nullopt, ""},
  };
  for (const auto& k : cases) {
    auto decoded = pictures::decode_data_url(k.url);
    // This has to be an ASSERT: if only one side had a value, the comparisons below would read an
    // empty optional.
    ASSERT_EQ(decoded.has_value(), k.type.has_value()) << k.url;
    if (!decoded) continue;
    EXPECT_EQ(decoded->content_type, *k.type) << k.url;
    EXPECT_EQ(decoded->bytes, k.bytes) << k.url;
  }
  const std::string hash = pictures::hash_of("data:,x");
  // The hash is written as 64 hexadecimal digits, and the address check below depends on that
  // length.
  EXPECT_EQ(hash.size(), 64u);
  EXPECT_EQ(pictures::hash_in_address("/pictures/" + hash), hash);
  // The address must match as a whole. The cases are 63 digits, 65 digits, a letter that is no
  // hexadecimal digit, a path with a parent step, a missing first slash, and a full address with
  // scheme and host.
  for (std::string bad : {"/pictures/" + hash.substr(1), "/pictures/" + hash + "0", "/pictures/" + std::string(64, 'G'),
                          "/pictures/../" + hash, "pictures/" + hash, "app://localhost/pictures/" + hash}) {
    EXPECT_FALSE(pictures::hash_in_address(bad)) << bad;
  }
}

class PicturesTest : public AppFixture {
 protected:
  // Goes through the command, so the data URLs take the same way into the table as those sent by a
  // screen. Tests that need a data URL left in a row write it with SQL.
  ojson create(const std::string& name, const std::vector<std::string>& pictures) {
    return ok("create_inventory_item", {{"input", item_input(name, {{"image_urls_json", list_of(pictures)}})}});
  }
  std::int64_t count(const std::string& sql) {
    return db([&](db::Connection& c) { return query_int(c, sql); });
  }
  json rows(const std::string& sql) {
    return db([&](db::Connection& c) { return query_rows(c, sql); });
  }
  // Asks for the answer without an HTTP server, so status, type and bytes can be checked on the
  // database alone.
  PictureAnswer served(const std::string& address) {
    return db([&](db::Connection& c) { return picture_answer(c, address); });
  }
};

TEST_F(PicturesTest, ItemsKeepAddressesAndEditsNeitherLoseNorDuplicatePictures) {
  const ojson latte = create("Latte", {photo(1), "https://example.com/latte.png", photo(2)});
  const auto stored = entries(latte["image_urls_json"]);
  ASSERT_EQ(stored.size(), 3u);
  // hash_of is given the complete data URL, so a test can work out the expected address without
  // asking the program.
  EXPECT_EQ(stored[0], "/pictures/" + pictures::hash_of(photo(1)));
  EXPECT_EQ(stored[1], "https://example.com/latte.png");
  EXPECT_EQ(stored[2], "/pictures/" + pictures::hash_of(photo(2)));
  // The web address stays in the list as it is and takes no row in the picture table.
  EXPECT_EQ(count("SELECT COUNT(*) FROM pictures"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM inventory_items WHERE image_urls_json LIKE '%data:%'"), 0);

  // The lists answer the addresses, not the bytes.
  for (const char* cmd : {"list_inventory_items", "list_checkout_catalog", "list_kiosk_catalog"}) {
    const ojson list = ok(cmd);
    ASSERT_EQ(list.size(), 1u) << cmd;
    EXPECT_EQ(entries(list[0]["image_urls_json"]), stored) << cmd;
  }

  // The same photo on another item is the same picture.
  const ojson mocha = create("Mocha", {photo(2)});
  EXPECT_EQ(entries(mocha["image_urls_json"]), std::vector<std::string>{stored[2]});
  EXPECT_EQ(count("SELECT COUNT(*) FROM pictures"), 2);

  // A screen sends the record back as it got it, reordered, with one picture removed and a new one added.
  struct Edit {
    std::vector<std::string> sent;
    std::vector<std::string> kept;
    std::int64_t pictures;
  } edits[] = {
      {stored, stored, 2},
      {{stored[2], stored[0]}, {stored[2], stored[0]}, 2},
      {{stored[2], photo(3)}, {stored[2], "/pictures/" + pictures::hash_of(photo(3))}, 3},
      {{photo(1)}, {stored[0]}, 3},
  };
  for (const auto& e : edits) {
    const ojson updated = ok("update_inventory_item", {{"itemId", id_of(latte)}, {"input", item_input("Latte", {{"image_urls_json", list_of(e.sent)}})}});
    EXPECT_EQ(entries(updated["image_urls_json"]), e.kept);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pictures"), e.pictures);
  }
  // Every address an item holds is served with the bytes it came with.
  for (int seed : {1, 2, 3}) {
    const PictureAnswer a = served("/pictures/" + pictures::hash_of(photo(seed)));
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.content_type, "image/jpeg");
    EXPECT_EQ(a.bytes, photo_bytes(seed));
    // The ETag is the hash in double quotes, which HTTP requires around the tag.
    EXPECT_EQ(a.etag, "\"" + pictures::hash_of(photo(seed)) + "\"");
  }
  // A well-formed address whose picture is not stored answers 404.
  EXPECT_EQ(served("/pictures/" + std::string(64, 'a')).status, 404);
}

TEST_F(PicturesTest, ModifierPicturesAreKeptByAddress) {
  const ojson item = create("Burger", {});
  // A null id asks for a new option. Group and option carry different photos, so a mix-up of the
  // two lists would be visible and both must be stored for the count of 2.
  json option = {{"id", nullptr},          {"name", "Cheese"},          {"price_delta", 10},
                 {"is_default", false},    {"sort_order", 0},           {"image_urls_json", list_of({photo(5)})},
                 {"inventory_item_id", nullptr}, {"is_active", true}};
  json modifier = {{"id", nullptr},       {"name", "Extras"},           {"description", nullptr},
                   {"modifier_kind", "addon"}, {"selection_type", "multiple"}, {"min_select", 0},
                   {"max_select", 2},     {"is_required", false},       {"is_active", true},
                   {"image_urls_json", list_of({photo(4)})}, {"options", json::array({option})},
                   {"item_ids", json::array({id_of(item)})}};
  const ojson saved = ok("save_catalog_modifier", {{"input", modifier}});
  EXPECT_EQ(entries(saved["image_urls_json"]), std::vector<std::string>{"/pictures/" + pictures::hash_of(photo(4))});
  EXPECT_EQ(entries(saved["options"][0]["image_urls_json"]),
            std::vector<std::string>{"/pictures/" + pictures::hash_of(photo(5))});
  EXPECT_EQ(count("SELECT COUNT(*) FROM pictures"), 2);
}

TEST_F(PicturesTest, AnOlderFilesPicturesMoveToThePictureTableAtOpen) {
  db([](db::Connection& c) {
    // Written by SQL so that the data URLs stay in the rows, as no command converts them. The
    // fixed old time stamp would change if the conversion touched updated_at.
    c.prepare("INSERT INTO inventory_items (name, image_urls_json, updated_at) VALUES ('Old', ?1, '2025-01-01 00:00:00')")
        .bind(1, list_of({photo(1), photo(1), "https://example.com/x.png"}))
        .run();
    c.prepare("INSERT INTO catalog_modifiers (name, image_urls_json) VALUES ('Size', ?1)").bind(1, list_of({photo(2)})).run();
    c.prepare("INSERT INTO catalog_modifier_options (modifier_id, name, image_urls_json) VALUES (1, 'Big', ?1)")
        .bind(1, list_of({photo(3)}))
        .run();
    // 'not a list data:' contains the mark of a data URL but is no JSON list, so a search for that
    // text alone would pick it up wrongly. NULL covers an item without pictures.
    c.execute("INSERT INTO inventory_items (name, image_urls_json) VALUES ('Odd', 'not a list data:'), ('None', NULL)");
  });
  restart();
  const std::string a1 = "/pictures/" + pictures::hash_of(photo(1));
  // Time stamps stay: the rows were not edited. A text that is no picture list is left as it is.
  const json items = rows("SELECT name, image_urls_json, updated_at FROM inventory_items ORDER BY id");
  // Photo 1 was listed twice. Both entries stay in their places with the same address, while the
  // table holds the picture once.
  EXPECT_EQ(items[0], json::array({"Old", list_of({a1, a1, "https://example.com/x.png"}), "2025-01-01 00:00:00"}));
  EXPECT_EQ(items[1][1], "not a list data:");
  EXPECT_TRUE(items[2][1].is_null());
  EXPECT_EQ(rows("SELECT image_urls_json FROM catalog_modifiers"),
            json::array({json::array({list_of({"/pictures/" + pictures::hash_of(photo(2))})})}));
  EXPECT_EQ(rows("SELECT image_urls_json FROM catalog_modifier_options"),
            json::array({json::array({list_of({"/pictures/" + pictures::hash_of(photo(3))})})}));
  // Photos 1, 2 and 3, one from each of the three tables.
  EXPECT_EQ(count("SELECT COUNT(*) FROM pictures"), 3);
  EXPECT_EQ(served(a1).bytes, photo_bytes(1));
}

TEST_F(PicturesTest, BackupsCarryDataUrlsAndImportKeepsAddresses) {
  db([](db::Connection& c) {
    c.execute("INSERT INTO store_settings (id, store_name, system_token) VALUES (1, 'Shop', 'biz-token-1')");
  });
  const ojson item = create("Latte", {photo(1), photo(2)});
  const auto addresses = entries(item["image_urls_json"]);
  // The second round backs up what the first one restored, so the addresses have to survive two
  // full passes.
  for (bool secure : {false, true}) {
    const ojson info = ok("create_system_backup", {{"secure", secure}});
    const std::string path = info["file_path"].get<std::string>();
    // The test reads only the plain backup as JSON; the secure one is checked through the import.
    if (!secure) {
      std::ifstream in(path);
      std::stringstream text;
      text << in.rdbuf();
      const json file = json::parse(text.str());
      // The file holds the data URLs in place of the addresses, so it can be restored where the
      // picture table does not have them.
      EXPECT_EQ(file["tables"]["inventory_items"][0]["image_urls_json"], list_of({photo(1), photo(2)}));
    }
    // A restore on a database that has lost the pictures brings them back under the same addresses.
    db([](db::Connection& c) { c.execute("DELETE FROM pictures; UPDATE inventory_items SET image_urls_json = NULL"); });
    ok("import_system_backup", {{"filePath", path}});
    // An address follows from the data URL, so importing the same URL leads to the same address.
    EXPECT_EQ(entries(ok("list_inventory_items")[0]["image_urls_json"]), addresses) << secure;
    EXPECT_EQ(served(addresses[1]).bytes, photo_bytes(2)) << secure;
    EXPECT_EQ(count("SELECT COUNT(*) FROM pictures"), 2);
  }
}

TEST_F(PicturesTest, KioskOrdersAndHeldDraftsKeepAddressesOnly) {
  db([](db::Connection& c) { c.execute("INSERT INTO store_settings (id, store_name, kiosk_enabled) VALUES (1, 'Shop', 1)"); });
  const ojson item = create("Latte", {photo(1)});
  const std::string address = entries(item["image_urls_json"])[0];
  // A row written by other means since the last open still holds a data URL: the order takes its address.
  const ojson other = create("Tea", {});
  db([&](db::Connection& c) {
    // The direct update skips the conversion that the item commands make and leaves a data URL in
    // the row.
    c.prepare("UPDATE inventory_items SET image_urls_json = ?1 WHERE id = ?2").bind_all(list_of({photo(2)}), id_of(other)).run();
  });
  ok("create_kiosk_order", {{"request", {{"session_id", "S-1"},
                                         {"lines", json::array({{{"item_id", id_of(item)}, {"quantity", 1}},
                                                                {{"item_id", id_of(other)}, {"quantity", 1}}})}}}});
  // The order is one JSON document in a text column, and the image list inside it is again a text.
  // It is therefore compared with the text from list_of().
  const json document = json::parse(rows("SELECT order_json FROM kiosk_orders")[0][0].get<std::string>());
  EXPECT_EQ(document["lines"][0]["image_urls_json"], list_of({address}));
  EXPECT_EQ(document["lines"][1]["image_urls_json"], list_of({"/pictures/" + pictures::hash_of(photo(2))}));
  // Searches the whole answer, so a data URL in a field not checked above would be found as well.
  EXPECT_EQ(ok("list_kiosk_orders").dump().find("data:"), std::string::npos);

  // A held cart sent with the pictures' bytes keeps their addresses.
  json held_item = to_value(item);
  // Puts the bytes back in place of the address, as a screen would send them that still has the
  // picture in memory.
  held_item["image_urls_json"] = list_of({photo(1)});
  // The option carries a photo of its own, because the lists of the item and of its selected
  // options lie at different depths of the line and both must be converted.
  const json option = {{"id", 3}, {"modifier_id", 2}, {"modifier_name", nullptr}, {"modifier_kind", "addon"},
                       {"name", "Shot"}, {"quantity", 1}, {"price_delta", 10}, {"image_urls_json", list_of({photo(3)})},
                       {"inventory_item_id", nullptr}, {"inventory_item_name", nullptr}};
  const json line = {{"item", held_item}, {"quantity", 1}, {"unit_price", 25}, {"modifiers_json", nullptr},
                     {"selected_options", json::array({option})}, {"notes", nullptr}};
  const ojson draft = ok("create_held_order_draft", {{"input", {{"name", "Table 1"}, {"total", 35}, {"amount_paid", 0},
                                                                 {"payment_method_code", "cash"}, {"payment_reference", nullptr},
                                                                 {"kiosk_session_id", nullptr}, {"lines", json::array({line})}}}});
  EXPECT_EQ(draft["lines"][0]["item"]["image_urls_json"], list_of({address}));
  EXPECT_EQ(draft["lines"][0]["selected_options"][0]["image_urls_json"],
            list_of({"/pictures/" + pictures::hash_of(photo(3))}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM held_order_drafts WHERE lines_json LIKE '%data:%'"), 0);

  // An older draft that holds the bytes still reads as it was stored.
  db([&](db::Connection& c) {
    // Stores the line as sent, past the command. The read that follows must return the data URL
    // unchanged: drafts are converted when they are saved, not when they are read.
    c.prepare("UPDATE held_order_drafts SET lines_json = ?1").bind(1, json::array({line}).dump()).run();
  });
  EXPECT_EQ(ok("get_held_order_draft", {{"draftId", id_of(draft)}})["lines"][0]["item"]["image_urls_json"],
            list_of({photo(1)}));
}

TEST_F(PicturesTest, BothLanServersServeThePicturesWithLongLivedCaching) {
  const ojson item = create("Latte", {photo(1)});
  const std::string address = entries(item["image_urls_json"])[0];
  const std::string etag = "\"" + pictures::hash_of(photo(1)) + "\"";

  // Port 0 lets the system choose a free port, so the test does not clash with a running program.
  // The real port is known after bind, which is why the client is made later.
  lan::LanApiServer server(ctx_.state, 0);
  ASSERT_TRUE(server.bind("127.0.0.1"));
  // serve() blocks, so it needs a thread of its own. bind() has already succeeded by then, so the
  // first request does not depend on how soon the thread starts.
  std::thread serving([&] { server.serve(); });
  httplib::Client client("127.0.0.1", server.port());
  // The kiosk catalog carries the address.
  auto catalog = client.Get("/api/kiosk/catalog");
  ASSERT_TRUE(catalog);
  EXPECT_EQ(entries(json::parse(catalog->body)["items"][0]["image_urls_json"]), std::vector<std::string>{address});

  // The client offers compression, but the picture must come as its plain bytes with no
  // Content-Encoding; image formats such as JPEG are already compressed.
  auto got = client.Get(address.c_str(), {{"Accept-Encoding", "gzip, br"}});
  ASSERT_TRUE(got);
  EXPECT_EQ(got->status, 200);
  EXPECT_EQ(got->body, photo_bytes(1));
  EXPECT_EQ(got->get_header_value("Content-Type"), "image/jpeg");
  // The address changes whenever the picture does, so a stored copy cannot go out of date.
  // 31536000 seconds are 365 days, and immutable tells the browser not to ask again on a reload.
  EXPECT_EQ(got->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
  EXPECT_EQ(got->get_header_value("ETag"), etag);
  EXPECT_EQ(got->get_header_value("Content-Encoding"), "");
  // A client that still holds the picture sends the tag back and gets 304 without a body, so the
  // bytes are not sent twice.
  auto again = client.Get(address.c_str(), {{"If-None-Match", etag}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 304);
  EXPECT_EQ(again->body, "");
  // One address is well formed but unknown and the other is malformed. Both give an empty 404, so
  // a missing picture is not answered with a page.
  for (std::string unknown : {"/pictures/" + std::string(64, '0'), std::string("/pictures/x")}) {
    auto missing = client.Get(unknown.c_str());
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404) << unknown;
    EXPECT_EQ(missing->body, "") << unknown;
  }
  // stop() has to come before join(), because the thread ends only when serve() returns.
  server.stop();
  serving.join();

  // The kiosk page server answers the same addresses (the page resolves them against its own origin)
  // and its pages for every other path.
  const std::string index = "<!doctype html>";
  // The table takes a page in brotli form together with its compressed and full sizes. It points
  // into index_br, so that string must live as long as the table is used.
  const std::string index_br = lan::brotli_compress(index);
  const EmbeddedAsset table[] = {
      {"/index.html", reinterpret_cast<const unsigned char*>(index_br.data()), index_br.size(), index.size()}};
  auto state = ctx_.state;
  lan::PagePictureLookup lookup = [state](const std::string& path) { return lan::read_picture(*state, path); };
  struct Case {
    std::string path;
    int status;
    std::string body;
  } cases[] = {{address, 200, photo_bytes(1)}, {"/pictures/" + std::string(64, '0'), 404, ""}, {"/kiosk", 200, index}};
  // An unknown picture must answer 404 and not fall through to the index page, which /kiosk gets
  // although the table has no such entry. The request accepts no encoding, so the page comes back
  // unpacked and equals index.
  for (const auto& k : cases) {
    lan::Request req;
    req.method = "GET";
    req.path = k.path;
    auto res = lan::page_answer(lan::page_asset_lookup(table), req, lookup);
    EXPECT_EQ(res.status, k.status) << k.path;
    // A body is compared only for status 200; otherwise the left side is set to empty and the 404
    // is checked by its status.
    EXPECT_EQ(res.status == 200 ? res.body() : "", k.body) << k.path;
    if (k.path == address) {
      EXPECT_EQ(res.get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
      EXPECT_EQ(res.get_header_value("ETag"), etag);
    }
  }
}

TEST(PictureAddress, TextsNamePicturesInEveryFormTheyAreStoredIn) {
  const std::string h = pictures::hash_of("data:,x");
  std::string upper = h;
  // The cast is needed because toupper is undefined for negative values, and char may be signed.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string text;
    std::vector<std::string> named;
  } cases[] = {
      {"[\"/pictures/" + h + "\"]", {h}},
      {"{\"image_urls_json\":\"[\\\"\\/pictures\\/" + h + "\\\"]\"}", {h}},
      {"app://localhost/pictures/" + h + " and /pictures/" + h, {h}},
      {"%2Fpictures%2F" + upper, {h}},
      {"mypictures/" + h, {}},
      {"/pictures/" + h.substr(1), {}},
      {"/pictures " + h, {}},
      // slashes written as JSON escapes, once or twice over
      {"{\"a\":\"\\u002fpictures\\u002f" + h + "\"}", {h}},
      {"\\u002Fpictures\\u002F" + upper, {h}},
      {"\\\\u002fpictures\\\\u002f" + h, {h}},
      {"u002fpictures/" + h, {}},
      {"\\u002fpictures" + h, {}},
  };
  for (const auto& k : cases) EXPECT_EQ(picture_hashes_named_in(k.text), k.named) << k.text;
}

// Each place that stores an address keeps its picture; the sweep at start-up removes only a picture that
// nothing names.
TEST_F(PicturesTest, PicturesNamedAnywhereStayAndUnusedOnesGoAtStartUp) {
  // The screensaver entry below is an UPDATE, so without this row it would change nothing and its
  // picture would be removed.
  db([](db::Connection& c) { c.execute("INSERT INTO store_settings (id, store_name) VALUES (1, 'Shop')"); });
  // The statements imitate how deep an address can lie. In SQLite ->> '$' turns a JSON value into
  // text, so the list becomes a quoted text inside the next document. The kiosk receipt does this
  // twice, which escapes its quotes twice. The add-on option refers to modifier 1, made by the
  // entry before it, so the order matters.
  struct Holder {
    const char* name;
    std::string sql;  // ?1 is the picture's address
  } holders[] = {
      {"item", "INSERT INTO inventory_items (name, image_urls_json) VALUES ('A', json_array(?1))"},
      {"add-on group", "INSERT INTO catalog_modifiers (name, image_urls_json) VALUES ('G', json_array(?1))"},
      {"add-on option", "INSERT INTO catalog_modifier_options (modifier_id, name, image_urls_json) VALUES (1, 'O', json_array(?1))"},
      {"screensaver", "UPDATE store_settings SET kiosk_screensaver_config_json = json_object('assets', "
                      "json_array(json_object('id', 'a', 'kind', 'image', 'name', 'A', 'payload', ?1)))"},
      {"receipt logo", "INSERT INTO receipt_settings (id, logo_url) VALUES (1, ?1) ON CONFLICT(id) DO UPDATE SET logo_url = ?1"},
      {"kiosk order", "INSERT INTO kiosk_orders (queue_number, session_id, order_json) VALUES ('K-1', 'S', "
                      "json_object('lines', json_array(json_object('image_urls_json', json_array(?1) ->> '$'))))"},
      {"kiosk receipt", "INSERT INTO kiosk_session_receipts (session_id, transaction_id, reference, receipt_json) "
                        "VALUES ('S', 1, 'R', json_object('lines', json_array(json_object('modifiers_json', "
                        "json_object('image_urls_json', json_array(?1) ->> '$') ->> '$'))))"},
      {"held order", "INSERT INTO held_order_drafts (name, lines_json) VALUES ('H', "
                     "json_array(json_object('item', json_object('image_urls_json', json_array(?1) ->> '$'))))"},
      {"sale line add-on", "INSERT INTO sales_transaction_lines (transaction_id, item_name, unit, quantity, unit_price, "
                           "line_total, modifiers_json) VALUES (1, 'A', 'pcs', 1, 1, 1, "
                           "json_object('selected_options', json_array(json_object('image_urls_json', json_array(?1) ->> '$'))))"},
      {"escaped slashes", "INSERT INTO system_notifications_cache (id, title, message, sent_at, metadata_json) "
                          "VALUES ('n', 'T', 'M', '2026-01-01', replace(?1, '/', '\\/'))"},
      {"slashes as unicode escapes", "INSERT INTO system_notifications_cache (id, title, message, sent_at, "
                                     "metadata_json) VALUES ('u', 'T', 'M', '2026-01-01', replace(?1, '/', '\\u002f'))"},
  };
  std::vector<std::string> addresses;
  // Seeds count up from 10, so every place gets a picture of its own and none can be kept alive by
  // another place. They stay well below the 99 of the unused picture.
  int seed = 10;
  for (const auto& h : holders) {
    const std::string data_url = photo(seed++);
    const std::string address = "/pictures/" + pictures::hash_of(data_url);
    addresses.push_back(address);
    db([&](db::Connection& c) {
      // Puts the picture in the table without naming it in a record. The next statement then makes
      // the tested place the single holder of the address.
      store_picture_list(c, list_of({data_url}));
      c.prepare(h.sql).bind(1, address).run();
    });
  }
  const std::string unused = "/pictures/" + pictures::hash_of(photo(99));
  db([](db::Connection& c) { store_picture_list(c, list_of({photo(99)})); });
  // Shows that the picture is there before the restart; without this, the 404 afterwards could
  // also mean that it was never stored.
  ASSERT_EQ(served(unused).status, 200);

  restart();
  for (std::size_t i = 0; i < addresses.size(); ++i) EXPECT_EQ(served(addresses[i]).status, 200) << holders[i].name;
  EXPECT_EQ(served(unused).status, 404);
  // One picture for each holder is left, so neither a named picture was lost nor an unnamed one
  // kept.
  EXPECT_EQ(count("SELECT COUNT(*) FROM pictures"), static_cast<std::int64_t>(addresses.size()));
  // A file whose pictures are all named loses none.
  EXPECT_EQ(db([](db::Connection& c) { return remove_unused_pictures(c); }), 0u);
}

// Every record that names a picture by address names one the table holds, in one spelling.
TEST_F(PicturesTest, SavedAddressesNameStoredPicturesInOneSpelling) {
  db([](db::Connection& c) { c.execute("INSERT INTO store_settings (id, store_name) VALUES (1, 'Shop')"); });
  const std::string address = entries(create("Latte", {photo(1)})["image_urls_json"])[0];
  std::string upper = address;
  // Only the digits are changed. The loop starts behind the prefix, because /pictures/ in capitals
  // would be another path and not another spelling of the hash.
  for (std::size_t i = std::string("/pictures/").size(); i < upper.size(); ++i)
    upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
  // A well-formed address whose picture was never stored: the hash is worked out here, but photo 2
  // itself is not sent.
  const std::string unknown = "/pictures/" + pictures::hash_of(photo(2));
  // Builds a modifier with one option. Callers pass null for the list they do not test, so an
  // error can come only from the other one.
  auto group = [](const json& group_pictures, const json& option_pictures) {
    json option = {{"id", nullptr}, {"name", "Shot"}, {"price_delta", 10}, {"is_default", false}, {"sort_order", 0},
                   {"image_urls_json", option_pictures}, {"inventory_item_id", nullptr}, {"is_active", true}};
    return json{{"input", {{"id", nullptr}, {"name", "Extras"}, {"description", nullptr}, {"modifier_kind", "addon"},
                           {"selection_type", "multiple"}, {"min_select", 0}, {"max_select", 2}, {"is_required", false},
                           {"is_active", true}, {"image_urls_json", group_pictures},
                           {"options", json::array({option})}, {"item_ids", json::array()}}}};
  };
  json receipt = to_value(ok("get_receipt_settings"));
  receipt.erase("updated_at");
  // A holder pairs a command with the words its error message uses for the field, a function that
  // places an address in the arguments, and one that finds the saved address in the answer.
  struct Holder {
    const char* command;
    const char* label;
    std::function<json(const std::string&)> args;
    std::function<std::string(const ojson&)> stored;
  };
  // The option case puts a web address first and blanks around the picture address. The web
  // address must pass without a lookup, and the answer's second entry must come back trimmed as
  // well as in lower case.
  const std::vector<Holder> holders = {
      {"create_inventory_item", "item images",
       [](const std::string& a) { return json{{"input", item_input("Mocha", {{"image_urls_json", list_of({a})}})}}; },
       [](const ojson& r) { return entries(r["image_urls_json"])[0]; }},
      {"save_catalog_modifier", "modifier images", [&](const std::string& a) { return group(list_of({a}), nullptr); },
       [](const ojson& r) { return entries(r["image_urls_json"])[0]; }},
      {"save_catalog_modifier", "modifier option images",
       [&](const std::string& a) { return group(nullptr, list_of({"https://example.com/a.png", " " + a + " "})); },
       [](const ojson& r) { return entries(r["options"][0]["image_urls_json"])[1]; }},
      {"save_receipt_settings", "receipt logo",
       [&](const std::string& a) {
         json r = receipt;
         r["logo_url"] = a;
         return json{{"input", r}};
       },
       [](const ojson& r) { return r["logo_url"].get<std::string>(); }},
      {"update_kiosk_screensaver_settings", "screensaver image",
       [](const std::string& a) {
         return json{{"config", {{"enabled", true}, {"idle_seconds", 30}, {"rotation_seconds", 8},
                                 {"assets", json::array({{{"id", "a"}, {"kind", "image"}, {"name", "A"}, {"payload", a}}})}}}};
       },
       [](const ojson& r) { return r["assets"][0]["payload"].get<std::string>(); }},
  };
  for (const auto& h : holders) {
    // The snapshot covers what these commands write to: row counts for the two that insert, and
    // the stored text for the two that update.
    const json before = rows("SELECT (SELECT COUNT(*) FROM inventory_items), (SELECT COUNT(*) FROM catalog_modifiers), "
                             "(SELECT logo_url FROM receipt_settings), (SELECT kiosk_screensaver_config_json FROM store_settings)");
    // The refusal comes before the save with a good address, so the snapshot is not disturbed by a
    // successful write in the same round.
    EXPECT_EQ(err(h.command, h.args(unknown)),
              "The picture " + unknown + " in the " + h.label + " is not stored. Choose the picture again.")
        << h.label;
    EXPECT_EQ(rows("SELECT (SELECT COUNT(*) FROM inventory_items), (SELECT COUNT(*) FROM catalog_modifiers), "
                   "(SELECT logo_url FROM receipt_settings), (SELECT kiosk_screensaver_config_json FROM store_settings)"),
              before)
        << h.label;
    // An address in uppercase digits is saved in its one spelling, which is served.
    EXPECT_EQ(h.stored(ok(h.command, h.args(upper))), address) << h.label;
  }
  // The refused addresses added nothing, and the accepted ones reused the picture stored with the
  // first item.
  EXPECT_EQ(count("SELECT COUNT(*) FROM pictures"), 1);
  EXPECT_EQ(served(address).status, 200);
}

// An older file's addresses in uppercase digits are written in their one spelling at start-up when their picture is
// stored; the others are left as they are.
TEST_F(PicturesTest, StoredAddressesInUppercaseAreRespeltAtStartUp) {
  const std::string hash = pictures::hash_of(photo(1));
  const std::string address = entries(create("Latte", {photo(1)})["image_urls_json"])[0];
  std::string upper_hash = hash, unknown = pictures::hash_of(photo(2));
  for (char& c : upper_hash) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (char& c : unknown) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  db([&](db::Connection& c) {
    // Puts a stored and an unknown address in one list, so the start-up step has to decide entry
    // by entry and not for the list as a whole.
    c.prepare("INSERT INTO inventory_items (name, image_urls_json) VALUES ('Old', json_array(?1, ?2))")
        .bind_all("/pictures/" + upper_hash, "/pictures/" + unknown)
        .run();
    c.prepare("UPDATE receipt_settings SET logo_url = ?1").bind_all("/pictures/" + upper_hash).run();
  });
  restart();
  // The first entry is now in lower case. The second keeps its capitals, because no picture with
  // that hash is stored.
  EXPECT_EQ(rows("SELECT image_urls_json FROM inventory_items WHERE name = 'Old'"),
            json::array({json::array({list_of({address, "/pictures/" + unknown})})}));
  EXPECT_EQ(rows("SELECT logo_url FROM receipt_settings"), json::array({json::array({address})}));
  EXPECT_EQ(served(address).status, 200);
}

TEST_F(PicturesTest, AnEditThatDropsAPictureFreesItOnlyOnceNothingShowsIt) {
  db([](db::Connection& c) { c.execute("INSERT INTO store_settings (id, store_name, kiosk_enabled) VALUES (1, 'Shop', 1)"); });
  const ojson latte = create("Latte", {photo(1)});
  const std::string old_address = entries(latte["image_urls_json"])[0];
  // The order takes its own copy of the address, so the later change to the item does not reach
  // it.
  ok("create_kiosk_order", {{"request", {{"session_id", "S-1"}, {"lines", json::array({{{"item_id", id_of(latte)}, {"quantity", 1}}})}}}});
  ok("update_inventory_item", {{"itemId", id_of(latte)}, {"input", item_input("Latte", {{"image_urls_json", list_of({photo(2)})}})}});
  // The kiosk order still shows the old picture: it stays over a restart, and while the program runs.
  EXPECT_EQ(served(old_address).status, 200);
  restart();
  EXPECT_EQ(served(old_address).status, 200);
  db([](db::Connection& c) { c.execute("DELETE FROM kiosk_orders"); });
  // The address was last named by the deleted order. The picture goes at this start, as the sweep
  // runs when the database is opened.
  restart();
  EXPECT_EQ(served(old_address).status, 404);
  // The picture now shown by the item must not be swept away together with the old one.
  EXPECT_EQ(served("/pictures/" + pictures::hash_of(photo(2))).status, 200);
}

TEST_F(PicturesTest, ScreensaverAndReceiptLogoTravelByAddressAndBackupsCarryTheirBytes) {
  db([](db::Connection& c) {
    c.execute("INSERT INTO store_settings (id, store_name, system_token) VALUES (1, 'Shop', 'biz-token-1')");
  });
  // A video is a data URL too, but it stays in the configuration as sent; of these three assets
  // only the image moves to the picture table.
  const std::string video = "data:video/mp4;base64," + base64(photo_bytes(7));
  const json assets = json::array({{{"id", "a"}, {"kind", "image"}, {"name", "Photo"}, {"payload", photo(5)}},
                                   {{"id", "v"}, {"kind", "video"}, {"name", "Clip"}, {"payload", video}},
                                   {{"id", "t"}, {"kind", "text"}, {"name", "Hello"}, {"payload", "Welcome"}}});
  const std::string shot = "/pictures/" + pictures::hash_of(photo(5));
  const std::string logo = "/pictures/" + pictures::hash_of(photo(6));
  auto payloads = [](const ojson& config) {
    std::vector<std::string> out;
    for (const auto& a : config["assets"]) out.push_back(a["payload"].get<std::string>());
    return out;
  };
  const std::vector<std::string> by_address = {shot, video, "Welcome"};

  // A screen sends data URLs, then sends back what it got: the image is kept once, by address, either way.
  auto save = [&](const json& sent) {
    return ok("update_kiosk_screensaver_settings",
              {{"config", {{"enabled", true}, {"idle_seconds", 30}, {"rotation_seconds", 8}, {"assets", sent}}}});
  };
  const ojson first = save(assets);
  EXPECT_EQ(payloads(first), by_address);
  EXPECT_EQ(first["assets"][0]["kind"], "image");
  // Sends the answer of the first save back. The address must be accepted as it stands and not be
  // stored as a new picture.
  EXPECT_EQ(payloads(save(to_value(first)["assets"])), by_address);
  EXPECT_EQ(payloads(ok("get_kiosk_screensaver_settings")), by_address);
  EXPECT_EQ(served(shot).bytes, photo_bytes(5));

  json receipt = to_value(ok("get_receipt_settings"));
  receipt.erase("updated_at");
  receipt["logo_url"] = photo(6);
  EXPECT_EQ(ok("save_receipt_settings", {{"input", receipt}})["logo_url"], logo);
  // The same round trip for the logo: first the data URL, then the address it was given.
  receipt["logo_url"] = logo;
  EXPECT_EQ(ok("save_receipt_settings", {{"input", receipt}})["logo_url"], logo);
  EXPECT_EQ(served(logo).content_type, "image/jpeg");
  // Photos 5 and 6. The video is not counted, and the second saves added nothing.
  EXPECT_EQ(count("SELECT COUNT(*) FROM pictures"), 2);

  // Backups carry the bytes, as before; a restore on a database that lost them brings back the addresses.
  for (bool secure : {false, true}) {
    const std::string path = ok("create_system_backup", {{"secure", secure}})["file_path"].get<std::string>();
    if (!secure) {
      std::ifstream in(path);
      std::stringstream text;
      text << in.rdbuf();
      const json tables = json::parse(text.str())["tables"];
      EXPECT_EQ(tables["receipt_settings"][0]["logo_url"], photo(6));
      const json config = json::parse(tables["store_settings"][0]["kiosk_screensaver_config_json"].get<std::string>());
      // The image is written to the file as its data URL again, while the video, which never left
      // the configuration, is carried over unchanged.
      EXPECT_EQ(config["assets"][0]["payload"], photo(5));
      EXPECT_EQ(config["assets"][1]["payload"], video);
    }
    // Clears the pictures and both fields that name them, so the checks below can pass only with
    // data from the import.
    db([](db::Connection& c) {
      c.execute("DELETE FROM pictures; UPDATE receipt_settings SET logo_url = NULL; "
                "UPDATE store_settings SET kiosk_screensaver_config_json = NULL");
    });
    ok("import_system_backup", {{"filePath", path}});
    // The restart after the import also runs the sweep, which must find the restored addresses in
    // the settings and keep their pictures.
    restart();
    EXPECT_EQ(payloads(ok("get_kiosk_screensaver_settings")), by_address) << secure;
    EXPECT_EQ(ok("get_receipt_settings")["logo_url"], logo) << secure;
    EXPECT_EQ(served(shot).bytes, photo_bytes(5)) << secure;
    EXPECT_EQ(served(logo).bytes, photo_bytes(6)) << secure;
  }
}
