#pragma once
// The stored inventory item record, shared by inventory, catalog, checkout, kiosk, service terminal
// and the LAN API.
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "backend/database/sqlite.hpp"
#include "lib/records.hpp"

namespace korvane {

// The input of item create and update.
struct InventoryItemInput {
  std::string name;
  std::string category;
  std::string item_type;
  std::optional<std::string> sku;
  std::optional<std::string> barcode;
  std::optional<std::string> machine_part_id;
  std::string unit;
  bool allows_decimal = false;
  double stock_qty = 0;
  double reorder_level = 0;
  double cost_price = 0;
  double price = 0;
  std::optional<std::string> allergens;
  std::optional<std::string> details_json;
  std::optional<std::string> image_urls_json;
  bool show_on_kiosk = true;
  bool hide_when_out_of_stock = false;
  bool is_active = true;
};
template <>
const RecordSpec<InventoryItemInput>& record_spec<InventoryItemInput>();

// The stored item: its input with the id and time stamps.
struct InventoryItem : InventoryItemInput {
  std::int64_t id = 0;
  std::string created_at;
  std::string updated_at;
};
template <>
const RecordSpec<InventoryItem>& record_spec<InventoryItem>();

// The item columns in the record's field order, followed by " FROM inventory_items".
// A macro so that queries can extend it by literal concatenation: KORVANE_ITEM_SELECT " WHERE id = ?1".
#define KORVANE_ITEM_SELECT                                                              \
  "SELECT id, name, category, item_type, sku, barcode, machine_part_id, unit, allows_decimal, " \
  "stock_qty, reorder_level, cost_price, price, allergens, details_json, "                 \
  "image_urls_json, show_on_kiosk, hide_when_out_of_stock, is_active, created_at, updated_at " \
  "FROM inventory_items"
inline constexpr const char* kItemSelect = KORVANE_ITEM_SELECT;
// Narrows an item list's condition to the ids of the JSON array bound to ?n.
#define KORVANE_ONLY_IDS(n) " AND id IN (SELECT value FROM json_each(?" #n "))"

// Reads the current row of a statement that selected the item columns (KORVANE_ITEM_SELECT) starting at `first`.
InventoryItem read_item_row(const db::Statement& stmt, int first = 0);

// The item with that id whatever its flags, or none.
std::optional<InventoryItem> get_inventory_item(db::Connection& conn, std::int64_t id);

// Runs a statement that selected the item columns and reads every row (the first unreadable row
// fails the whole list). `capacity` is reserved up front: an upper bound of the row count (such as
// count_inventory_items) spares a long list the moves of a growing vector, and the unused part of a
// large reservation is never touched.
std::vector<InventoryItem> read_item_rows(db::Statement& stmt, std::size_t capacity = 0);
// The number of item rows, archived ones included.
std::size_t count_inventory_items(db::Connection& conn);

// Writes the current row of a statement that selected the item columns starting at 0 in the item's
// answer form, byte for byte to_ojson(read_item_row(stmt)).dump(), with read_item_row's typed reads
// and failures. Throws InvalidUtf8 for a text that is not UTF-8.
void append_item_json(std::string& out, const db::Statement& stmt);
// Steps through such a statement and writes the JSON array of its items.
void append_item_list_json(std::string& out, db::Statement& stmt);
// Several items read with one query. find(id) answers what get_inventory_item(conn, id) answers, or
// throws the failure met while reading that item's row.
class ItemsById {
 public:
  std::optional<InventoryItem> find(std::int64_t id) const;

 private:
  friend ItemsById load_items_by_id(db::Connection&, const std::vector<std::int64_t>&);
  struct Entry {
    InventoryItem item;
    std::exception_ptr failure;
  };
  std::map<std::int64_t, Entry> items_;
};
ItemsById load_items_by_id(db::Connection& conn, const std::vector<std::int64_t>& ids);

// The item in its value form (a JSON map: keys in ascending order), as the LAN API sends it.
// The answer form of the commands is to_ojson(item): keys in field order.
json item_to_value(const InventoryItem& item);

}  // namespace korvane
