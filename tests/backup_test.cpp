// Backups: the plain and secure files, export, import and the listing of the backups folder.
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <future>
#include <regex>
#include <sstream>

#include "backend/database/schema.hpp"
#include "backend/repositories/backup.hpp"
#include "backend/repositories/pictures.hpp"
#include "backend/services/backup_service.hpp"
#include "lib/picture_address.hpp"
#include "support/test_support.hpp"

using namespace korvane;
using namespace korvane::testing;
namespace fs = std::filesystem;

namespace {

// Returns the bytes unchanged. A missing file gives an empty string, so tests that need the file
// compare its content.
std::string read_text_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Creates the folders on the way and replaces an existing file, so several cases can reuse one
// name.
void write_text_file(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Every row of a query, each value as [storage class, text] so that 100 and 100.0 differ.
json typed_rows(db::Connection& c, const std::string& sql) {
  auto stmt = c.prepare(sql);
  json rows = json::array();
  while (stmt.step()) {
    json row = json::array();
    for (int i = 0; i < stmt.column_count(); ++i) {
      // SQL NULL gives a null pointer, which becomes JSON null and so stays different from an
      // empty text.
      const auto* t = sqlite3_column_text(stmt.handle(), i);
      row.push_back(json::array({stmt.type_name(i), t ? json(reinterpret_cast<const char*>(t)) : json(nullptr)}));
    }
    rows.push_back(row);
  }
  return rows;
}

// These thirteen columns are all that a backup holds of the store record. Tests read the snapshot
// by position, with `id` first and `store_name` second, so the order matters.
const char* kStoreColumns =
    "id, store_name, owner_name, address, barangay, city, province, zip_code, country, kiosk_enabled, "
    "kiosk_show_on_login, kiosk_display_config_json, kiosk_screensaver_config_json";
// Login data, the business token and the sync time. They are left out of the file, and an import
// must leave them as they are on this PC.
const char* kStoreSecrets = "email, password, pin, kiosk_pin, system_token, notifications_last_synced_at";

}  // namespace

// The tests here follow one pattern: fill the database, take a snapshot, export or import, and
// compare snapshots. Commands are run by name through `ok` and `err`, as the UI would call them,
// while `db` gives direct access to the tables for preparing and checking rows.
class BackupTest : public AppFixture {
 protected:
  // The whole database: every table of the schema (of the store record only the backed-up columns
  // under "store_settings", the rest under "store_secrets") and the AUTOINCREMENT counters.
  json snapshot() {
    return db([](db::Connection& c) {
      json out = json::object();
      // Goes by the schema's own list, so a table added later is compared without a change here.
      for (const auto& t : db::schema_tables()) {
        // Split into two parts below, because an import replaces one part of this record and must
        // keep the other.
        if (t.name == "store_settings") continue;
        // Without an order SQLite may return the rows in any order, and equal tables could compare
        // as different.
        out[t.name] = typed_rows(c, "SELECT * FROM " + t.name + " ORDER BY rowid");
      }
      out["store_settings"] = typed_rows(c, std::string("SELECT ") + kStoreColumns + " FROM store_settings ORDER BY id");
      out["store_secrets"] = typed_rows(c, std::string("SELECT ") + kStoreSecrets + " FROM store_settings ORDER BY id");
      // Included so that an import that was refused must also leave the id counters alone, not
      // just the rows.
      out["sqlite_sequence"] = typed_rows(c, "SELECT name, seq FROM sqlite_sequence ORDER BY name");
      return out;
    });
  }

  // The number of rows a full export holds, and so the `imported_rows` its import must report.
  std::int64_t backup_row_count() {
    return db([](db::Connection& c) {
      std::int64_t n = 0;
      for (const auto& t : backup::backup_tables()) n += query_int(c, "SELECT COUNT(*) FROM " + t);
      return n;
    });
  }

  // The token is a parameter because it is the key of secure files: an empty one stands for a shop
  // without a linked account. `barangay` is NULL so that a null value also passes through the
  // file.
  void seed_store(const std::string& token = "biz-token-1") {
    db([&](db::Connection& c) {
      c.prepare("INSERT INTO store_settings (id, store_name, owner_name, address, barangay, city, province, zip_code, "
                "country, email, password, pin, system_token, kiosk_enabled, kiosk_show_on_login, kiosk_pin, "
                "kiosk_display_config_json) VALUES (1, 'Kape ni Ana', 'Ana Cruz', '12 Mabini St', NULL, 'Quezon City', "
                "'Metro Manila', '1100', 'Philippines', 'ana@example.com', 'hash-pw', 'hash-pin', ?1, 1, 0, "
                "'hash-kiosk-pin', '{\"theme\":\"dark\"}')")
          .bind(1, token)
          .run();
    });
  }

  // Needs a database without items, suppliers or sales: the rows refer to each other by the ids 1
  // and 2 that the database is about to hand out. The values include whole and fractional reals,
  // NULLs and JSON kept as text, each of which must come back with its storage class.
  void seed_shop() {
    seed_store();
    db([](db::Connection& c) {
      c.execute(
          "INSERT INTO inventory_items (name, category, stock_qty, price, cost_price, details_json) VALUES "
          "('Latte', 'Beverages', 10.0, 100.0, 42.5, '{\"size\":\"L\"}'), ('Ensaymada', 'Snacks', 3.25, 35.0, 12.0, NULL);"
          "INSERT INTO inventory_stock_movements (item_id, movement_type, quantity, unit_cost, note) VALUES "
          "(1, 'adjustment', 10.0, NULL, 'opening');"
          "INSERT INTO suppliers (name, phone) VALUES ('Bean Co', '0917');"
          "INSERT INTO purchase_orders (supplier_id, reference_no, status) VALUES (1, 'PO-1', 'received');"
          "INSERT INTO purchase_order_lines (purchase_order_id, item_id, quantity, unit_cost) VALUES (1, 1, 5.0, 40.0);"
          "INSERT INTO catalog_modifiers (name) VALUES ('Milk');"
          "INSERT INTO catalog_modifier_options (modifier_id, name, price_delta) VALUES (1, 'Oat', 15.0);"
          "INSERT INTO catalog_item_modifiers (item_id, modifier_id) VALUES (1, 1);"
          "INSERT INTO catalog_discounts (name, value) VALUES ('Promo', 10.0);"
          "INSERT INTO catalog_charges (name, rate_percent) VALUES ('VAT', 12.0);"
          "INSERT INTO kiosk_security_logs (action_type, success, source) VALUES ('unlock', 1, 'secure-kiosk');"
          "INSERT INTO sales_transactions (reference, subtotal, total, payment_method_code, amount_paid) VALUES "
          "('S-0001', 135.0, 135.0, 'cash', 200.0);"
          "INSERT INTO sales_transaction_lines (transaction_id, item_id, item_name, unit, quantity, unit_price, "
          "line_total) VALUES (1, 1, 'Latte', 'pcs', 1.0, 100.0, 100.0), (1, 2, 'Ensaymada', 'pcs', 1.0, 35.0, 35.0);"
          "INSERT INTO kiosk_session_receipts (session_id, transaction_id, reference, receipt_json) VALUES "
          "('20260101-0001', 1, 'S-0001', '{}');"
          "UPDATE receipt_settings SET footer_text = 'Salamat po!' WHERE id = 1;");
    });
  }

  // Edits rows of many tables, backed up or not.
  void change_everything() {
    // The token is set to the value it already has, so a secure file made before can still be
    // read. The queue number is built from the row count (first `20260101-1`, then `20260101-2`),
    // so a second call does not repeat a number.
    db([](db::Connection& c) {
      c.execute(
          "DELETE FROM sales_transaction_lines;"
          "UPDATE inventory_items SET price = 1, name = 'Changed';"
          "INSERT INTO suppliers (name) VALUES ('Other Supplier');"
          "DELETE FROM catalog_categories WHERE id > 2;"
          "INSERT INTO payment_methods (method_code, display_name) VALUES ('card', 'Card');"
          "UPDATE store_settings SET store_name = 'Changed', kiosk_enabled = 0, pin = 'new-pin-hash', "
          "  system_token = 'biz-token-1', email = 'new@example.com';"
          "UPDATE receipt_settings SET footer_text = 'x';"
          "INSERT INTO kiosk_orders (queue_number, session_id) "
          "  SELECT '20260101-' || (COUNT(*) + 1), 's' FROM kiosk_orders;");
    });
  }

  // A folder apart from `backups`, so files written by the tests do not turn up in the listing.
  fs::path incoming(const std::string& name) { return data_dir() / "incoming" / name; }
};

// Compares three states: `before` is what the restored tables must return to, `changed` is what
// everything outside the backup must keep, and `after` is the result.
TEST_F(BackupTest, RoundTripRestoresEveryBackupTable) {
  seed_shop();
  for (bool secure : {false, true}) {
    SCOPED_TRACE(secure ? "secure" : "plain");
    const json before = snapshot();
    // Counted before the changes, since those add and delete rows and the file holds the earlier
    // state.
    const auto rows = backup_row_count();
    const ojson info = ok("create_system_backup", {{"secure", secure}});
    change_everything();
    const json changed = snapshot();
    const ojson result = ok("import_system_backup", {{"filePath", info["file_path"]}});
    // Compared as text, which also fixes the order of the keys in the answer.
    EXPECT_EQ(result.dump(), ojson({{"file_path", info["file_path"]}, {"imported_tables", 19}, {"imported_rows", rows}})
                                 .dump());
    const json after = snapshot();
    for (const auto& t : backup::backup_tables()) EXPECT_EQ(after[t], before[t]) << t;
    // Tables outside the backup and the store record's secrets keep their current values.
    EXPECT_EQ(after["kiosk_orders"], changed["kiosk_orders"]);
    // The change replaced the PIN and e-mail after the export, and the new values must survive:
    // restoring an old backup does not bring back old login data.
    EXPECT_EQ(after["store_secrets"], changed["store_secrets"]);
    // The counters of the restored tables keep what they had handed out: 'Other Supplier' took id 2
    // (and, in the second round, the 'New' of the first took 3), so a new row never takes those again.
    db([&](db::Connection& c) {
      const auto handed_out = query_int(c, "SELECT seq FROM sqlite_sequence WHERE name = 'suppliers'");
      // At least 2 and not exactly 2, because the second round starts from the counter the first
      // one left.
      EXPECT_GE(handed_out, 2);
      c.execute("INSERT INTO suppliers (name) VALUES ('New')");
      EXPECT_EQ(c.last_insert_rowid(), handed_out + 1);
      c.execute("DELETE FROM suppliers WHERE name = 'New'");
    });
    // Importing the same file again gives the same database.
    ok("import_system_backup", {{"filePath", info["file_path"]}});
    // Proves that an import replaces the tables and does not add to them; otherwise the second
    // import would double rows or fail on their ids.
    json again = snapshot();
    for (const auto& t : backup::backup_tables()) EXPECT_EQ(again[t], before[t]) << t;
  }
}

// Fixes the plain file byte for byte, including indentation, order of keys, escapes and the
// missing line break at the end. A change in the writer that a JSON parser would not notice still
// fails here.
TEST_F(BackupTest, PlainFileHasTheExactLayout) {
  seed_store();
  // Empties the tables so that all but three print as `[]`. The store record stays, as it was just
  // written by seed_store.
  db([](db::Connection& c) {
    for (const auto& t : backup::backup_tables())
      if (t != "store_settings") c.execute("DELETE FROM " + t);
    // Ids and times are given explicitly so that the text is predictable. The values hold a quote,
    // a backslash, a letter outside ASCII, a tab and a line break, to show which of them are
    // escaped.
    c.execute(
        "INSERT INTO catalog_charges (id, name, rate_percent, fixed_amount, created_at, updated_at) VALUES "
        "(7, 'VAT \"12\" \\ ñ', 12.0, 0.5, '2026-01-01 00:00:00', '2026-01-01 00:00:00');"
        "INSERT INTO suppliers (id, name, notes, created_at) VALUES (3, 'Tab', 'a\tb\nc', '2026-01-02 00:00:00')");
  });
  const ojson info = ok("create_system_backup", {{"secure", false}});
  const fs::path path = info["file_path"].get<std::string>();
  const std::string text = read_text_file(path);
  // The export time cannot be known beforehand, so it is taken from the file and then used for
  // both the expected text and the expected file name.
  const std::string ms = json::parse(text)["exported_at_unix_ms"].dump();

  // The three outer keys stand in this fixed order, not sorted. No `pictures` member follows,
  // since no row here names a picture.
  std::string expected = "{\n  \"schema_version\": 12,\n  \"exported_at_unix_ms\": " + ms + ",\n  \"tables\": {\n";
  // The nineteen tables of a backup in alphabetical order, the order they have in the file. It is
  // written out here and not taken from backup_tables(), so a table added or dropped by accident
  // shows up.
  const std::vector<std::string> names = {
      "catalog_categories",      "catalog_charges",        "catalog_discounts",   "catalog_item_modifiers",
      "catalog_modifier_options", "catalog_modifiers",      "inventory_items",     "inventory_stock_movements",
      "kiosk_security_logs",     "kiosk_session_receipts", "payment_methods",     "payment_qr_settings",
      "purchase_order_lines",    "purchase_orders",        "receipt_settings",    "sales_transaction_lines",
      "sales_transactions",      "store_settings",         "suppliers"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& n = names[i];
    expected += "    \"" + n + "\": ";
    if (n == "catalog_charges") {
      // Columns are sorted by name and include those the INSERT left to their defaults. The
      // storage class shows in the number: the real 12.0 keeps its `.0`, while the integer flag
      // `is_active` is `1` and not `true`. The letter ñ stays as it is, unescaped.
      expected +=
          "[\n      {\n"
          "        \"charge_type\": \"tax\",\n"
          "        \"created_at\": \"2026-01-01 00:00:00\",\n"
          "        \"fixed_amount\": 0.5,\n"
          "        \"id\": 7,\n"
          "        \"is_active\": 1,\n"
          "        \"name\": \"VAT \\\"12\\\" \\\\ ñ\",\n"
          "        \"notes\": null,\n"
          "        \"rate_percent\": 12.0,\n"
          "        \"scope\": \"overall\",\n"
          "        \"sort_order\": 0,\n"
          "        \"target_item_id\": null,\n"
          "        \"updated_at\": \"2026-01-01 00:00:00\"\n"
          "      }\n    ]";
    } else if (n == "store_settings") {
      // Only the thirteen backed-up columns appear, none of the login columns seed_store also
      // filled. The display configuration is a text that happens to hold JSON, so it is written as
      // an escaped string and not as a nested object.
      expected +=
          "[\n      {\n"
          "        \"address\": \"12 Mabini St\",\n"
          "        \"barangay\": null,\n"
          "        \"city\": \"Quezon City\",\n"
          "        \"country\": \"Philippines\",\n"
          "        \"id\": 1,\n"
          "        \"kiosk_display_config_json\": \"{\\\"theme\\\":\\\"dark\\\"}\",\n"
          "        \"kiosk_enabled\": 1,\n"
          "        \"kiosk_screensaver_config_json\": null,\n"
          "        \"kiosk_show_on_login\": 0,\n"
          "        \"owner_name\": \"Ana Cruz\",\n"
          "        \"province\": \"Metro Manila\",\n"
          "        \"store_name\": \"Kape ni Ana\",\n"
          "        \"zip_code\": \"1100\"\n"
          "      }\n    ]";
    } else if (n == "suppliers") {
      // The tab and the line break in `notes` must be escaped, since JSON allows neither of them
      // raw inside a string.
      expected +=
          "[\n      {\n"
          "        \"address\": null,\n"
          "        \"contact_person\": null,\n"
          "        \"created_at\": \"2026-01-02 00:00:00\",\n"
          "        \"email\": null,\n"
          "        \"id\": 3,\n"
          "        \"is_active\": 1,\n"
          "        \"name\": \"Tab\",\n"
          "        \"notes\": \"a\\tb\\nc\",\n"
          "        \"phone\": null\n"
          "      }\n    ]";
    } else {
      expected += "[]";
    }
    // A comma follows each table but the last, as JSON allows no trailing comma.
    expected += i + 1 < names.size() ? ",\n" : "\n";
  }
  expected += "  }\n}";
  EXPECT_EQ(text, expected);

  EXPECT_EQ(path.parent_path(), data_dir() / "backups");
  // The number in the name is the `exported_at_unix_ms` inside the file, so the two can be matched
  // later.
  EXPECT_EQ(info["file_name"], "korvane-backup-" + ms + ".json");
  // Counts bytes, not characters: the ñ takes two.
  EXPECT_EQ(info["size_bytes"], text.size());
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Readable and writable by the owner alone, as the file holds the shop's sales and customers'
  // receipts.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Nothing but the backup is left in the folder (no temporary file).
  EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
}

// Takes the file apart in the order an import has to: outer JSON, hexadecimal digits, scrambled
// bytes, and at last the plain JSON.
TEST_F(BackupTest, SecureFileIsAScrambledPlainFile) {
  seed_shop();
  // The token is trimmed before use.
  db([](db::Connection& c) { c.execute("UPDATE store_settings SET system_token = '  biz-token-1 \n'"); });
  const ojson info = ok("create_system_backup", {{"secure", true}});
  const std::string name = info["file_name"];
  ASSERT_TRUE(std::regex_match(name, std::regex(R"(korvane-secure-backup-(\d+)\.kvx)"))) << name;
  const std::string text = read_text_file(info["file_path"].get<std::string>());
  // The ordered JSON type keeps the keys as they stand in the file; the sorted one would hide a
  // change of order.
  const ojson env = ojson::parse(text);
  std::vector<std::string> keys;
  for (auto it = env.begin(); it != env.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "mode", "account_key_hint", "payload_hex"}));
  EXPECT_EQ(env["version"], 1);
  EXPECT_EQ(env["mode"], "secure");
  // The stored token has spaces and a line break around it, yet the hint equals that of the bare
  // token. An import after such stray characters are removed therefore still matches.
  EXPECT_EQ(env["account_key_hint"], backup_key_hint("biz-token-1"));
  // At least one byte, two lower-case digits for each, and nothing in between.
  EXPECT_TRUE(std::regex_match(env["payload_hex"].get<std::string>(), std::regex("([0-9a-f]{2})+")));
  EXPECT_EQ(text.back(), '}');

  const auto scrambled = hex_decode_bytes(env["payload_hex"].get<std::string>());
  ASSERT_TRUE(scrambled);
  // The same function scrambles and unscrambles: applying it again with the same key gives the
  // plain text back.
  const std::string plain = scramble_backup_bytes(*scrambled, "biz-token-1");
  // The plain content must not carry the key it was scrambled with, and the scrambled bytes must
  // not show the shop's name in readable form.
  EXPECT_EQ(plain.find("biz-token-1"), std::string::npos);
  EXPECT_EQ(scrambled->find("Kape ni Ana"), std::string::npos);
  const json payload = json::parse(plain);
  EXPECT_EQ(name, "korvane-secure-backup-" + payload["exported_at_unix_ms"].dump() + ".kvx");
  // A search from the end limited to position 0, which makes it a test for the beginning. The
  // content inside has the same layout as a plain backup file.
  EXPECT_EQ(plain.rfind("{\n  \"schema_version\": 12,\n  \"exported_at_unix_ms\": ", 0), 0u);
  // Thirteen columns, as in the plain file: the secure form does not add the login data either.
  EXPECT_EQ(payload["tables"]["store_settings"][0].size(), 13u);
}

// Three properties the import relies on: scrambling twice gives the input back, the length does
// not change, and the result depends on the key. With an empty key the data passes through
// unchanged.
TEST_F(BackupTest, ScramblerAndKeyHint) {
  const std::string data = "{\"tables\": {}} \xff\x00 with every byte value";
  EXPECT_EQ(scramble_backup_bytes(data, ""), data);
  // Keys shorter than the data and longer than the short inputs, so both the repeating and the
  // unfinished use of a key are covered.
  for (std::string key : {"k", "biz-token-1", "a much longer key than the data it scrambles, a lot longer"}) {
    for (std::size_t len : {0u, 1u, 7u, 64u, 1000u}) {
      std::string d;
      // Since 37 is odd, the first 256 steps give each byte value exactly once, zero included: i =
      // 0 gives 0, i = 7 gives 259 % 256 = 3. The data is thus not limited to text.
      for (std::size_t i = 0; i < len; ++i) d += static_cast<char>(i * 37 % 256);
      const std::string s = scramble_backup_bytes(d, key);
      EXPECT_EQ(s.size(), d.size());
      EXPECT_EQ(scramble_backup_bytes(s, key), d);
      // A very short input might by chance scramble to itself, and an empty one must, so the
      // difference is asked for only from 64 bytes on.
      if (len >= 64) {
        EXPECT_NE(s, d);
      }
    }
  }
  EXPECT_NE(scramble_backup_bytes(data, "key-a"), scramble_backup_bytes(data, "key-b"));
  // The hint has a fixed form of sixteen lower-case digits for short, long and empty keys alike.
  for (std::string key : {"", "a", "Token", "token", "biz-token-1"}) {
    EXPECT_TRUE(std::regex_match(backup_key_hint(key), std::regex("[0-9a-f]{16}"))) << key;
  }
  EXPECT_NE(backup_key_hint("Token"), backup_key_hint("token"));
  // The length is passed explicitly because the first byte is zero; read as a C string, the text
  // would be empty.
  EXPECT_EQ(hex_encode_bytes(std::string("\x00\x0f\xab\xff", 4)), "000fabff");
  // Decoding ignores white space around the digits and takes both letter cases, while encoding
  // writes lower case only.
  EXPECT_EQ(hex_decode_bytes(" \n000FabfF\t"), std::string("\x00\x0f\xab\xff", 4));
  // Half a byte cannot be decoded: an odd number of digits gives no result, as does a character
  // that is not a digit.
  EXPECT_EQ(hex_decode_bytes("abc"), std::nullopt);
  EXPECT_EQ(hex_decode_bytes("zz"), std::nullopt);
}

TEST_F(BackupTest, SecureExportNeedsABusinessToken) {
  // No store record at all: the token cannot be read. A plain export works there.
  EXPECT_EQ(err("create_system_backup", {{"secure", true}}), "Query returned no rows");
  ok("create_system_backup", {{"secure", false}});
  // Now the record exists but its token is empty, which gets a sentence for the user and not the
  // database's own message.
  seed_store("");
  EXPECT_EQ(err("create_system_backup", {{"secure", true}}), "Secure backup requires a linked business account.");
  // White space alone counts as no token, because the token is trimmed before it is checked.
  db([](db::Connection& c) { c.execute("UPDATE store_settings SET system_token = ' \t '"); });
  EXPECT_EQ(err("create_system_backup", {{"secure", true}}), "Secure backup requires a linked business account.");
  // Three secure exports have failed by now and one plain export has succeeded. The one entry
  // shows that a refused export leaves no file behind.
  EXPECT_EQ(ok("list_system_backups").size(), 1u);
  // `secure` has no default: a caller that leaves it out is refused and does not quietly get a
  // plain file.
  EXPECT_EQ(err("create_system_backup", json::object()),
            "invalid args `secure` for command `create_system_backup`: command create_system_backup missing "
            "required key secure");
}

// Each case starts from a good file and changes one thing, so the error belongs to that change.
// Refusals must leave the database as it was.
TEST_F(BackupTest, SecureImportRefusals) {
  seed_shop();
  const ojson info = ok("create_system_backup", {{"secure", true}});
  const ojson env = ojson::parse(read_text_file(info["file_path"].get<std::string>()));
  // The same sentence covers a different hint, a different or missing token and content that makes
  // no sense after unscrambling, since all of these look like a wrong key.
  const std::string mismatch = "Invalid import data. Backup key or account token does not match.";
  // Scrambled with the right token, so the hint and the digits are in order and the refusal can
  // only come from reading the content.
  const std::string garbage = hex_encode_bytes(scramble_backup_bytes("not a backup at all", "biz-token-1"));
  struct Case {
    const char* what;
    std::function<void(ojson&)> edit;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"another mode", [](ojson& e) { e["mode"] = "plain"; }, "Unsupported secure backup format."},
      {"another hint", [](ojson& e) { e["account_key_hint"] = backup_key_hint("other-token"); }, mismatch},
      {"hint in capitals",
       [](ojson& e) {
         // The hint is compared exactly, so capitals do not match. The digits of the payload and
         // the mode are treated more loosely.
         std::string h = e["account_key_hint"];
         for (auto& ch : h) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
         e["account_key_hint"] = h;
       },
       mismatch},
      {"odd digit count", [](ojson& e) { e["payload_hex"] = e["payload_hex"].get<std::string>() + "a"; },
       "Invalid secure backup payload."},
      {"not hexadecimal", [](ojson& e) { e["payload_hex"] = "zz"; }, "Invalid secure backup payload."},
      {"not a payload inside", [garbage](ojson& e) { e["payload_hex"] = garbage; }, mismatch},
      {"not UTF-8 inside",
       [](ojson& e) { e["payload_hex"] = hex_encode_bytes(scramble_backup_bytes("\xff\xfe", "biz-token-1")); }, mismatch},
  };
  // Makes the database differ from the file, so an import that went through by mistake would show
  // in the final comparison.
  change_everything();
  const json before = snapshot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case; otherwise the edits would pile up.
    ojson e = env;
    c.edit(e);
    write_text_file(incoming("case.kvx"), e.dump(2));
    EXPECT_EQ(err("import_system_backup", {{"filePath", incoming("case.kvx").string()}}), c.error);
  }
  // The token on this PC differs from the one that made the file, or is missing.
  for (const char* token : {"biz-token-2", "", "  "}) {
    // With a blank token the import answers with the mismatch sentence, not with the one about a
    // linked account that an export gives.
    db([&](db::Connection& c) { c.prepare("UPDATE store_settings SET system_token = ?1").bind(1, token).run(); });
    EXPECT_EQ(err("import_system_backup", {{"filePath", info["file_path"]}}), mismatch) << token;
  }
  // The snapshot includes the token, so it must be put back before the comparison.
  db([](db::Connection& c) { c.execute("UPDATE store_settings SET system_token = 'biz-token-1'"); });
  EXPECT_EQ(snapshot(), before);

  // A mode in capitals and a file that also carries the payload keys are read as secure files.
  ojson e = env;
  e["mode"] = "SECURE";
  e["schema_version"] = 12;
  e["exported_at_unix_ms"] = 1;
  // Empty on purpose. Read as a plain file it would import 0 tables, so the 19 below proves that
  // the scrambled payload was used.
  e["tables"] = ojson::object();
  write_text_file(incoming("caps.kvx"), e.dump());
  EXPECT_EQ(ok("import_system_backup", {{"filePath", incoming("caps.kvx").string()}})["imported_tables"], 19);

  // Without a store record the key cannot be read.
  db([](db::Connection& c) { c.execute("DELETE FROM store_settings"); });
  EXPECT_EQ(err("import_system_backup", {{"filePath", info["file_path"]}}), "Query returned no rows");
}

// Table and column names come from the file, so an import may act only on names it already knows.
// Unknown ones are passed over without an error, and the rest of the file is still imported.
TEST_F(BackupTest, CraftedFileCannotReachSecretsOrOtherTables) {
  seed_shop();
  const json before = snapshot();
  // Mixes usable rows with names that must have no effect: the store's login columns, a column and
  // a table name made of SQL text, real tables outside the backup, SQLite's own schema table and a
  // table that does not exist.
  const std::string crafted = R"({
  "schema_version": 12,
  "exported_at_unix_ms": 1,
  "tables": {
    "store_settings": [
      {"id": 5, "store_name": "Imported Name", "pin": "0000", "kiosk_pin": "0000", "password": "x",
       "email": "evil@example.com", "system_token": "stolen", "notifications_last_synced_at": "2030-01-01"}
    ],
    "suppliers": [
      {"id": 9, "name": "Fine", "name\") VALUES (1); DROP TABLE suppliers; --": 1, "no_such_column": 2}
    ],
    "kiosk_orders": [{"id": 1, "queue_number": "X", "session_id": "X"}],
    "system_notifications_cache": [{"id": "n1", "title": "t", "message": "m", "sent_at": "s"}],
    "sqlite_master": [{"name": "x"}],
    "no_such_table": [{"id": 1}, {"id": 2}],
    "\"; DROP TABLE inventory_items; --": []
  }
})";
  write_text_file(incoming("crafted.json"), crafted);
  const ojson r = ok("import_system_backup", {{"filePath", incoming("crafted.json").string()}});
  // Only the backup tables count.
  EXPECT_EQ(r["imported_tables"], 2);
  // One store row and one supplier row. The rows listed under the other table names are not
  // counted.
  EXPECT_EQ(r["imported_rows"], 2);
  const json after = snapshot();
  EXPECT_EQ(after["store_secrets"], before["store_secrets"]);
  // The three indexes are row, column and then the value; position 0 of the last pair would be the
  // storage class. The file says id 5, the record here has 1.
  EXPECT_EQ(after["store_settings"][0][0][1], "1");  // the local id stays
  EXPECT_EQ(after["store_settings"][0][1][1], "Imported Name");
  // The seeded supplier is gone and only the file's row is left: a table that is named is replaced
  // as a whole.
  EXPECT_EQ(after["suppliers"].size(), 1u);
  EXPECT_EQ(after["suppliers"][0][0][1], "9");
  EXPECT_EQ(after["suppliers"][0][1][1], "Fine");
  for (const auto& [name, rows] : before.items()) {
    // The counters are left out because the supplier with id 9 moves the one for `suppliers`.
    if (name != "suppliers" && name != "store_settings" && name != "sqlite_sequence") {
      EXPECT_EQ(after[name], rows) << name;
    }
  }
}

// Covers rows that are legal but incomplete: repeated ids, unknown columns, no id, and values of
// another JSON type than the column's. The tables in the file are replaced; tables it does not
// name stay.
TEST_F(BackupTest, ImportRowRules) {
  seed_shop();
  // Supplier id 4 comes twice, one row has nothing but an id, one has only an unknown column, and
  // one has no id. Of these five rows two suppliers result.
  const std::string file = R"({"schema_version": 1, "exported_at_unix_ms": 0, "tables": {
    "suppliers": [
      {"id": 4, "name": "First", "notes": {"b": 1, "a": [1, 2]}},
      {"id": 4, "name": "Renamed", "phone": "0999"},
      {"id": 6},
      {"unknown": 1},
      {"name": "No id", "is_active": true}
    ],
    "catalog_discounts": [{"id": 3, "name": "Big", "target_item_id": 7, "min_purchase": 2.5}],
    "inventory_stock_movements": []
  }})";
  write_text_file(incoming("rules.json"), file);
  const ojson r = ok("import_system_backup", {{"filePath", incoming("rules.json").string()}});
  // A table with an empty list counts as imported, since it was emptied.
  EXPECT_EQ(r["imported_tables"], 3);
  EXPECT_EQ(r["imported_rows"], 6);  // skipped rows count too
  db([](db::Connection& c) {
    // The second row with id 4 changes only the columns it names: name and phone are new, while
    // the notes of the first row stay. The notes object was stored as text with its keys sorted.
    // The row without an id got the next free one, 5.
    EXPECT_EQ(typed_rows(c, "SELECT id, name, phone, notes FROM suppliers ORDER BY id"),
              json::parse(R"([[["Integer","4"],["Text","Renamed"],["Text","0999"],["Text","{\"a\":[1,2],\"b\":1}"]],
                             [["Integer","5"],["Text","No id"],["Null",null],["Null",null]]])"));
    // JSON `true` becomes the integer 1, the form the column has elsewhere.
    EXPECT_EQ(query_int(c, "SELECT is_active FROM suppliers WHERE id = 5"), 1);
    // (An integer beyond the signed 64-bit range is refused: see CraftedValuesRefuseTheWholeFile.)
    EXPECT_EQ(typed_rows(c, "SELECT id, typeof(target_item_id), min_purchase FROM catalog_discounts ORDER BY id"),
              json::parse(R"([[["Integer","3"],["Text","integer"],["Real","2.5"]]])"));
    // An empty list in the file removes the seeded movement.
    EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM inventory_stock_movements"), 0);
    // Emptied, but its counter keeps the id it had handed out.
    EXPECT_EQ(query_int(c, "SELECT seq FROM sqlite_sequence WHERE name = 'inventory_stock_movements'"), 1);
    EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM inventory_items"), 2);  // not named: untouched
  });

  // An empty tables object changes nothing.
  const json before = snapshot();
  write_text_file(incoming("empty.json"), R"({"schema_version": 1, "exported_at_unix_ms": 0, "tables": {}})");
  EXPECT_EQ(ok("import_system_backup", {{"filePath", incoming("empty.json").string()}}).dump(),
            ojson({{"file_path", incoming("empty.json").string()}, {"imported_tables", 0}, {"imported_rows", 0}}).dump());
  EXPECT_EQ(snapshot(), before);

  // Inside `tables` and inside a row a repeated key keeps its last value; the array form reads too.
  write_text_file(incoming("repeat.json"), R"([1, 0, {"suppliers": [{"id": 1, "name": "old"}],
    "suppliers": [{"id": 2, "name": "a", "name": "b"}]}])");
  // The three values of the outer array are the schema version, the export time and the tables.
  // One row is counted because the second `suppliers` list replaced the first; with both there
  // would be two.
  EXPECT_EQ(ok("import_system_backup", {{"filePath", incoming("repeat.json").string()}})["imported_rows"], 1);
  db([](db::Connection& c) {
    // Within the row, too, the later `name` won: `b` and not `a`.
    EXPECT_EQ(query_rows(c, "SELECT id, name FROM suppliers ORDER BY id"), json::parse(R"([[2, "b"]])"));
  });

  // Without a store record the file's store rows are skipped and no record is created.
  db([](db::Connection& c) { c.execute("DELETE FROM store_settings"); });
  write_text_file(incoming("store.json"),
                  R"({"schema_version": 1, "exported_at_unix_ms": 0, "tables": {"store_settings": [{"id": 1, "store_name": "x"}]}})");
  // The row is counted although nothing was written, just as skipped supplier rows are.
  EXPECT_EQ(ok("import_system_backup", {{"filePath", incoming("store.json").string()}})["imported_rows"], 1);
  db([](db::Connection& c) { EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM store_settings"), 0); });
}

// Each file fails at a different stage: opening, decoding as UTF-8, parsing, matching the expected
// structure, or writing to the database. The message names the place, and the database stays as it
// was in each case.
TEST_F(BackupTest, BadFilesAnswerClearErrorsAndChangeNothing) {
  seed_shop();
  const ojson info = ok("create_system_backup", {{"secure", false}});
  // Taken before the changes below. If a truncated or extended copy were applied after all, the
  // old rows would come back and the last comparison would fail.
  const std::string good = read_text_file(info["file_path"].get<std::string>());
  change_everything();
  const json before = snapshot();

  // A folder whose name looks like a backup, so it gets past a check of the name and must fail
  // when read.
  fs::create_directories(incoming("folder.json"));
  struct Case {
    const char* name;
    std::optional<std::string> content;  // none: the path is not written
    std::string error;                   // a regular expression
  };
  // The column is where the reader noticed the fault. For a missing or repeated field that is the
  // closing brace, 47 and 82 here. In `deep.json` it is the 129th bracket, so 128 nested levels
  // are the most that can be read.
  const std::vector<Case> cases = {
      {"missing.json", std::nullopt, "Backup file not found\\."},
      {"folder.json", std::nullopt, "Is a directory \\(path: .*folder\\.json\\)"},
      {"empty.json", "", "EOF while parsing a value at line 1 column 0"},
      {"words.json", "hello backup", ".* at line 1 column 1"},
      {"truncated.json", good.substr(0, good.size() / 2), "EOF while parsing a value at line \\d+ column \\d+"},
      {"trailing.json", good + "\n{}", "trailing characters at line \\d+ column 1"},
      {"latin1.json", "{\"a\": \"caf\xe9\"}", "stream did not contain valid UTF-8 \\(path: .*latin1\\.json\\)"},
      {"deep.json", std::string(200, '[') + std::string(200, ']'), "recursion limit exceeded at line 1 column 129"},
      {"array.json", "[1, 2]", "invalid length 2, expected struct BackupPayload with 3 elements at line 1 column 6"},
      {"number.json", "42", "invalid type: integer `42`, expected struct BackupPayload at line 1 column 2"},
      {"no-tables.json", R"({"schema_version": 1, "exported_at_unix_ms": 2})",
       "missing field `tables` at line 1 column 47"},
      {"twice.json", R"({"schema_version": 1, "schema_version": 2, "exported_at_unix_ms": 2, "tables": {}})",
       "duplicate field `schema_version` at line 1 column 82"},
      {"negative.json", R"({"schema_version": 1, "exported_at_unix_ms": -2, "tables": {}})",
       "invalid value: integer `-2`, expected u128 at .*"},
      {"rows-not-list.json", R"({"schema_version": 1, "exported_at_unix_ms": 2, "tables": {"suppliers": {}}})",
       "invalid type: map, expected a sequence at .*"},
      {"row-not-object.json", R"({"schema_version": 1, "exported_at_unix_ms": 2, "tables": {"suppliers": [[1]]}})",
       "invalid type: sequence, expected a map at .*"},
      // A row that breaks a constraint ends the import inside the transaction: all is rolled back.
      {"constraint.json",
       R"({"schema_version": 1, "exported_at_unix_ms": 2, "tables": {"suppliers": [], "sales_transactions": [{"id": 1, "reference": null}]}})",
       "NOT NULL constraint failed: sales_transactions\\.reference"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // `missing.json` and `folder.json` have no content: the first must not exist and the second is
    // the folder created above.
    if (c.content) write_text_file(incoming(c.name), *c.content);
    const std::string e = err("import_system_backup", {{"filePath", incoming(c.name).string()}});
    // regex_match needs the whole message to fit, so an extra sentence or a cut-off text fails as
    // well.
    EXPECT_TRUE(std::regex_match(e, std::regex(c.error))) << e;
  }
  EXPECT_EQ(snapshot(), before);
}

// SQLite would store a text in a number column, and the program would stumble over it later.
// Values are therefore checked against the column before anything is written, and one bad value
// refuses the whole file.
TEST_F(BackupTest, CraftedValuesRefuseTheWholeFile) {
  seed_shop();
  const json before = snapshot();
  struct Case {
    std::string tables;  // the `tables` object of the file
    std::string error;
  };
  const std::string p = "Invalid import data. Table ";
  // Rows are counted from 1. In the first case row 1 is fine and row 2 is not, and still nothing
  // may be written. The limits differ by column: 1 to 9007199254740991 for an `id`, from 0 for a
  // reference to an item, and the signed 32-bit range for `max_select`. A text of 100 bytes is
  // told by its length, which keeps the message short.
  const std::vector<Case> cases = {
      {R"({"inventory_items": [{"id": 1, "name": "Tea", "price": 5}, {"id": 2, "name": "Cake", "price": "abc"}]})",
       p + "`inventory_items`, row 2, column `price`: expected a number, found string \"abc\"."},
      {R"({"inventory_items": [{"id": 1, "name": "Tea", "stock_qty": {"n": 1}}]})",
       p + "`inventory_items`, row 1, column `stock_qty`: expected a number, found map."},
      {R"({"inventory_items": [{"id": 1, "name": "Tea", "is_active": "yes"}]})",
       p + "`inventory_items`, row 1, column `is_active`: expected an integer, found string \"yes\"."},
      {R"({"inventory_items": [{"id": 1, "name": "Tea", "is_active": 1.5}]})",
       p + "`inventory_items`, row 1, column `is_active`: expected an integer, found floating point `1.5`."},
      {R"({"inventory_items": [{"id": 9223372036854775807, "name": "Tea"}]})",
       p + "`inventory_items`, row 1, column `id`: 9223372036854775807 is out of range (1 to 9007199254740991)."},
      {R"({"inventory_items": [{"id": 0, "name": "Tea"}]})",
       p + "`inventory_items`, row 1, column `id`: 0 is out of range (1 to 9007199254740991)."},
      {R"({"catalog_discounts": [{"id": 3, "name": "Big", "target_item_id": 9223372036854775808}]})",
       p + "`catalog_discounts`, row 1, column `target_item_id`: 9223372036854775808 is out of range (0 to 9007199254740991)."},
      {R"({"catalog_modifiers": [{"id": 3, "name": "Size", "max_select": 4294967296}]})",
       p + "`catalog_modifiers`, row 1, column `max_select`: 4294967296 is out of range (-2147483648 to 2147483647)."},
      {R"({"sales_transactions": [{"id": 1, "reference": "R", "total": 1e300}]})",
       p + "`sales_transactions`, row 1, column `total`: floating point `1e+300` is out of range."},
      {R"({"suppliers": [{"id": 1, "name": 42}]})",
       p + "`suppliers`, row 1, column `name`: expected a text, found integer `42`."},
      {R"({"suppliers": [{"id": 1, "name": true}]})",
       p + "`suppliers`, row 1, column `name`: expected a text, found boolean `true`."},
      {R"({"store_settings": [{"id": 1, "kiosk_enabled": "on"}]})",
       p + "`store_settings`, row 1, column `kiosk_enabled`: expected an integer, found string \"on\"."},
      {R"({"suppliers": [{"id": 1, "name": )" + json(std::string(100, 'x')).dump() + R"(, "is_active": "no"}]})",
       p + "`suppliers`, row 1, column `is_active`: expected an integer, found string \"no\"."},
      {R"({"suppliers": [{"id": 1, "name": "S", "is_active": )" + json(std::string(100, 'y')).dump() + "}]}",
       p + "`suppliers`, row 1, column `is_active`: expected an integer, found a string of 100 bytes."},
  };
  for (const auto& c : cases) {
    // Puts the case's tables into an otherwise valid file, so only the values can be the reason
    // for a refusal.
    write_text_file(incoming("crafted.json"), R"({"schema_version": 12, "exported_at_unix_ms": 1, "tables": )" +
                                                   c.tables + "}");
    EXPECT_EQ(err("import_system_backup", {{"filePath", incoming("crafted.json").string()}}), c.error);
  }
  EXPECT_EQ(snapshot(), before);

  // What the checks let through is what the program reads back: lists and checkout keep working.
  write_text_file(incoming("fine.json"), R"({"schema_version": 12, "exported_at_unix_ms": 1, "tables": {
    "inventory_items": [{"id": 9007199254740991, "name": "Tea", "price": 5, "stock_qty": 3, "is_active": true,
                         "details_json": {"b": 1, "a": 2}}]}})");
  // The largest id allowed, an integer for the real column `price`, a boolean flag and an object
  // for a text column: all of these are accepted and converted.
  EXPECT_EQ(ok("import_system_backup", {{"filePath", incoming("fine.json").string()}})["imported_rows"], 1);
  EXPECT_EQ(ok("list_inventory_items")[0]["name"], "Tea");
  db([](db::Connection& c) {
    c.execute("INSERT INTO inventory_items (name) VALUES ('Scone')");
    // The counter goes on from the imported id, so the next item gets 9007199254740991 + 1. This
    // is why ids must stay well below the 64-bit limit: after the highest possible id SQLite could
    // hand out no further one.
    EXPECT_EQ(c.last_insert_rowid(), 9007199254740992LL);
  });
}

// The kind of file is decided before reading, because reading a pipe or a device might never end.
TEST_F(BackupTest, OnlyRegularFilesAreRead) {
  seed_shop();
  const json before = snapshot();
  const fs::path fifo = incoming("pipe.json");
  // mkfifo does not create folders, and nothing has been written to this one yet.
  fs::create_directories(fifo.parent_path());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Nobody writes to the FIFO: the import answers at once instead of waiting for a writer.
  EXPECT_EQ(err("import_system_backup", {{"filePath", fifo.string()}}), "Backup file is not a regular file.");
  // A device that delivers zeros without end; reading it to the end would never finish.
  EXPECT_EQ(err("import_system_backup", {{"filePath", "/dev/zero"}}), "Backup file is not a regular file.");
  // No size limit: a large file is read (a sparse one here, refused at its first byte).
  const fs::path big = incoming("big.json");
  write_text_file(big, "");
  // Extends the empty file to 65 MiB of zero bytes without writing them. The first byte is already
  // no JSON, hence column 1.
  fs::resize_file(big, 65ULL * 1024 * 1024);
  EXPECT_TRUE(std::regex_match(err("import_system_backup", {{"filePath", big.string()}}),
                               std::regex(".* at line 1 column 1")))
      << err("import_system_backup", {{"filePath", big.string()}});
  // A link to a regular file is followed.
  write_text_file(incoming("real.json"), R"({"schema_version": 12, "exported_at_unix_ms": 1, "tables": {}})");
  fs::create_symlink(incoming("real.json"), incoming("link.json"));
  // No tables are in the linked file, so 0 is the right count, and reaching it shows that the link
  // was followed.
  EXPECT_EQ(ok("import_system_backup", {{"filePath", incoming("link.json").string()}})["imported_tables"], 0);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(BackupTest, ImportStepsLeaveTheLockFreeWhileTheFileIsRead) {
  // The file is read and checked without the database: only the schema is read beforehand.
  seed_shop();
  const ojson info = ok("create_system_backup", {{"secure", false}});
  // The first of three steps, and a short one: it holds the database only while the schema is
  // read.
  const ImportSchema schema = db([&](db::Connection& c) { return read_import_schema(c); });
  // Called outside `db`, so the file can be read and checked while other commands use the
  // database. Whatever the check needs to know about tables and columns comes from `schema`.
  const CheckedBackup checked = check_backup_file(info["file_path"].get<std::string>(), schema);
  EXPECT_EQ(checked.result.imported_tables, 19u);
  const json before = snapshot();
  // Back under the database for the writing alone. It works from the checked content and does not
  // open the file again.
  EXPECT_EQ(db([&](db::Connection& c) { return apply_backup_import(c, checked); }).imported_rows,
            checked.result.imported_rows);
  // The file was made from this very state, so applying it must change nothing, the id counters
  // included.
  EXPECT_EQ(snapshot(), before);
}

// The export time is part of the name, so two exports in the same millisecond, or a clock set
// back, would meet a name already in use. The existing file must win.
TEST_F(BackupTest, ExportNeverReplacesABackup) {
  // The starting point of fifty names occupied in advance. Exports that begin within those 50 ms
  // run into them.
  const auto now_ms = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                     std::chrono::system_clock::now().time_since_epoch())
                                                     .count());
  const fs::path dir = data_dir() / "backups";
  // Names of the coming milliseconds are already taken.
  for (std::uint64_t ms = now_ms; ms < now_ms + 50; ++ms)
    write_text_file(dir / ("korvane-backup-" + std::to_string(ms) + ".json"), "keep");
  std::set<std::string> names;
  for (int i = 0; i < 10; ++i) {
    const ojson info = ok("create_system_backup", {{"secure", false}});
    // `insert` reports false for a name it already has, so ten exports in a row must give ten
    // different names.
    EXPECT_TRUE(names.insert(info["file_name"].get<std::string>()).second);
    const json payload = json::parse(read_text_file(info["file_path"].get<std::string>()));
    // An export that has to move to another name must write the matching time into the file too;
    // the name and the content may not disagree.
    EXPECT_EQ(info["file_name"], "korvane-backup-" + payload["exported_at_unix_ms"].dump() + ".json");
  }
  // Counts the files that still hold their original text; one that was overwritten would contain a
  // backup.
  std::size_t kept = 0;
  for (std::uint64_t ms = now_ms; ms < now_ms + 50; ++ms)
    kept += read_text_file(dir / ("korvane-backup-" + std::to_string(ms) + ".json")) == "keep";
  EXPECT_EQ(kept, 50u);
  // The fifty occupied names and the ten exports. The listing goes by the name and does not look
  // into the files, which hold only the word `keep`.
  EXPECT_EQ(ok("list_system_backups").size(), 60u);
}

// The listing goes by extension and time of change, newest first. It must also cope with a missing
// folder, unreadable names and odd times.
TEST_F(BackupTest, ListingKeepsBackupExtensionsNewestFirst) {
  const fs::path dir = data_dir() / "backups";
  // The listing has to create the folder again and answer with an empty list, not with an error.
  fs::remove_all(dir);
  EXPECT_EQ(ok("list_system_backups").dump(), "[]");
  EXPECT_TRUE(fs::is_directory(dir));

  // Read once, so that all ages are relative to the same moment and the expected time below can be
  // computed exactly.
  const auto base = fs::file_time_type::clock::now();
  struct Entry {
    std::string name;
    int minutes_ago;  // -1: before 1970
    bool listed;
  };
  // The last extension decides, in either letter case. `d.json.bak` ends in another one, and
  // `.json` is a hidden file without any. One name holds a byte that is not UTF-8 and could not be
  // put into a JSON answer as it is.
  const std::vector<Entry> entries = {
      {"a.json", 30, true},       {"B.JSON", 20, true},     {"c.kvx", 10, true},
      {"same-1.json", 40, true},  {"notes.txt", 5, false},  {"d.json.bak", 5, false},
      {"e.", 5, false},           {".json", 5, false},      {"old-time.kvx", -1, true},
      {std::string("bad-\xff.json"), 50, true}};
  for (const auto& e : entries) {
    write_text_file(dir / e.name, "12345");
    // The entry with -1 is dated two days before 1970, which would be a negative number of
    // milliseconds.
    const auto t = e.minutes_ago < 0 ? fs::file_time_type::clock::from_sys(std::chrono::system_clock::time_point{} - std::chrono::hours(48))
                                     : base - std::chrono::minutes(e.minutes_ago);
    // Set after the content is written, as writing would move the time to now.
    fs::last_write_time(dir / e.name, t);
  }
  // A folder with a matching name is listed like a file, so it takes its place in the expected
  // order.
  fs::create_directory(dir / "old.json");
  fs::last_write_time(dir / "old.json", base - std::chrono::minutes(60));

  const ojson list = ok("list_system_backups");
  std::vector<std::string> names;
  for (const auto& i : list) names.push_back(i["file_name"]);
  // By age in minutes: 10, 20, 30, 40, 50, 60, and last the one from before 1970. The name with
  // the bad byte is shown as `unknown-backup.json`.
  EXPECT_EQ(names, (std::vector<std::string>{"c.kvx", "B.JSON", "a.json", "same-1.json", "unknown-backup.json",
                                             "old.json", "old-time.kvx"}));
  const ojson& first = list[0];
  std::vector<std::string> keys;
  for (auto it = first.begin(); it != first.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"file_name", "file_path", "size_bytes", "modified_unix_ms"}));
  EXPECT_EQ(first["file_path"], (dir / "c.kvx").string());
  EXPECT_EQ(first["size_bytes"], 5);
  const auto expected_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      fs::file_time_type::clock::to_sys(base - std::chrono::minutes(10)).time_since_epoch());
  EXPECT_EQ(first["modified_unix_ms"], expected_ms.count());
  // A time before 1970 is given as 0 and so sorts behind all the others.
  EXPECT_EQ(list[6]["modified_unix_ms"], 0);
  // The path keeps its readable part: only the bad byte is replaced, by the Unicode replacement
  // character.
  EXPECT_EQ(list[4]["file_path"], (dir / "bad-\xEF\xBF\xBD.json").string());
}

// SQLite can hold values that JSON cannot express. The export must still write a valid file, at
// the price that these values come back in another form.
TEST_F(BackupTest, ValuesWithoutAJsonFormComeBackAsNullOrText) {
  db([](db::Connection& c) {
    // 1e999 is too large for a double and is stored as infinity, X'00ff10' is a blob in a text
    // column, and the cast makes a text of `ok` followed by a byte that is not UTF-8.
    c.execute(
        "INSERT INTO inventory_stock_movements (id, item_id, movement_type, quantity, unit_cost, note) "
        "VALUES (1, 1, 'adjustment', 2.0, 1e999, X'00ff10');"
        "INSERT INTO suppliers (id, name, notes) VALUES (1, 'Bad bytes', CAST(X'6f6bff' AS TEXT))");
  });
  const ojson info = ok("create_system_backup", {{"secure", false}});
  const json payload = json::parse(read_text_file(info["file_path"].get<std::string>()));
  const json& movement = payload["tables"]["inventory_stock_movements"][0];
  EXPECT_TRUE(movement["unit_cost"].is_null());
  // A blob is written as its hexadecimal digits, two for each byte.
  EXPECT_EQ(movement["note"], "00ff10");
  EXPECT_EQ(movement["quantity"].dump(), "2.0");
  EXPECT_EQ(payload["tables"]["suppliers"][0]["notes"], "ok\xEF\xBF\xBD");
  ok("import_system_backup", {{"filePath", info["file_path"]}});
  db([](db::Connection& c) {
    // After the import the infinity is NULL and the blob an ordinary text; the real 2.0 is
    // unchanged.
    EXPECT_EQ(typed_rows(c, "SELECT unit_cost, note, quantity FROM inventory_stock_movements"),
              json::parse(R"([[["Null",null],["Text","00ff10"],["Real","2.0"]]])"));
  });
}

// An export writes to a hidden temporary file first. One that was interrupted leaves it behind,
// and the next export clears it away, but only if it is old enough not to belong to an export
// still running.
TEST_F(BackupTest, ExportRemovesWhatAnInterruptedExportLeftBehind) {
  const fs::path dir = data_dir() / "backups";
  write_text_file(dir / ".korvane-export-AbC123", "half a backup");
  write_text_file(dir / ".korvane-export-Young1", "being written by another export");
  write_text_file(dir / ".other-hidden", "not ours");
  // An hour old. The two `.korvane-export-` files differ only in age and the two old files only in
  // name, so each condition is tested by itself.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(dir / ".korvane-export-AbC123", old);
  fs::last_write_time(dir / ".other-hidden", old);
  ok("create_system_backup", {{"secure", false}});
  EXPECT_FALSE(fs::exists(dir / ".korvane-export-AbC123"));
  EXPECT_TRUE(fs::exists(dir / ".korvane-export-Young1"));
  EXPECT_TRUE(fs::exists(dir / ".other-hidden"));
  std::size_t temporary = 0;
  // Counts by the prefix. The one left is the young file, so the export just made has not left a
  // temporary file of its own.
  for (const auto& e : fs::directory_iterator(dir)) temporary += e.path().filename().string().starts_with(".korvane-export-");
  EXPECT_EQ(temporary, 1u);
}

// A restore brings back older sales while refunds, exchanges and other rows kept outside the backup
// stay: a new sale must never take the id of a sale those rows name.
TEST_F(BackupTest, RestoreNeverTiesAnOldRefundToANewSale) {
  for (bool secure : {false, true}) {
    SCOPED_TRACE(secure ? "secure" : "plain");
    SetUp();  // a fresh database each round
    seed_store();
    db([](db::Connection& c) {
      // A stock of 100 covers the three sales of 1, 2 and 5 pieces, and the price of 100 makes the
      // totals easy to tell apart.
      c.execute("INSERT INTO inventory_items (id, name, stock_qty, price) VALUES (1, 'Coffee', 100, 100)");
    });
    // Sells through the real checkout, so the id and the reference are handed out as in daily use.
    auto sell = [&](double quantity) {
      const json request = {{"payment_method_code", "cash"},
                            {"amount_paid", 1000},
                            {"lines", json::array({{{"item_id", 1}, {"quantity", quantity}}})}};
      return ok("process_checkout", {{"request", request}})["transaction"];
    };
    auto refund = [&](const ojson& sale, double amount) {
      return ok("create_refund_request", {{"input", {{"transaction_id", sale["id"]},
                                                     {"reference", sale["reference"]},
                                                     {"refund_amount", amount},
                                                     {"reason", "damaged"}}}});
    };
    // The one sale that is in the backup. The next is made after the export, so the restore
    // removes it while its refund and exchange stay.
    sell(1);
    const ojson backup = ok("create_system_backup", {{"secure", secure}});
    const ojson sale2 = sell(2);
    // Two pieces at 100 each.
    ASSERT_EQ(sale2["total"], 200.0);
    const ojson old_refund = refund(sale2, 200);
    ok("create_exchange_request", {{"input", {{"transaction_id", sale2["id"]},
                                              {"reference", sale2["reference"]},
                                              {"exchange_value", 200},
                                              {"reason", "size"}}}});
    ok("import_system_backup", {{"filePath", backup["file_path"]}});

    const ojson sale = sell(5);
    EXPECT_EQ(sale["total"], 500.0);
    // Without the kept counter the new sale would get the id of the removed one, and the old
    // refund would appear to belong to it.
    EXPECT_GT(sale["id"].get<std::int64_t>(), sale2["id"].get<std::int64_t>());
    // Listed, and named by no stored refund or exchange.
    bool listed = false;
    for (const auto& s : ok("list_recent_sales", {{"limit", 200}})) listed = listed || s["id"] == sale["id"];
    EXPECT_TRUE(listed);
    for (const char* list : {"list_refund_requests", "list_exchange_requests"}) {
      // The old requests are still in both lists, so an id used twice would be found here.
      for (const auto& r : ok(list, {{"limit", -1}})) EXPECT_NE(r["transaction_id"], sale["id"]) << list;
    }
    // Its refund is its own request, and the old one is still kept.
    const ojson mine = refund(sale, 500);
    // A request for the new sale must be created anew; the old one must not be taken for it.
    EXPECT_NE(mine["id"], old_refund["id"]);
    EXPECT_EQ(mine["transaction_id"], sale["id"]);
    EXPECT_EQ(mine["reference"], sale["reference"]);
    EXPECT_EQ(mine["refund_amount"], 500.0);
    EXPECT_EQ(ok("list_refund_requests", {{"limit", -1}}).size(), 2u);
    // No row kept outside the backup names a new id of a restored table.
    db([](db::Connection& c) {
      // Joins by id and looks for references that differ, which would be a refund tied to the
      // wrong sale.
      EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM sales_transactions s JOIN refund_requests r ON r.transaction_id = s.id "
                             "WHERE r.reference <> s.reference"),
                0);
    });
  }
}

// Restoring sales that reuse an id a refund or exchange names (a backup of another database, or a
// database whose ids were handed out twice before) lets the request go of the sale it no longer
// belongs to; a request of the same sale keeps it.
TEST_F(BackupTest, RestoredSaleWithAnotherReferenceIsNotTiedToARequest) {
  seed_store();
  db([](db::Connection& c) {
    // The requests cover the cases a restore has to tell apart: same reference as the restored
    // sale, another reference, an empty one, and an exchange that had no sale to begin with.
    c.execute(
        "INSERT INTO sales_transactions (id, reference, subtotal, total, payment_method_code, amount_paid) VALUES "
        "(1, 'S-1', 10, 10, 'cash', 10), (2, 'S-2', 20, 20, 'cash', 20), (3, 'S-3', 30, 30, 'cash', 30);"
        "INSERT INTO refund_requests (transaction_id, reference, refund_amount, status) VALUES "
        "(1, 'S-1', 10, 'refunded'), (2, 'S-2', 20, 'refunded'), (3, '', 30, 'refunded'), (4, 'S-4', 40, 'refunded');"
        "INSERT INTO exchange_requests (transaction_id, reference, exchange_value) VALUES "
        "(1, 'S-1', 1), (2, 'S-2', 2), (NULL, 'S-2', 3);");
  });
  // Id 1 is the same sale as here, while ids 2 and 3 are other sales that happen to have the same
  // numbers. The reference is what tells them apart.
  write_text_file(incoming("other.json"), R"({"schema_version": 12, "exported_at_unix_ms": 0, "tables": {
    "sales_transactions": [
      {"id": 1, "reference": "S-1", "subtotal": 10, "total": 10, "payment_method_code": "cash", "amount_paid": 10},
      {"id": 2, "reference": "OTHER-2", "subtotal": 99, "total": 99, "payment_method_code": "cash", "amount_paid": 99},
      {"id": 3, "reference": "OTHER-3", "subtotal": 5, "total": 5, "payment_method_code": "cash", "amount_paid": 5}
    ]}})");
  ok("import_system_backup", {{"filePath", incoming("other.json").string()}});
  db([](db::Connection& c) {
    // Same sale: kept; another sale under the id: let go; no reference to compare: kept; no restored
    // sale under the id: kept (no new sale can take that id).
    EXPECT_EQ(query_rows(c, "SELECT reference, transaction_id FROM refund_requests ORDER BY id"),
              json::parse(R"([["S-1", 1], ["S-2", 0], ["", 3], ["S-4", 4]])"));
    // An exchange let go of its sale gets NULL, whereas a refund gets 0 in the same situation.
    EXPECT_EQ(query_rows(c, "SELECT reference, transaction_id FROM exchange_requests ORDER BY id"),
              json::parse(R"([["S-1", 1], ["S-2", null], ["S-2", null]])"));
    EXPECT_EQ(query_int(c, "SELECT seq FROM sqlite_sequence WHERE name = 'sales_transactions'"), 3);
  });
}

namespace {

// A picture as a data URL of `size` base64 digits that differ by seed.
std::string picture(int seed, std::size_t size = 4000) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // The default of 4000 digits is a multiple of four, so the text is complete base64 without
  // padding.
  std::string out = "data:image/jpeg;base64,";
  // The seed shifts the digits: the first one is at position 13, `N`, for seed 1 and at 26, `a`,
  // for seed 2. The same seed gives the same picture each time.
  for (std::size_t i = 0; i < size; ++i) out += digits[(i * 7 + static_cast<std::size_t>(seed) * 13 + i / 64) % 64];
  return out;
}
// The address comes from the content alone, so a test can work it out without asking the database.
std::string address_of(const std::string& data_url) { return "/pictures/" + pictures::hash_of(data_url); }

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // Goes on one character after each match, so overlapping matches count too: `aa` is found twice
  // in `aaa`.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

TEST_F(BackupTest, ARoundTripAboveSixtyFourMebibytes) {
  seed_shop();
  // Suppliers with 1 MiB notes each, made by the database itself, and a copy to compare with: 35 of
  // them make a secure file above 64 MiB (its payload is written in hexadecimal), 70 a plain one.
  const std::string add_35 =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 35) "
      "INSERT INTO suppliers (name, notes) SELECT 'S' || i, hex(randomblob(524288)) FROM n;"
      "DROP TABLE IF EXISTS kept; CREATE TABLE kept AS SELECT * FROM suppliers";
  // `IS` is needed for the notes: the seeded supplier has none, and `=` between two NULLs is not
  // true, so that row would be missing from the count.
  const std::string same = "SELECT COUNT(*) FROM suppliers s JOIN kept k ON k.id = s.id AND k.name = s.name AND "
                           "k.notes IS s.notes AND k.created_at = s.created_at";
  // The secure round comes first with 35 suppliers: 35 MiB of notes, doubled by the hexadecimal
  // form, is about 70 MiB. The second round adds another 35, and the 70 MiB are then reached in
  // plain form.
  for (bool secure : {true, false}) {
    SCOPED_TRACE(secure);
    exec(add_35);
    // With the seeded supplier that is 36 in the first round and 71 in the second.
    const std::int64_t suppliers = count("SELECT COUNT(*) FROM suppliers");
    const ojson info = ok("create_system_backup", {{"secure", secure}});
    EXPECT_GT(info["size_bytes"].get<std::uint64_t>(), 64ULL * 1024 * 1024);
    // Removes some rows and spoils the others, so that each of them has to come from the file.
    exec("DELETE FROM suppliers WHERE id > 20; UPDATE suppliers SET notes = 'x'");
    const ojson result = ok("import_system_backup", {{"filePath", info["file_path"]}});
    EXPECT_EQ(result["imported_tables"], 19);
    EXPECT_EQ(count("SELECT COUNT(*) FROM suppliers"), suppliers);
    // As many matching pairs as suppliers, so no row has been cut or changed on its way through
    // the large file.
    EXPECT_EQ(count(same), suppliers);
  }
}

// A picture makes one string of 70000 digits. Errors from a JSON parser tend to quote what they
// were reading, and such a message could not be shown to a user.
TEST_F(BackupTest, DamagedFilesAreToldInAShortSentenceAndChangeNothing) {
  seed_shop();
  exec("UPDATE inventory_items SET image_urls_json = json_array('" + picture(1, 70000) + "') WHERE id = 1");
  db([](db::Connection& c) { move_stored_pictures(c); });
  // Both files are kept in memory so that the cases can cut or alter copies of them.
  const std::string plain = read_text_file(ok("create_system_backup", {{"secure", false}})["file_path"].get<std::string>());
  const std::string secure = read_text_file(ok("create_system_backup", {{"secure", true}})["file_path"].get<std::string>());
  change_everything();
  const json before = snapshot();
  // Ends 30000 bytes into the picture, in the middle of a string that is more than twice as long.
  const std::string in_picture = plain.substr(0, plain.find("data:image/jpeg") + 30000);
  std::string flipped = secure;
  // Changes one digit shortly before the end of the payload. It is still a valid digit and the
  // hint still fits, so the fault can only be found after unscrambling.
  flipped[flipped.size() - 40] = flipped[flipped.size() - 40] == '0' ? '1' : '0';
  const std::string mismatch = "Invalid import data. Backup key or account token does not match.";
  struct Case {
    const char* name;
    std::string content;
    std::string error;  // a regular expression
  } cases[] = {
      {"cut-in-picture.json", in_picture, ".*invalid string: missing closing quote at line \\d+ column \\d+"},
      {"cut-plain.json", plain.substr(0, plain.size() - 3), "EOF while parsing a .* at line \\d+ column \\d+"},
      {"cut-secure.kvx", secure.substr(0, secure.size() / 2), "EOF while parsing a .* at line \\d+ column \\d+|.*missing closing quote.*"},
      {"flipped.kvx", flipped, mismatch},
      {"other-token.kvx", secure, mismatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // This file is undamaged; it is the token on this PC that changes. The case stands last so
    // that the others run with the right token.
    if (std::string(c.name) == "other-token.kvx") exec("UPDATE store_settings SET system_token = 'biz-token-2'");
    write_text_file(incoming(c.name), c.content);
    const std::string e = err("import_system_backup", {{"filePath", incoming(c.name).string()}});
    EXPECT_TRUE(std::regex_match(e, std::regex(c.error))) << e;
    // The actual point of the test: however large the string that was cut, the message stays below
    // 200 bytes.
    EXPECT_LT(e.size(), 200u);
  }
  // The token is part of the snapshot and was changed by the last case.
  exec("UPDATE store_settings SET system_token = 'biz-token-1'");
  EXPECT_EQ(snapshot(), before);
}

// Rows name pictures by address, and the pictures themselves have a table of their own. A backup
// must therefore carry each picture that a row names, wherever the name stands, or a restored shop
// would show empty frames.
TEST_F(BackupTest, EveryPictureTheRowsNameTravelsOnceAndIsServedAfterARestoreOnAFreshFolder) {
  seed_store();
  const std::string shared = picture(1), old_addon = picture(2), new_addon = picture(3), receipt = picture(4);
  db([&](db::Connection& c) {
    // Three pictures are stored directly. The fourth, `new_addon`, comes in later as a data URL in
    // a column, the way move_stored_pictures finds it.
    for (const auto& p : {shared, old_addon, receipt}) store_picture_list(c, json::array({p}).dump());
    // One photo on three items; an add-on option whose picture a sale line kept, then replaced; a kiosk
    // session receipt naming a picture nothing else names.
    for (const char* name : {"A", "B", "C"}) {
      c.prepare("INSERT INTO inventory_items (name, image_urls_json) VALUES (?1, json_array(?2))")
          .bind_all(name, address_of(shared))
          .run();
    }
    c.execute("INSERT INTO catalog_modifiers (name) VALUES ('Milk')");
    c.prepare("INSERT INTO catalog_modifier_options (modifier_id, name, image_urls_json) VALUES (1, 'Oat', json_array(?1))")
        .bind(1, address_of(old_addon))
        .run();
    c.execute("INSERT INTO sales_transactions (reference, subtotal, total, payment_method_code, amount_paid) "
              "VALUES ('S-1', 1, 1, 'cash', 1)");
    // `->> '$'` turns the inner list into a text, so the address stands in JSON that is itself a
    // string inside JSON. The search for named pictures must find it there as well.
    c.prepare("INSERT INTO sales_transaction_lines (transaction_id, item_name, unit, quantity, unit_price, line_total, "
              "modifiers_json) VALUES (1, 'A', 'pcs', 1, 1, 1, json_object('selected_options', "
              "json_array(json_object('image_urls_json', json_array(?1) ->> '$'))))")
        .bind(1, address_of(old_addon))
        .run();
    c.prepare("INSERT INTO kiosk_session_receipts (session_id, transaction_id, reference, receipt_json) "
              "VALUES ('K', 1, 'S-1', json_object('logo', ?1))")
        .bind(1, address_of(receipt))
        .run();
    // From here on the old add-on picture is named by the sale line alone.
    c.prepare("UPDATE catalog_modifier_options SET image_urls_json = json_array(?1)").bind(1, new_addon).run();
    move_stored_pictures(c);
  });
  restart();  // the clean-up keeps what the sale line and the receipt name
  // Asks for a picture by its address, as the web page does.
  auto served = [&](const std::string& data_url) {
    return db([&](db::Connection& c) { return picture_answer(c, address_of(data_url)); });
  };
  std::map<std::string, std::string> bytes;
  for (const auto& p : {shared, old_addon, new_addon, receipt}) {
    ASSERT_EQ(served(p).status, 200);
    // Remembers the bytes served before the export; the restored pictures must be equal to them,
    // not merely present.
    bytes[p] = served(p).bytes;
  }
  const json items_before = rows("SELECT name, image_urls_json FROM inventory_items ORDER BY id");

  // The second round exports what the first one restored, so it also shows that a restored shop
  // can be backed up again in full.
  for (bool secure : {false, true}) {
    SCOPED_TRACE(secure);
    // Outside the data folder, like a copy the owner keeps elsewhere.
    const fs::path saved = data_dir().parent_path() / (secure ? "saved.kvx" : "saved.json");
    fs::copy_file(ok("create_system_backup", {{"secure", secure}})["file_path"].get<std::string>(), saved,
                  fs::copy_options::overwrite_existing);
    if (!secure) {
      // Each picture once: the shared photo and the new add-on picture in their columns, the others in
      // the pictures member.
      const std::string text = read_text_file(saved);
      // Once each, although three items share one photo and the old add-on picture is named only
      // inside a sale.
      for (const auto& p : {shared, old_addon, new_addon, receipt}) EXPECT_EQ(occurrences(text, p), 1u);
      const json file = json::parse(text);
      // The old add-on and the receipt picture, with the hash of the picture as the key.
      EXPECT_EQ(file["pictures"].size(), 2u);
      EXPECT_TRUE(file["pictures"].contains(pictures::hash_of(receipt)));
    }
    // A fresh data folder: no database at all (the owner signs in with the same account).
    for (const char* f : {"korvane_pos.db", "korvane_pos.db-wal", "korvane_pos.db-shm"}) fs::remove(data_dir() / f);
    // The next start creates an empty database. The `-wal` and `-shm` files had to go as well,
    // since they belong to the deleted one.
    restart();
    // Makes sure the pictures found later can only have come from the file.
    ASSERT_EQ(count("SELECT COUNT(*) FROM pictures"), 0);
    // An import does not create a store record, and a secure file needs the token stored in it, so
    // both have to be here first.
    exec("INSERT INTO store_settings (id, store_name, system_token) VALUES (1, 'New PC', 'biz-token-1')");
    ok("import_system_backup", {{"filePath", saved.string()}});
    restart();  // and the start-up clean-up keeps them all
    for (const auto& p : {shared, old_addon, new_addon, receipt}) EXPECT_EQ(served(p).bytes, bytes[p]);
    EXPECT_EQ(rows("SELECT name, image_urls_json FROM inventory_items ORDER BY id"), items_before);
    // Exactly the four: none lost and none stored a second time.
    EXPECT_EQ(count("SELECT COUNT(*) FROM pictures"), 4);
  }
}

TEST_F(BackupTest, ASaleCompletedDuringAnExportIsNotWaitedForNorInTheFile) {
  seed_shop();
  // Enough rows for the export to report progress while it reads.
  exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
       "INSERT INTO kiosk_security_logs (action_type, success, source) SELECT 'unlock', 1, 'x' FROM n");
  // Declared outside the observer, because destroying a future from std::async waits for its
  // thread; it has to last until the test collects the result.
  std::future<CommandResult> sale;
  set_backup_progress_observer([&](const BackupProgress& p) {
    // Acts once, on the first report that has rows done, so the sale falls into the middle of the
    // reading.
    if (sale.valid() || p.done == 0) return;
    const json request = {{"payment_method_code", "cash"}, {"amount_paid", 1000},
                          {"lines", json::array({{{"item_id", 2}, {"quantity", 1}}})}};
    // Needs a thread of its own, since the observer is running inside the export. The request is
    // captured by copy because the lambda's own variable is gone once it returns.
    sale = std::async(std::launch::async, [this, request] { return call("process_checkout", {{"request", request}}); });
    // The export holds no lock that the sale needs: it completes while the export waits here.
    EXPECT_EQ(sale.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  });
  const ojson info = ok("create_system_backup", {{"secure", false}});
  // Removed before the test ends, as the observer refers to local variables of this test.
  set_backup_progress_observer(nullptr);
  ASSERT_TRUE(sale.valid());
  const CommandResult done = sale.get();
  ASSERT_TRUE(done.ok) << done.error;
  const std::string reference = done.value["transaction"]["reference"].get<std::string>();
  // The sale is in the database, while the file below shows only the state from when the export
  // began to read.
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales_transactions WHERE reference = '" + reference + "'"), 1);
  const json file = json::parse(read_text_file(info["file_path"].get<std::string>()));
  EXPECT_EQ(file["tables"]["sales_transactions"].size(), 1u);  // the seeded sale only
  EXPECT_EQ(backup_progress().active, false);
}

TEST_F(BackupTest, ProgressIsReportedWhileAnExportOrImportRuns) {
  seed_shop();
  std::vector<BackupProgress> seen;
  // Keeps a copy of each report, to be checked once the two commands are done.
  set_backup_progress_observer([&](const BackupProgress& p) { seen.push_back(p); });
  const ojson info = ok("create_system_backup", {{"secure", false}});
  ok("import_system_backup", {{"filePath", info["file_path"]}});
  set_backup_progress_observer(nullptr);
  std::set<std::string> phases;
  for (const auto& p : seen) {
    EXPECT_TRUE(p.active);
    // A progress bar computed from these two numbers must not go past its end.
    EXPECT_LE(p.done, p.total) << p.operation << " " << p.phase;
    phases.insert(p.operation + "/" + p.phase);
  }
  // An export has a single phase. An import has two, checking the file and then writing the rows.
  EXPECT_EQ(phases, (std::set<std::string>{"export/writing", "import/checking", "import/restoring"}));
  // The last report is a full one, so a progress bar does reach its end.
  EXPECT_EQ(seen.back().done, seen.back().total);
  const ojson idle = ok("get_backup_progress");
  EXPECT_EQ(idle["active"], false);
  // Without a running export or import the operation is null, not the name of the last one.
  EXPECT_EQ(idle["operation"], nullptr);
}

// A picture that a sale once named gets a lasting mark. It is then kept even when the sales are
// gone, because an older backup may bring back rows that name it but not carry the picture itself.
TEST_F(BackupTest, PicturesOnlyTheSalesHistoryNamesAreKeptWithoutSearchingItAgain) {
  seed_shop();
  const std::string old_addon = picture(5);
  db([&](db::Connection& c) {
    store_picture_list(c, json::array({old_addon}).dump());
    // The sale line names the picture only by its address, and no item or option names it.
    c.prepare("UPDATE sales_transaction_lines SET modifiers_json = json_array(?1) WHERE id = 1")
        .bind(1, address_of(old_addon))
        .run();
  });
  // A backup of the older form: the sale line names the picture by address only.
  const fs::path older = incoming("older.json");
  {
    json file = json::parse(read_text_file(ok("create_system_backup", {{"secure", false}})["file_path"].get<std::string>()));
    // Without this member the file holds no copy of the picture, so after a restore it can come
    // only from the database.
    file.erase("pictures");
    write_text_file(older, file.dump(2));
  }
  restart();
  EXPECT_EQ(count("SELECT named_by_history FROM pictures WHERE id = '" + pictures::hash_of(old_addon) + "'"), 1);
  // Marked, it stays: without the sales that name it (a restore of a backup made before them, then a
  // start), and so a restore of the older backup finds it.
  exec("DELETE FROM sales_transaction_lines");
  // Made after the sale lines were deleted, so restoring it brings back nothing that names the
  // picture. Only the mark can save it at the next start.
  const ojson before = ok("create_system_backup", {{"secure", false}});
  ok("import_system_backup", {{"filePath", before["file_path"]}});
  restart();
  // Brings back the sale line with the address. The picture itself must still be in the table.
  ok("import_system_backup", {{"filePath", older.string()}});
  restart();
  EXPECT_EQ(db([&](db::Connection& c) { return picture_answer(c, address_of(old_addon)).status; }), 200);
}
