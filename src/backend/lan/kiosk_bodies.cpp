#include "backend/lan/kiosk_bodies.hpp"

#include "backend/repositories/inventory.hpp"
#include "backend/repositories/kiosk_settings.hpp"
#include "lib/json_writer.hpp"

namespace korvane::lan {

namespace {

void append_opt_text(std::string& out, const db::Statement& s, int i) {
  if (s.is_null(i)) out += "null";
  else append_json_string(out, s.get_text_view(i));
}

// One kiosk item in its value form: item_to_value(read_item_row(s)).dump().
void append_item_value(std::string& out, const db::Statement& s) {
  out += "{\"allergens\":";
  append_opt_text(out, s, 13);
  out += ",\"allows_decimal\":";
  append_json_bool(out, s.get_bool(8));
  out += ",\"barcode\":";
  append_opt_text(out, s, 5);
  out += ",\"category\":";
  append_json_string(out, s.get_text_view(2));
  out += ",\"cost_price\":";
  append_json_number(out, s.get_double(11));
  out += ",\"created_at\":";
  append_json_string(out, s.get_text_view(19));
  out += ",\"details_json\":";
  append_opt_text(out, s, 14);
  out += ",\"hide_when_out_of_stock\":";
  append_json_bool(out, s.get_bool(17));
  out += ",\"id\":";
  append_json_number(out, s.get_int(0));
  out += ",\"image_urls_json\":";
  append_opt_text(out, s, 15);
  out += ",\"is_active\":";
  append_json_bool(out, s.get_bool(18));
  out += ",\"item_type\":";
  append_json_string(out, s.get_text_view(3));
  out += ",\"machine_part_id\":";
  append_opt_text(out, s, 6);
  out += ",\"name\":";
  append_json_string(out, s.get_text_view(1));
  out += ",\"price\":";
  append_json_number(out, s.get_double(12));
  out += ",\"reorder_level\":";
  append_json_number(out, s.get_double(10));
  out += ",\"show_on_kiosk\":";
  append_json_bool(out, s.get_bool(16));
  out += ",\"sku\":";
  append_opt_text(out, s, 4);
  out += ",\"stock_qty\":";
  append_json_number(out, s.get_double(9));
  out += ",\"unit\":";
  append_json_string(out, s.get_text_view(7));
  out += ",\"updated_at\":";
  append_json_string(out, s.get_text_view(20));
  out += '}';
}

// One availability entry; the whole row is read first, as the item list reads it.
void append_availability(std::string& out, const db::Statement& s) {
  const InventoryItem item = read_item_row(s);
  out += "{\"id\":";
  append_json_number(out, item.id);
  out += ",\"in_stock\":";
  append_json_bool(out, item.stock_qty > 0);
  out += ",\"name\":";
  append_json_string(out, item.name);
  out += ",\"stock_qty\":";
  append_json_number(out, item.stock_qty);
  out += ",\"unit\":";
  append_json_string(out, item.unit);
  out += '}';
}

// {"items":[...]} of the kiosk's items, each written by `entry`; {"items":[]} when the kiosk is
// switched off. A database failure is thrown (db::DbError), a switch that cannot be read included: the
// kiosk then shows the failure, not a menu.
template <typename Entry>
void write_items_body(db::Connection& c, std::string& out, Entry entry) {
  out = "{\"items\":[";
  if (kiosk_switch_on(c)) {
    auto stmt = select_kiosk_items(c);
    bool first = true;
    while (stmt.step()) {
      if (!first) out += ',';
      first = false;
      entry(out, stmt);
    }
  }
  out += "]}";
}

constexpr const char* kCatalogKey = "/api/kiosk/catalog";
constexpr const char* kAvailabilityKey = "/api/kiosk/availability";

// The body kept under `key`, or a fresh one. A text that is not UTF-8 falls back to the value form, its
// bad bytes replaced (as the window's answers do), not kept.
template <typename Write, typename Build>
std::shared_ptr<const CachedAnswer> cached_body(SharedState& state, const char* key, Write write, Build build) {
  return state.with_reader([&](db::Connection& c) -> std::shared_ptr<const CachedAnswer> {
    const DataMark mark{c.commit_count(), c.data_version()};
    AnswerCache& cache = state.lan_answers();
    if (auto hit = cache.find(key, mark)) return hit;
    std::string text;
    try {
      write(c, text);
    } catch (const InvalidUtf8&) {
      auto answer = std::make_shared<CachedAnswer>();
      answer->text = build(c).dump(-1, ' ', false, json::error_handler_t::replace);
      return answer;
    }
    return cache.store(key, mark, std::move(text));
  });
}

}  // namespace

bool kiosk_switch_on(db::Connection& c) {
  try {
    return read_kiosk_enabled(c);
  } catch (const db::DbError& e) {
    if (std::string_view(e.what()) == db::kNoRows) return true;
    throw;
  }
}

std::shared_ptr<const CachedAnswer> kiosk_catalog_body(SharedState& state) {
  return cached_body(
      state, kCatalogKey,
      [](db::Connection& c, std::string& out) { write_items_body(c, out, append_item_value); },
      [](db::Connection& c) {
        json out = json::array();
        if (kiosk_switch_on(c))
          for (const auto& item : list_kiosk_items(c)) out.push_back(to_json_value(item));
        return json{{"items", out}};
      });
}

std::shared_ptr<const CachedAnswer> kiosk_availability_body(SharedState& state) {
  return cached_body(
      state, kAvailabilityKey,
      [](db::Connection& c, std::string& out) { write_items_body(c, out, append_availability); },
      [](db::Connection& c) {
        json out = json::array();
        for (const auto& item : kiosk_switch_on(c) ? list_kiosk_items(c) : std::vector<InventoryItem>{}) {
          out.push_back(json{{"id", item.id},
                             {"name", item.name},
                             {"in_stock", item.stock_qty > 0},
                             {"stock_qty", item.stock_qty},
                             {"unit", item.unit}});
        }
        return json{{"items", out}};
      });
}

std::shared_ptr<const CachedAnswer> kept_kiosk_body(SharedState& state, KioskBody which) {
  const char* key = which == KioskBody::catalog ? kCatalogKey : kAvailabilityKey;
  std::shared_ptr<const CachedAnswer> kept;
  state.try_with_reader([&](db::Connection& c) {
    // The same test as a build's (the mark read now), but never waiting for a lock on the file.
    struct NoWait {
      db::Connection& c;
      explicit NoWait(db::Connection& conn) : c(conn) { c.fail_when_busy(true); }
      ~NoWait() { c.fail_when_busy(false); }
    } no_wait(c);
    try {
      const DataMark mark{c.commit_count(), c.data_version()};
      kept = state.lan_answers().find(key, mark);
    } catch (const db::DbError&) {
      kept = nullptr;
    }
  });
  return kept;
}

}  // namespace korvane::lan
