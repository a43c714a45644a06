#include "backend/repositories/item_list_answer.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "backend/repositories/inventory.hpp"
#include "backend/repositories/inventory_item.hpp"
#include "lib/json_writer.hpp"

namespace korvane {

namespace {

constexpr const char* kItemTable = "inventory_items";
constexpr const char* kSwitchTable = "store_settings";  // the kiosk switch

// Whether SQLite orders the list as `before` below does: the sort columns hold UTF-8 text compared
// byte by byte (BINARY collation), and the id is the rowid that the connection names changed rows by.
bool orders_bytewise(db::Connection& conn, const db::Statement& stmt, std::span<const int> order) {
  auto encoding = conn.prepare("PRAGMA encoding");
  if (!encoding.step() || encoding.raw_type(0) != SQLITE_TEXT || encoding.get_text_view(0) != "UTF-8") return false;
  const char* type = nullptr;
  const char* collation = nullptr;
  int not_null = 0, primary_key = 0, autoincrement = 0;
  // AUTOINCREMENT is allowed on an INTEGER PRIMARY KEY only: such an id is the rowid.
  if (sqlite3_table_column_metadata(conn.handle(), "main", kItemTable, stmt.column_name(0).c_str(), &type, &collation,
                                    &not_null, &primary_key, &autoincrement) != SQLITE_OK ||
      !primary_key || !autoincrement) {
    return false;
  }
  for (int column : order) {
    if (sqlite3_table_column_metadata(conn.handle(), "main", kItemTable, stmt.column_name(column).c_str(), &type,
                                      &collation, &not_null, &primary_key, &autoincrement) != SQLITE_OK ||
        !collation || std::string_view(collation) != "BINARY") {
      return false;
    }
  }
  return true;
}

// The current row's sort texts into `part`; false when one of them is not text (such a list is not
// mended: SQLite orders other kinds apart).
bool read_sort_texts(const db::Statement& stmt, std::span<const int> order, ListPart& part) {
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (stmt.raw_type(order[k]) != SQLITE_TEXT) return false;
    part.sort_texts[k].assign(stmt.get_text_view(order[k]));
  }
  return true;
}

// The list's order: the sort texts byte by byte (as string_view compares them: as unsigned chars, then
// the shorter first, which is SQLite's BINARY collation), then the id.
bool before(const ListPart& a, const ListPart& b, std::size_t texts) {
  for (std::size_t k = 0; k < texts; ++k) {
    const int c = std::string_view(a.sort_texts[k]).compare(b.sort_texts[k]);
    if (c != 0) return c < 0;
  }
  return a.row < b.row;
}

// Writes the whole list into `out` as append_item_list_json does; with `parts`, also takes it apart
// (parts reset to null when the list cannot be mended).
void write_list(db::Connection& conn, const ItemList& list, std::string& out, std::shared_ptr<ListParts>* parts) {
  if (list.kiosk_switch && !kiosk_listing_enabled(conn)) {
    out += "[]";
    if (parts) parts->reset();
    return;
  }
  auto stmt = list.select(conn, nullptr);
  if (parts && !orders_bytewise(conn, stmt, list.order)) parts->reset();
  out += '[';
  bool first = true;
  while (stmt.step()) {
    if (!first) out += ',';
    first = false;
    const std::size_t begin = out.size();
    append_item_json(out, stmt);
    if (parts && *parts) {
      ListPart part;
      part.row = stmt.get_int(0);
      part.begin = begin;
      part.size = out.size() - begin;
      if (read_sort_texts(stmt, list.order, part)) (*parts)->parts.push_back(std::move(part));
      else parts->reset();
    }
  }
  out += ']';
}

// A read transaction: what is read inside it is one state of the database.
class ReadSnapshot {
 public:
  explicit ReadSnapshot(db::Connection& conn) : conn_(conn) { conn_.prepare("BEGIN").run(); }
  ~ReadSnapshot() { sqlite3_exec(conn_.handle(), "COMMIT", nullptr, nullptr, nullptr); }
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

 private:
  db::Connection& conn_;
};

// `kept` mended to the database's state at `mark`: its items that this connection's commits since
// `kept` touched are read again (with the list's own condition) and set in their place, those that no
// longer belong to it left out. Null when that cannot be done exactly: another connection committed,
// the schema changed, a commit is not known row by row, too many items changed, the kiosk switch may
// have moved, or a sort text is not text. Throws what reading the rows throws.
struct Mended {
  std::string text;
  std::shared_ptr<ListParts> parts;
};
std::optional<Mended> mend(db::Connection& conn, const ItemList& list, const CachedAnswer& kept, const DataMark& mark) {
  if (kept.mark.data_version != mark.data_version) return std::nullopt;
  std::vector<std::int64_t> rows;
  if (!conn.rows_changed_since(kept.mark.commits, kItemTable, rows)) return std::nullopt;
  if (list.kiosk_switch) {
    std::vector<std::int64_t> settings;
    if (!conn.rows_changed_since(kept.mark.commits, kSwitchTable, settings) || !settings.empty()) return std::nullopt;
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  if (rows.size() > kMaxItemsMended) return std::nullopt;

  const std::size_t texts = list.order.size();
  std::string fragments;  // the changed items' texts
  std::vector<ListPart> changed;
  {
    ReadSnapshot snapshot(conn);
    // In the snapshot: no other connection has committed since `kept` was read, nor changed the schema.
    if (conn.data_version() != mark.data_version || conn.schema_version() != kept.parts->schema_version) {
      return std::nullopt;
    }
    std::string ids = "[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (i) ids += ',';
      append_json_number(ids, rows[i]);
    }
    ids += ']';
    auto stmt = list.select(conn, &ids);
    while (stmt.step()) {
      ListPart part;
      part.begin = fragments.size();
      append_item_json(fragments, stmt);
      part.size = fragments.size() - part.begin;
      part.row = stmt.get_int(0);
      if (!read_sort_texts(stmt, list.order, part)) return std::nullopt;
      changed.push_back(std::move(part));
    }
  }
  std::sort(changed.begin(), changed.end(), [&](const ListPart& a, const ListPart& b) { return before(a, b, texts); });

  Mended out;
  out.parts = std::make_shared<ListParts>();
  out.parts->schema_version = kept.parts->schema_version;
  out.parts->mended = true;
  const auto& old_parts = kept.parts->parts;
  out.parts->parts.reserve(old_parts.size() + changed.size());
  out.text.reserve(kept.text.size() + fragments.size() + changed.size() + 2);
  out.text += '[';
  auto add = [&](const ListPart& part, const std::string& source) {
    if (!out.parts->parts.empty()) out.text += ',';
    ListPart& p = out.parts->parts.emplace_back(part);
    p.begin = out.text.size();
    out.text.append(source, part.begin, part.size);
  };
  auto next_changed = changed.begin();
  for (const ListPart& part : old_parts) {
    if (std::binary_search(rows.begin(), rows.end(), part.row)) continue;  // read again
    while (next_changed != changed.end() && before(*next_changed, part, texts)) add(*next_changed++, fragments);
    add(part, kept.text);
  }
  while (next_changed != changed.end()) add(*next_changed++, fragments);
  out.text += ']';
  return out;
}

}  // namespace

std::shared_ptr<const CachedAnswer> item_list_answer(db::Connection& conn, AnswerCache& cache, const std::string& key,
                                                     const ItemList& list) {
  try {
    if (conn.in_transaction()) {
      auto answer = std::make_shared<CachedAnswer>();
      write_list(conn, list, answer->text, nullptr);
      return answer;
    }
    // Read before the rows: a commit after this moves the mark, so an answer is never kept under a
    // mark older than its data.
    const DataMark mark{conn.commit_count(), conn.data_version()};
    if (auto hit = cache.find(key, mark)) return hit;
    if (auto kept = cache.find_parts(key)) {
      std::optional<Mended> mended;
      try {
        mended = mend(conn, list, *kept, mark);
      } catch (const std::exception&) {
        // A row that cannot be read (or written as text): the whole list fails or falls back as before.
      }
      if (mended) return cache.store(key, mark, std::move(mended->text), std::move(mended->parts));
    }
    auto parts = std::make_shared<ListParts>();
    parts->schema_version = conn.schema_version();
    std::string text;
    write_list(conn, list, text, &parts);
    return cache.store(key, mark, std::move(text), std::move(parts));
  } catch (const InvalidUtf8&) {
    return nullptr;
  }
}

}  // namespace korvane
