/*
 * Keeps pictures once each in the pictures table, under a hash of their data URL, while records
 * hold only a short address. Saving turns data URLs into addresses, and expanding turns wanted
 * addresses back; both have one form for each kind of holder: a JSON list, a single text and the
 * screensaver settings. Texts that do not parse or need no change come back as they were. A
 * start-up style pass moves inline pictures out of existing rows, and a clean-up scans the other
 * tables for hashes before it deletes rows that none of them names.
 */
#include "backend/repositories/pictures.hpp"

#include <algorithm>
#include <set>
#include <vector>

#include "backend/repositories/backup.hpp"
#include "lib/json.hpp"
#include "lib/picture_address.hpp"

namespace korvane {

namespace {

// The entries of a picture list text, or none when it is not a JSON array of strings.
std::optional<std::vector<std::string>> list_entries(const std::string& text) {
  json parsed;
  try {
    parsed = json::parse(text);
  } catch (const json::exception&) {
    return std::nullopt;
  }
  if (!parsed.is_array()) return std::nullopt;
  std::vector<std::string> entries;
  entries.reserve(parsed.size());
  for (auto& entry : parsed) {
    if (!entry.is_string()) return std::nullopt;
    // The strings are moved out because data URLs can be large; the parsed value is not used
    // afterwards.
    entries.push_back(std::move(entry.get_ref<std::string&>()));
  }
  return entries;
}

// The text is compact, and invalid UTF-8 is replaced instead of making dump throw.
std::string list_text(const std::vector<std::string>& entries) {
  json out = json::array();
  for (const auto& e : entries) out.push_back(e);
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The same data URL gives the same id, so storing it again does nothing and the first row keeps
// its created_at.
void store_picture(db::Connection& conn, const std::string& hash, const std::string& data_url) {
  conn.prepare("INSERT INTO pictures (id, data_url, created_at) VALUES (?1, ?2, CURRENT_TIMESTAMP) "
               "ON CONFLICT(id) DO NOTHING")
      .bind_all(hash, data_url)
      .run();
}

}  // namespace

// Running it on its own result changes nothing, since addresses are not data URLs. Any data URL in
// a list is moved, whatever its content type, unlike in store_picture_text.
std::optional<std::string> store_picture_list(db::Connection& conn, const std::optional<std::string>& list) {
  if (!list) return list;
  auto entries = list_entries(*list);
  if (!entries) return list;
  bool changed = false;
  for (auto& entry : *entries) {
    if (!pictures::is_data_url(entry)) continue;
    const std::string hash = pictures::hash_of(entry);
    store_picture(conn, hash, entry);
    entry = pictures::address_of_hash(hash);
    changed = true;
  }
  if (!changed) return list;
  return list_text(*entries);
}

namespace {

// The reverse of store_picture_list for the hashes that `wanted` accepts. An address that is not
// wanted, or whose picture is not found, stays an address.
std::optional<std::string> expand_listed(db::Connection& conn, const std::optional<std::string>& list,
                                         const std::function<bool(const std::string&)>& wanted) {
  if (!list || list->find(pictures::kAddressPrefix) == std::string::npos) return list;
  auto entries = list_entries(*list);
  if (!entries) return list;
  bool changed = false;
  for (auto& entry : *entries) {
    const auto hash = pictures::hash_in_address(entry);
    // `wanted` is asked before the database, so a refused picture is never loaded.
    if (!hash || !wanted(*hash)) continue;
    if (auto data_url = find_picture(conn, *hash)) {
      entry = std::move(*data_url);
      changed = true;
    }
  }
  if (!changed) return list;
  return list_text(*entries);
}

// Whether the text is a data URL served with an image type (only its head is read; the bytes are not).
bool is_image_data_url(const std::string& text) {
  // A data URL's head ends at its first comma: for "data:image/png;base64,AAAA" the comma is at
  // index 21 and the first 22 characters are decoded, with no picture bytes.
  const auto comma = text.find(',');
  if (!pictures::is_data_url(text) || comma == std::string::npos) return false;
  const auto head = pictures::decode_data_url(std::string_view(text).substr(0, comma + 1));
  return head && head->content_type.starts_with("image/");
}

// The screensaver text read as JSON with its keys in their order, each asset's payload passed to `change`;
// none when it does not read or nothing changed.
template <typename Change>
std::optional<std::string> change_screensaver_payloads(const std::optional<std::string>& text, Change change) {
  if (!text) return std::nullopt;
  ojson config;
  try {
    config = ojson::parse(*text);
  } catch (const ojson::exception&) {
    return std::nullopt;
  }
  if (!config.is_object()) return std::nullopt;
  auto assets = config.find("assets");
  if (assets == config.end() || !assets->is_array()) return std::nullopt;
  bool changed = false;
  for (auto& asset : *assets) {
    if (!asset.is_object()) continue;
    auto payload = asset.find("payload");
    if (payload == asset.end() || !payload->is_string()) continue;
    // An empty answer from `change` means leave this payload alone. Any value counts as a change,
    // even one equal to the old text, and leads to the settings being written anew.
    if (auto replaced = change(payload->get_ref<const std::string&>())) {
      *payload = std::move(*replaced);
      changed = true;
    }
  }
  if (!changed) return std::nullopt;
  return config.dump(-1, ' ', false, ojson::error_handler_t::replace);
}

}  // namespace

// A data URL that is not an image stays in the record as it is, as does ordinary text.
std::optional<std::string> store_picture_text(db::Connection& conn, const std::optional<std::string>& text) {
  if (!text || !is_image_data_url(*text)) return text;
  const std::string hash = pictures::hash_of(*text);
  store_picture(conn, hash, *text);
  return pictures::address_of_hash(hash);
}

std::optional<std::string> store_screensaver_pictures(db::Connection& conn, const std::optional<std::string>& text) {
  auto stored = change_screensaver_payloads(text, [&](const std::string& payload) -> std::optional<std::string> {
    // store_picture_text answers its input when there is nothing to store, which
    // change_screensaver_payloads would take for a change. This test turns that case into no
    // answer, so the original text is kept.
    if (!is_image_data_url(payload)) return std::nullopt;
    return store_picture_text(conn, payload);
  });
  return stored ? stored : text;
}

// The holder decides how the text is read: as a JSON array, as one whole text, or as an object
// whose assets carry payloads. The return after the switch covers a value outside the enum.
std::optional<std::string> store_pictures_of(db::Connection& conn, PictureHolder holder,
                                             const std::optional<std::string>& text) {
  switch (holder) {
    case PictureHolder::list:
      return store_picture_list(conn, text);
    case PictureHolder::single:
      return store_picture_text(conn, text);
    case PictureHolder::screensaver:
      return store_screensaver_pictures(conn, text);
  }
  return text;
}

std::optional<std::string> expand_pictures_of(db::Connection& conn, PictureHolder holder,
                                              const std::optional<std::string>& text,
                                              const std::function<bool(const std::string&)>& wanted) {
  // A text without the address prefix cannot hold anything to expand, so large settings or lists
  // are not parsed for nothing.
  if (!text || text->find(pictures::kAddressPrefix) == std::string::npos) return text;
  auto expand_one = [&](const std::string& entry) -> std::optional<std::string> {
    const auto hash = pictures::hash_in_address(entry);
    return hash && wanted(*hash) ? find_picture(conn, *hash) : std::nullopt;
  };
  switch (holder) {
    case PictureHolder::list:
      return expand_listed(conn, text, wanted);
    case PictureHolder::single: {
      auto expanded = expand_one(*text);
      return expanded ? expanded : text;
    }
    case PictureHolder::screensaver: {
      auto expanded = change_screensaver_payloads(text, expand_one);
      return expanded ? expanded : text;
    }
  }
  return text;
}

// Works through each entry of kPictureColumns in one transaction, so the new picture rows and the
// records that point to them appear together. The answer adds up changes per entry: a row changed
// in two columns counts twice.
std::size_t move_stored_pictures(db::Connection& conn) {
  std::optional<db::Transaction> tx;
  if (!conn.in_transaction()) tx.emplace(conn);
  std::size_t changed = 0;
  for (const auto& [table, column, holder] : kPictureColumns) {
    const std::string name(table), col(column);
    // LIKE compares ASCII letters in either case, as a data URL's scheme is read.
    auto select = conn.prepare("SELECT id, " + col + " FROM " + name + " WHERE " + col + " LIKE '%data:%'");
    std::vector<std::pair<std::int64_t, std::string>> moved;
    while (select.step()) {
      // The LIKE above is only a rough filter; a text such as "metadata: x" passes it too. The
      // comparison with the stored text decides whether the row is written.
      const std::optional<std::string> stored = select.get_opt_text(1);
      auto list = store_pictures_of(conn, holder, stored);
      if (list != stored) moved.emplace_back(select.get_int(0), std::move(*list));
    }
    // The updates wait until the SELECT has delivered its last row, so the scan does not meet rows
    // it has just changed.
    auto update = conn.prepare("UPDATE " + name + " SET " + col + " = ?1 WHERE id = ?2");
    for (const auto& [id, list] : moved) {
      // SQLite refuses new bindings on a statement that has been stepped until it is reset.
      update.reset();
      update.bind_all(list, id).run();
    }
    changed += moved.size();
  }
  if (tx) tx->commit();
  return changed;
}

// Finds addresses in any text, including JSON nested in JSON, where slashes may be escaped, so it
// searches for the bare word and tests the slash on each side itself. The answer has lowercase
// hashes, each once, in order of first appearance.
std::vector<std::string> picture_hashes_named_in(std::string_view text) {
  constexpr std::string_view word = "pictures";
  auto is_hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
  // A slash written as a JSON escape: "\u002f" (the u in lowercase, the hex digits in either case).
  auto escaped_slash_at = [&](std::size_t i) {
    // The index points at the "u", after the backslash, and five characters must remain: "u002f".
    return i + 5 <= text.size() && text.substr(i, 4) == "u002" && (text[i + 4] == 'f' || text[i + 4] == 'F');
  };
  // The slash before the word must be there (a name such as "mypictures/..." is no address).
  auto slash_before = [&](std::size_t at) {
    if (at >= 1 && text[at - 1] == '/') return true;
    // The escape takes six characters, so its backslash stands six before the word and its "u"
    // five before.
    if (at >= 6 && text[at - 6] == '\\' && escaped_slash_at(at - 5)) return true;
    return at >= 3 && text[at - 3] == '%' && text[at - 2] == '2' && (text[at - 1] == 'F' || text[at - 1] == 'f');
  };
  std::vector<std::string> out;
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    if (!slash_before(at)) continue;
    // From here on, i walks past the slash to where the digits should begin. Nested JSON may put
    // several backslashes before it.
    std::size_t i = at + word.size();
    // The slash after it: plain, escaped once or more inside JSON texts ("\/" or "\u002f"), or percent-encoded.
    const std::size_t word_end = i;
    while (i < text.size() && text[i] == '\\') ++i;
    if (i < text.size() && text[i] == '/') {
      ++i;
    } else if (i > word_end && escaped_slash_at(i)) {
      // The backslashes are already passed, so only the five characters "u002f" are left to skip.
      // At least one backslash is required, or plain "picturesu002f" would count as an address.
      i += 5;
    } else if (i + 2 < text.size() && text[i] == '%' && text[i + 1] == '2' && (text[i + 2] == 'F' || text[i + 2] == 'f')) {
      i += 3;
    } else {
      continue;
    }
    // The subtraction cannot wrap, because each branch above has checked that i stays within the
    // text.
    if (text.size() - i < pictures::kHashLength) continue;
    const std::string_view digits = text.substr(i, pictures::kHashLength);
    if (!std::all_of(digits.begin(), digits.end(), is_hex)) continue;
    std::string hash(digits);
    // Uppercase digits are lowered so that the hash compares equal to the ids in
    // remove_unused_pictures.
    std::transform(hash.begin(), hash.end(), hash.begin(),
                   [](char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c; });
    if (std::find(out.begin(), out.end(), hash) == out.end()) out.push_back(std::move(hash));
  }
  return out;
}

namespace {

// Tables whose rows are written once and never changed: a picture they name stays named.
bool is_history_table(const std::string& table) {
  return table == "sales_transactions" || table == "sales_transaction_lines" || table == "inventory_stock_movements";
}

// remove_unused_pictures starts from rows where this flag is 0, so a marked picture is neither
// searched for nor deleted in later runs.
void mark_named_by_history(db::Connection& conn, const std::string& hash) {
  conn.prepare("UPDATE pictures SET named_by_history = 1 WHERE id = ?1").bind(1, hash).run();
}

}  // namespace

// Begins with every unmarked picture as a candidate and strikes out each one that some table
// names; what is left is deleted. The shared transaction makes the scan and the deletion see the
// same data. A hash in a column that the scan leaves out would not protect its picture, so take
// care when changing the table or column filters.
std::size_t remove_unused_pictures(db::Connection& conn) {
  std::optional<db::Transaction> tx;
  if (!conn.in_transaction()) tx.emplace(conn);
  std::set<std::string> unnamed;
  {
    auto all = conn.prepare("SELECT id FROM pictures WHERE named_by_history = 0");
    while (all.step()) unnamed.insert(all.get_text(0));
  }
  // Every table of the file, the usual holders of pictures first.
  static const std::vector<std::string> first = {"inventory_items", "catalog_modifier_options", "catalog_modifiers",
                                                 "store_settings",  "receipt_settings",         "held_order_drafts",
                                                 "kiosk_orders",    "kiosk_session_receipts"};
  std::vector<std::string> tables;
  {
    // The underscore is escaped because LIKE reads it as any one character. The pictures table is
    // left out, being the one under examination.
    auto list = conn.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'pictures' "
                             "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    while (list.step()) tables.push_back(list.get_text(0));
  }
  // A listed table ranks by its position, kiosk_orders for example 6, and all others share rank 8.
  // Likely holders come first so that the candidates may run out before the long tables are read.
  auto rank = [&](const std::string& t) {
    return static_cast<std::size_t>(std::find(first.begin(), first.end(), t) - first.begin());
  };
  // The stable sort keeps tables of equal rank in the order in which they were listed.
  std::stable_sort(tables.begin(), tables.end(), [&](const auto& a, const auto& b) { return rank(a) < rank(b); });

  for (const auto& table : tables) {
    if (unnamed.empty()) break;
    // Text can name a picture; columns declared as integers or reals (counts, money, ids) are left out,
    // which keeps the search over a long sales history short.
    std::vector<std::string> columns;
    for (const auto& c : backup::table_column_info(conn, table)) {
      const bool numeric = c.type.find("INT") != std::string::npos || c.type.find("REAL") != std::string::npos ||
                           c.type.find("FLOA") != std::string::npos || c.type.find("DOUB") != std::string::npos;
      if (!numeric) columns.push_back(c.name);
    }
    // Without a column the SELECT built below would not be valid SQL.
    if (columns.empty()) continue;
    std::string select = "SELECT ", where;
    for (const auto& c : columns) {
      const std::string name = backup::quote_identifier(c);
      // "SELECT " has seven characters, so a longer text already holds a column and needs a comma.
      select += (select.size() > 7 ? ", CAST(" : "CAST(") + name + " AS TEXT)";
      where += (where.empty() ? "" : " OR ") + std::string("instr(") + name + ", 'pictures') > 0";
    }
    // The filter looks for the bare word, not "/pictures/", so rows with escaped or
    // percent-encoded slashes still reach picture_hashes_named_in.
    auto rows = conn.prepare(select + " FROM " + backup::quote_identifier(table) + " WHERE " + where);
    const bool history = is_history_table(table);
    while (!unnamed.empty() && rows.step()) {
      for (int i = 0; i < rows.column_count(); ++i) {
        if (rows.is_null(i)) continue;
        for (const auto& hash : picture_hashes_named_in(rows.get_text_view(i))) {
          // erase answers 1 only while the hash is still a candidate. A picture already struck out
          // by a current table is therefore not marked in this run; it can be marked in a later
          // one, once only history names it.
          if (unnamed.erase(hash) && history) mark_named_by_history(conn, hash);
        }
      }
    }
  }
  auto remove = conn.prepare("DELETE FROM pictures WHERE id = ?1");
  for (const auto& hash : unnamed) {
    remove.reset();
    remove.bind(1, hash).run();
  }
  if (tx) tx->commit();
  // Deleting rows left the set untouched, so its size is the number of pictures removed.
  return unnamed.size();
}

std::optional<std::string> find_picture(db::Connection& conn, std::string_view hash) {
  auto stmt = conn.prepare("SELECT data_url FROM pictures WHERE id = ?1");
  stmt.bind(1, std::string(hash));
  if (!stmt.step()) return std::nullopt;
  return stmt.get_text(0);
}

// Address, stored picture and decoding must all succeed before anything is filled in; until then
// the answer keeps the defaults of PictureAnswer.
PictureAnswer picture_answer(db::Connection& conn, std::string_view path) {
  PictureAnswer out;
  const auto hash = pictures::hash_in_address(path);
  if (!hash) return out;
  const auto data_url = find_picture(conn, *hash);
  if (!data_url) return out;
  auto decoded = pictures::decode_data_url(*data_url);
  if (!decoded) return out;
  out.status = 200;
  out.content_type = std::move(decoded->content_type);
  out.bytes = std::move(decoded->bytes);
  // HTTP wants an entity tag in double quotes. The hash fits because it is taken from the
  // picture's data URL, so other content has another address and another tag.
  out.etag = "\"" + *hash + "\"";
  return out;
}

}  // namespace korvane
