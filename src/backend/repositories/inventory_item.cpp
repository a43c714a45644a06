/*
 * Turns rows of inventory_items into records or directly into JSON text, and looks items up by id,
 * singly or in a batch. Everything rests on one column order: the select macro, the record list,
 * read_item_row and append_item_json must agree on the same 21 positions, so a column change has
 * to reach all of them. Callers prepare and bind a statement, and the list readers then step it to
 * its end. The batch lookup keeps a row's read failure with its id, so one bad row does not spoil
 * the other items.
 */
#include "backend/repositories/inventory_item.hpp"

#include "lib/json_writer.hpp"

namespace korvane {

// These keys name the input's 18 fields in JSON. The stored item repeats them below, so a renamed
// key must change in both lists and in append_item_json.
KORVANE_RECORD(InventoryItemInput, field("name", &InventoryItemInput::name),
               field("category", &InventoryItemInput::category), field("item_type", &InventoryItemInput::item_type),
               field("sku", &InventoryItemInput::sku), field("barcode", &InventoryItemInput::barcode),
               field("machine_part_id", &InventoryItemInput::machine_part_id), field("unit", &InventoryItemInput::unit),
               field("allows_decimal", &InventoryItemInput::allows_decimal),
               field("stock_qty", &InventoryItemInput::stock_qty),
               field("reorder_level", &InventoryItemInput::reorder_level),
               field("cost_price", &InventoryItemInput::cost_price), field("price", &InventoryItemInput::price),
               field("allergens", &InventoryItemInput::allergens),
               field("details_json", &InventoryItemInput::details_json),
               field("image_urls_json", &InventoryItemInput::image_urls_json),
               field("show_on_kiosk", &InventoryItemInput::show_on_kiosk),
               field("hide_when_out_of_stock", &InventoryItemInput::hide_when_out_of_stock),
               field("is_active", &InventoryItemInput::is_active))

namespace {

// A field of the stored item that it has from its input.
template <typename M>
RecordField<InventoryItem> item_field(const char* key, M InventoryItemInput::*member) {
  // A pointer to an inherited member has the base class in its type, so deduction would produce a
  // field of InventoryItemInput. Naming both template arguments makes the pointer convert to a
  // member of InventoryItem.
  return field<InventoryItem, M>(key, member);
}

}  // namespace

// The id comes first, then the 18 input fields, then the time stamps. This order decides the key
// order of the answer form, which append_item_json reproduces by hand.
KORVANE_RECORD(InventoryItem,
               field("id", &InventoryItem::id),
               item_field("name", &InventoryItemInput::name),
               item_field("category", &InventoryItemInput::category),
               item_field("item_type", &InventoryItemInput::item_type),
               item_field("sku", &InventoryItemInput::sku),
               item_field("barcode", &InventoryItemInput::barcode),
               item_field("machine_part_id", &InventoryItemInput::machine_part_id),
               item_field("unit", &InventoryItemInput::unit),
               item_field("allows_decimal", &InventoryItemInput::allows_decimal),
               item_field("stock_qty", &InventoryItemInput::stock_qty),
               item_field("reorder_level", &InventoryItemInput::reorder_level),
               item_field("cost_price", &InventoryItemInput::cost_price),
               item_field("price", &InventoryItemInput::price),
               item_field("allergens", &InventoryItemInput::allergens),
               item_field("details_json", &InventoryItemInput::details_json),
               item_field("image_urls_json", &InventoryItemInput::image_urls_json),
               item_field("show_on_kiosk", &InventoryItemInput::show_on_kiosk),
               item_field("hide_when_out_of_stock", &InventoryItemInput::hide_when_out_of_stock),
               item_field("is_active", &InventoryItemInput::is_active),
               field("created_at", &InventoryItem::created_at),
               field("updated_at", &InventoryItem::updated_at))

InventoryItem read_item_row(const db::Statement& s, int f) {
  // Every index is relative to f, so the item columns may follow others in a wider select: with f
  // = 2, the id is read from column 2 and the name from column 3.
  InventoryItem it;
  it.id = s.get_int(f + 0);
  it.name = s.get_text(f + 1);
  it.category = s.get_text(f + 2);
  it.item_type = s.get_text(f + 3);
  // Nullable columns are read as optionals, so NULL stays distinct from an empty text.
  it.sku = s.get_opt_text(f + 4);
  it.barcode = s.get_opt_text(f + 5);
  it.machine_part_id = s.get_opt_text(f + 6);
  it.unit = s.get_text(f + 7);
  it.allows_decimal = s.get_bool(f + 8);
  it.stock_qty = s.get_double(f + 9);
  it.reorder_level = s.get_double(f + 10);
  it.cost_price = s.get_double(f + 11);
  it.price = s.get_double(f + 12);
  it.allergens = s.get_opt_text(f + 13);
  it.details_json = s.get_opt_text(f + 14);
  it.image_urls_json = s.get_opt_text(f + 15);
  it.show_on_kiosk = s.get_bool(f + 16);
  it.hide_when_out_of_stock = s.get_bool(f + 17);
  it.is_active = s.get_bool(f + 18);
  it.created_at = s.get_text(f + 19);
  it.updated_at = s.get_text(f + 20);
  return it;
}

std::optional<InventoryItem> get_inventory_item(db::Connection& conn, std::int64_t id) {
  auto stmt = conn.prepare(KORVANE_ITEM_SELECT " WHERE id = ?1");
  stmt.bind(1, id);
  // No row means an unknown id and is a normal answer; a failing step throws instead.
  if (!stmt.step()) return std::nullopt;
  return read_item_row(stmt);
}

std::vector<InventoryItem> read_item_rows(db::Statement& stmt, std::size_t capacity) {
  std::vector<InventoryItem> items;
  // Only memory is set aside here. A capacity that is too low, such as the default 0, costs
  // reallocations but loses no rows.
  items.reserve(capacity);
  while (stmt.step()) items.push_back(read_item_row(stmt));
  return items;
}

std::size_t count_inventory_items(db::Connection& conn) {
  auto stmt = conn.prepare("SELECT COUNT(1) FROM inventory_items");
  // The result serves as a capacity, so 0 is a harmless fallback.
  if (!stmt.step()) return 0;
  return static_cast<std::size_t>(stmt.get_int(0));
}

namespace {

// NULL becomes the bare word null, while an empty text becomes a pair of quotes, as the optional
// fields of the record do.
void append_opt_text(std::string& out, const db::Statement& s, int i) {
  if (s.is_null(i)) out += "null";
  else append_json_string(out, s.get_text_view(i));
}

}  // namespace

void append_item_json(std::string& out, const db::Statement& s) {
  // Commas and keys are part of the literals, which works because all 21 keys are written for
  // every item, null ones included. The output starts like {"id":7,"name":"Tea". Columns are read
  // in ascending order, as in read_item_row, so a row with several unreadable columns fails at the
  // same one.
  out += "{\"id\":";
  append_json_number(out, s.get_int(0));
  out += ",\"name\":";
  append_json_string(out, s.get_text_view(1));
  out += ",\"category\":";
  append_json_string(out, s.get_text_view(2));
  out += ",\"item_type\":";
  append_json_string(out, s.get_text_view(3));
  out += ",\"sku\":";
  append_opt_text(out, s, 4);
  out += ",\"barcode\":";
  append_opt_text(out, s, 5);
  out += ",\"machine_part_id\":";
  append_opt_text(out, s, 6);
  out += ",\"unit\":";
  append_json_string(out, s.get_text_view(7));
  out += ",\"allows_decimal\":";
  append_json_bool(out, s.get_bool(8));
  out += ",\"stock_qty\":";
  append_json_number(out, s.get_double(9));
  out += ",\"reorder_level\":";
  append_json_number(out, s.get_double(10));
  out += ",\"cost_price\":";
  append_json_number(out, s.get_double(11));
  out += ",\"price\":";
  append_json_number(out, s.get_double(12));
  out += ",\"allergens\":";
  append_opt_text(out, s, 13);
  out += ",\"details_json\":";
  append_opt_text(out, s, 14);
  out += ",\"image_urls_json\":";
  append_opt_text(out, s, 15);
  out += ",\"show_on_kiosk\":";
  append_json_bool(out, s.get_bool(16));
  out += ",\"hide_when_out_of_stock\":";
  append_json_bool(out, s.get_bool(17));
  out += ",\"is_active\":";
  append_json_bool(out, s.get_bool(18));
  out += ",\"created_at\":";
  append_json_string(out, s.get_text_view(19));
  out += ",\"updated_at\":";
  append_json_string(out, s.get_text_view(20));
  out += '}';
}

// Appends to what out already holds. If a step or a row throws, the part written so far stays
// there without its closing bracket, so the text is usable only after a normal return.
void append_item_list_json(std::string& out, db::Statement& stmt) {
  out += '[';
  bool first = true;
  while (stmt.step()) {
    // The comma goes before every item but the first, so no rows give [] and two rows give one
    // comma.
    if (!first) out += ',';
    first = false;
    append_item_json(out, stmt);
  }
  out += ']';
}
// There are three outcomes: none for an id without a row, the stored failure, or a copy of the
// item.
std::optional<InventoryItem> ItemsById::find(std::int64_t id) const {
  auto it = items_.find(id);
  if (it == items_.end()) return std::nullopt;
  // This must come before the item is returned, since a failed entry holds a default item with id
  // 0. The failure is thrown again on each lookup of that id.
  if (it->second.failure) std::rethrow_exception(it->second.failure);
  return it->second.item;
}

// Ids without a row get no entry, and a repeated id shares one, since IN yields each row once.
ItemsById load_items_by_id(db::Connection& conn, const std::vector<std::int64_t>& ids) {
  std::string list = "[";
  // Builds the array as text: ids 4 and 9 give [4,9], and no ids give [], which selects nothing.
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) list += ',';
    list += std::to_string(ids[i]);
  }
  list += ']';
  ItemsById out;
  auto stmt = conn.prepare(KORVANE_ITEM_SELECT " WHERE id IN (SELECT value FROM json_each(?1))");
  stmt.bind(1, list);
  while (stmt.step()) {
    // The entry is created before the row is read, so an unreadable item is still found and
    // reported as failed rather than missing. The id is read outside the try, because without it a
    // failure could not be assigned to an item.
    auto& entry = out.items_[stmt.get_int(0)];
    try {
      entry.item = read_item_row(stmt);
    } catch (const db::DbError&) {
      // Only a DbError from reading the row is kept for find(). A failing step or another kind of
      // exception ends the whole load.
      entry.failure = std::current_exception();
    }
  }
  return out;
}

json item_to_value(const InventoryItem& item) { return to_json_value(item); }

}  // namespace korvane
