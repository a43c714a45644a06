#include "backend/repositories/pictures.hpp"

#include <vector>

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
    entries.push_back(std::move(entry.get_ref<std::string&>()));
  }
  return entries;
}

std::string list_text(const std::vector<std::string>& entries) {
  json out = json::array();
  for (const auto& e : entries) out.push_back(e);
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

void store_picture(db::Connection& conn, const std::string& hash, const std::string& data_url) {
  conn.prepare("INSERT INTO pictures (id, data_url, created_at) VALUES (?1, ?2, CURRENT_TIMESTAMP) "
               "ON CONFLICT(id) DO NOTHING")
      .bind_all(hash, data_url)
      .run();
}

}  // namespace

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

std::optional<std::string> expand_picture_list(db::Connection& conn, const std::optional<std::string>& list) {
  if (!list || list->find(pictures::kAddressPrefix) == std::string::npos) return list;
  auto entries = list_entries(*list);
  if (!entries) return list;
  bool changed = false;
  for (auto& entry : *entries) {
    const auto hash = pictures::hash_in_address(entry);
    if (!hash) continue;
    if (auto data_url = find_picture(conn, *hash)) {
      entry = std::move(*data_url);
      changed = true;
    }
  }
  if (!changed) return list;
  return list_text(*entries);
}

std::size_t move_stored_pictures(db::Connection& conn) {
  std::optional<db::Transaction> tx;
  if (!conn.in_transaction()) tx.emplace(conn);
  std::size_t changed = 0;
  for (const auto& [table, column] : kPictureColumns) {
    const std::string name(table), col(column);
    // LIKE compares ASCII letters in either case, as a data URL's scheme is read.
    auto select = conn.prepare("SELECT id, " + col + " FROM " + name + " WHERE " + col + " LIKE '%data:%'");
    std::vector<std::pair<std::int64_t, std::string>> moved;
    while (select.step()) {
      const std::optional<std::string> stored = select.get_opt_text(1);
      auto list = store_picture_list(conn, stored);
      if (list != stored) moved.emplace_back(select.get_int(0), std::move(*list));
    }
    auto update = conn.prepare("UPDATE " + name + " SET " + col + " = ?1 WHERE id = ?2");
    for (const auto& [id, list] : moved) {
      update.reset();
      update.bind_all(list, id).run();
    }
    changed += moved.size();
  }
  if (tx) tx->commit();
  return changed;
}

std::optional<std::string> find_picture(db::Connection& conn, std::string_view hash) {
  auto stmt = conn.prepare("SELECT data_url FROM pictures WHERE id = ?1");
  stmt.bind(1, std::string(hash));
  if (!stmt.step()) return std::nullopt;
  return stmt.get_text(0);
}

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
  out.etag = "\"" + *hash + "\"";
  return out;
}

}  // namespace korvane
