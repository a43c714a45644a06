/*
 * Brings picture addresses in records to one spelling and looks up their pictures by hash. Texts
 * about to be saved go through the checked functions, which throw for an address whose picture is
 * missing. Rows already stored are scanned column by column instead, and there an address without
 * a picture is left alone rather than refused.
 */
#include "backend/repositories/picture_links.hpp"

#include <utility>
#include <vector>

#include "backend/repositories/pictures.hpp"
#include "lib/json.hpp"
#include "lib/picture_address.hpp"

namespace korvane {

namespace {

// The address in its one spelling, refused when the table does not hold its picture; none for a text that is
// no address.
std::optional<std::string> checked_address(db::Connection& conn, std::string_view text, std::string_view label) {
  auto address = pictures::spelled_address(text);
  if (!address) return std::nullopt;
  // The lookup uses the digits of the respelled address, not of the incoming text, so an address
  // typed in uppercase finds its row.
  if (!picture_stored(conn, std::string_view(*address).substr(pictures::kAddressPrefix.size()))) {
    throw CommandError("The picture " + *address + " in the " + std::string(label) +
                       " is not stored. Choose the picture again.");
  }
  return address;
}

// Only A to F matter: the digits 0 to 9 have no letter case.
bool is_upper_hex(char c) { return c >= 'A' && c <= 'F'; }

// The text with every address that has uppercase digits and whose picture the table holds in its one spelling.
std::optional<std::string> respelled(db::Connection& conn, const std::string& text) {
  std::string out = text;
  bool changed = false;
  const std::string_view prefix = pictures::kAddressPrefix;
  // The search resumes one character after the last match began, so a rejected candidate cannot
  // hide an address that starts inside it.
  for (std::size_t at = out.find(prefix); at != std::string::npos; at = out.find(prefix, at + 1)) {
    const std::size_t start = at + prefix.size();
    // With fewer than 64 characters left, no later match can be complete either, so the search
    // ends here.
    if (out.size() - start < pictures::kHashLength) break;
    auto address = pictures::spelled_address(std::string_view(out).substr(at, prefix.size() + pictures::kHashLength));
    if (!address) continue;
    const std::string_view digits = std::string_view(out).substr(start, pictures::kHashLength);
    bool upper = false;
    for (char c : digits) upper = upper || is_upper_hex(c);
    // The letter case is tested first, so addresses already in their one spelling cost no query.
    if (!upper || !picture_stored(conn, std::string_view(*address).substr(prefix.size()))) continue;
    // Old and new address have the same length, so the replacement shifts nothing and the position
    // stays valid.
    out.replace(at, address->size(), *address);
    changed = true;
  }
  if (!changed) return std::nullopt;
  return out;
}

}  // namespace

bool picture_stored(db::Connection& conn, std::string_view hash) {
  auto stmt = conn.prepare("SELECT 1 FROM pictures WHERE id = ?1");
  stmt.bind(1, std::string(hash));
  return stmt.step();
}

std::optional<std::string> checked_picture_list(db::Connection& conn, const std::optional<std::string>& list,
                                                std::string_view label) {
  if (!list || list->find(pictures::kAddressPrefix) == std::string::npos) return list;
  // With exceptions off, broken JSON gives a discarded value that is not an array, and the text is
  // returned as it came.
  json parsed = json::parse(*list, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_array()) return list;
  // The whole list is tested before any address is looked up; get_ref below would throw on an
  // entry that is no string.
  for (const auto& entry : parsed)
    if (!entry.is_string()) return list;
  bool changed = false;
  for (auto& entry : parsed) {
    std::string& text = entry.get_ref<std::string&>();
    auto address = checked_address(conn, text, label);
    if (address && *address != text) {
      text = std::move(*address);
      changed = true;
    }
  }
  // Returning the original text keeps its spacing and escapes when no entry changed.
  if (!changed) return list;
  return parsed.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<std::string> checked_picture_text(db::Connection& conn, const std::optional<std::string>& text,
                                                std::string_view label) {
  if (!text) return text;
  auto address = checked_address(conn, *text, label);
  return address ? address : text;
}

std::size_t respell_stored_picture_addresses(db::Connection& conn) {
  // SQLite does not nest BEGIN, so a transaction is opened only when the caller has none, and only
  // that one is committed here.
  std::optional<db::Transaction> tx;
  if (!conn.in_transaction()) tx.emplace(conn);
  std::size_t changed = 0;
  for (const PictureColumn& holder : kPictureColumns) {
    const std::string name(holder.table), col(holder.column);
    // Changes are gathered first and written after the SELECT is gone, so the table is not
    // modified while it is being read.
    std::vector<std::pair<std::int64_t, std::string>> respelt;
    {
      auto select = conn.prepare("SELECT id, " + col + " FROM " + name + " WHERE instr(" + col + ", '/pictures/') > 0");
      while (select.step()) {
        if (auto text = respelled(conn, select.get_text(1))) respelt.emplace_back(select.get_int(0), std::move(*text));
      }
    }
    auto update = conn.prepare("UPDATE " + name + " SET " + col + " = ?1 WHERE id = ?2");
    for (const auto& [id, text] : respelt) {
      update.reset();
      update.bind_all(text, id).run();
    }
    changed += respelt.size();
  }
  if (tx) tx->commit();
  return changed;
}

}  // namespace korvane
