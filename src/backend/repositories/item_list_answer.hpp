#pragma once
// The item lists that commands answer as text (the inventory list, the checkout and kiosk catalogs),
// kept in an answer cache in parts. After this connection's own writes only the items those writes
// touched are read again and set in place; anything else brings a full read of the list.
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "backend/database/sqlite.hpp"
#include "lib/answer_cache.hpp"

namespace korvane {

struct ItemList {
  // The list's statement (the 21 item columns, bound, in the list's order), or with `only_ids` (a JSON
  // array of item ids) the same condition narrowed to those items, in any order.
  std::function<db::Statement(db::Connection&, const std::string* only_ids)> select;
  // The list's order: by the texts of these item columns, then by id.
  std::span<const int> order;
  // Behind the kiosk switch: "[]" while it is off.
  bool kiosk_switch = false;
};

// The list's answer as JSON text (what append_item_list_json writes), kept under `key`; null when an
// item's text is not UTF-8 (the caller answers the value form instead, which is not kept). Read
// failures are thrown as the full read throws them. Inside a transaction nothing is kept or mended.
std::shared_ptr<const CachedAnswer> item_list_answer(db::Connection& conn, AnswerCache& cache, const std::string& key,
                                                     const ItemList& list);

// How many changed items a list is mended for at most; more are read with the whole list.
inline constexpr std::size_t kMaxItemsMended = 1024;

}  // namespace korvane
