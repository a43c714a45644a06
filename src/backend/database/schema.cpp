/*
 * Describes the whole database as a list of table specs and brings a SQLite file into that shape,
 * whether the file is new or older. One column list per table yields both the CREATE statement and
 * the definitions used to add columns an existing table lacks. open_database_file drives it in a
 * fixed order: connection settings, tables with their missing columns, indexes, starter rows, and
 * last the schema number. The whole sequence runs at every open, so each step first tests for what
 * is already there. At the end come a checkpoint that empties the write-ahead log and a second
 * connection meant for reading beside the writer.
 */
#include "backend/database/schema.hpp"

#include <algorithm>
#include <utility>

namespace korvane::db {

namespace {

struct Col {
  const char* name;
  const char* decl;  // everything after the column name in CREATE TABLE
};

// The quotes make the value a SQL text literal for use after DEFAULT. Nothing escapes it, so the
// configured value must not contain a single quote.
std::string default_pin_literal() { return std::string("'") + KORVANE_DEFAULT_PIN + "'"; }

// The ensured definition of a declared column: UNIQUE taken out, and a NOT NULL column without a
// DEFAULT given a constant one ('' for TEXT, 0 for INTEGER and REAL).
std::string ensured_definition(const std::string& decl) {
  // SQLite's ALTER TABLE ADD COLUMN refuses a UNIQUE column, and refuses NOT NULL without a
  // non-null default, because rows already stored need a value. So "TEXT NOT NULL UNIQUE" first
  // becomes "TEXT NOT NULL" and then "TEXT NOT NULL DEFAULT ''", while a nullable "TEXT" comes
  // back unchanged.
  std::string d = decl;
  const std::string unique = " UNIQUE";
  // The uniqueness taken out here returns through create_indexes, which has a unique index for
  // each column declared UNIQUE in build_tables. A new UNIQUE column needs its own index there, or
  // files that gain the column by ALTER will accept duplicates.
  if (auto pos = d.find(unique); pos != std::string::npos) d.erase(pos, unique.size());
  if (d.find("NOT NULL") != std::string::npos && d.find("DEFAULT") == std::string::npos) {
    // rfind with position 0 tests whether the definition starts with TEXT. "REAL NOT NULL" does
    // not, so it becomes "REAL NOT NULL DEFAULT 0".
    d += d.rfind("TEXT", 0) == 0 ? " DEFAULT ''" : " DEFAULT 0";
  }
  return d;
}

// Builds both halves of a spec from one column list, so a column added to the list reaches new
// files through the CREATE statement and older ones through the ensured list. The id column is
// written first and is not ensured, so an existing table keeps the key it was created with. Column
// names and declarations go into the SQL as they are and must be valid SQL.
TableSpec make_table(const char* name, std::vector<std::pair<std::string, std::string>> cols,
                     const char* id_decl = "INTEGER PRIMARY KEY AUTOINCREMENT", const char* table_constraint = nullptr) {
  TableSpec t;
  t.name = name;
  std::string sql = std::string("CREATE TABLE IF NOT EXISTS ") + name + " (\n    id " + id_decl;
  for (auto& [c, decl] : cols) {
    sql += ",\n    " + c + " " + decl;
    // The ensured list keeps the declared order, so several missing columns are appended to an
    // older table in that same order.
    t.ensured.push_back({c, ensured_definition(decl)});
  }
  // A table constraint goes only into the CREATE statement, since SQLite cannot add one to an
  // existing table. What it enforces has to be repeated as an index for older files, as is done
  // for catalog_item_modifiers.
  if (table_constraint) sql += std::string(",\n    ") + table_constraint;
  sql += "\n)";
  t.declaration = sql;
  return t;
}

// Changes only what an existing table receives; the CREATE statement in the spec is already built
// and stays as it was. It is meant for columns where the generic '' or 0 would be a misleading
// value in old rows. A column name that is not in the list changes nothing and raises no error, so
// the spelling must match.
void override_ensured(TableSpec& t, const std::string& col, const std::string& def) {
  for (auto& e : t.ensured)
    if (e.name == col) e.definition = def;
}

// The text "DEFAULT CURRENT_TIMESTAMP" in here is what ensure_column searches for to pick its
// two-step path, so the wording and the capitals matter. SQLite fills in UTC as "YYYY-MM-DD
// HH:MM:SS", which sorts by time when compared as text.
const char* TS = "TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP";

// The table list that everything else works from. A table added here is not created until one of
// the create functions below also names it, and its indexes belong in create_indexes. Changing the
// declaration of a column that a file already has does not alter that file, because only missing
// columns are added.
std::vector<TableSpec> build_tables() {
  std::vector<TableSpec> v;
  const std::string pin = default_pin_literal();

  // ---- core tables ----
  {
    TableSpec t = make_table("store_settings",
                             {{"store_name", "TEXT NOT NULL DEFAULT ''"},
                              {"owner_name", "TEXT NOT NULL DEFAULT ''"},
                              {"address", "TEXT NOT NULL DEFAULT ''"},
                              {"barangay", "TEXT"},
                              {"city", "TEXT NOT NULL DEFAULT ''"},
                              {"province", "TEXT NOT NULL DEFAULT ''"},
                              {"zip_code", "TEXT NOT NULL DEFAULT ''"},
                              {"country", "TEXT NOT NULL DEFAULT ''"},
                              {"email", "TEXT NOT NULL DEFAULT ''"},
                              {"password", "TEXT NOT NULL DEFAULT ''"},
                              {"pin", "TEXT NOT NULL DEFAULT " + pin},
                              {"system_token", "TEXT NOT NULL DEFAULT ''"},
                              {"kiosk_enabled", "INTEGER NOT NULL DEFAULT 0"},
                              {"kiosk_show_on_login", "INTEGER NOT NULL DEFAULT 0"},
                              {"kiosk_pin", "TEXT NOT NULL DEFAULT " + pin},
                              {"notifications_last_synced_at", "TEXT"},
                              {"kiosk_display_config_json", "TEXT"},
                              {"kiosk_screensaver_config_json", "TEXT"}},
                             "INTEGER PRIMARY KEY");
    // Only the kiosk and notification columns are ensured for the store row.
    std::vector<EnsuredColumn> keep;
    // Of the 18 declared columns six stay ensured: the five whose names start with "kiosk_" and
    // notifications_last_synced_at. Any other column added to the declaration later would reach
    // only new files, unless this condition is widened as well.
    for (auto& e : t.ensured)
      if (e.name.rfind("kiosk_", 0) == 0 || e.name == "notifications_last_synced_at") keep.push_back(e);
    t.ensured = keep;
    v.push_back(t);
  }
  {
    // Items may lack a sku or a barcode, and both have unique indexes. SQLite treats NULLs as
    // different from each other in such an index, but two empty strings as equal, so a missing
    // code has to be stored as NULL and not as ''.
    TableSpec t = make_table("inventory_items", {{"name", "TEXT NOT NULL"},
                                                 {"category", "TEXT NOT NULL DEFAULT 'Uncategorized'"},
                                                 {"item_type", "TEXT NOT NULL DEFAULT 'retail'"},
                                                 {"sku", "TEXT"},
                                                 {"barcode", "TEXT"},
                                                 {"machine_part_id", "TEXT"},
                                                 {"unit", "TEXT NOT NULL DEFAULT 'pcs'"},
                                                 {"allows_decimal", "INTEGER NOT NULL DEFAULT 0"},
                                                 {"stock_qty", "REAL NOT NULL DEFAULT 0"},
                                                 {"reorder_level", "REAL NOT NULL DEFAULT 0"},
                                                 {"cost_price", "REAL NOT NULL DEFAULT 0"},
                                                 {"price", "REAL NOT NULL DEFAULT 0"},
                                                 {"allergens", "TEXT"},
                                                 {"details_json", "TEXT"},
                                                 {"show_on_kiosk", "INTEGER NOT NULL DEFAULT 1"},
                                                 {"hide_when_out_of_stock", "INTEGER NOT NULL DEFAULT 0"},
                                                 {"is_active", "INTEGER NOT NULL DEFAULT 1"},
                                                 {"created_at", TS},
                                                 {"updated_at", TS}});
    // The picture list exists only in the migration: it is always added, as the last column.
    auto it = std::find_if(t.ensured.begin(), t.ensured.end(), [](auto& e) { return e.name == "show_on_kiosk"; });
    // The CREATE statement does not know this column, so even a new table gets it through
    // ensure_column right after creation. In an older table that also lacks show_on_kiosk it is
    // added before that column, so its position differs between files and it should be read by
    // name.
    t.ensured.insert(it, {"image_urls_json", "TEXT"});
    v.push_back(t);
  }
  {
    TableSpec t = make_table("inventory_stock_movements", {{"item_id", "INTEGER NOT NULL"},
                                                           {"movement_type", "TEXT NOT NULL"},
                                                           {"quantity", "REAL NOT NULL"},
                                                           {"unit_cost", "REAL"},
                                                           {"note", "TEXT"},
                                                           {"created_at", TS}});
    // Without this, old rows would receive '' from the generic rule, a movement without a type.
    // New tables still have no default here, so an insert must always give the type.
    override_ensured(t, "movement_type", "TEXT NOT NULL DEFAULT 'adjustment'");
    v.push_back(t);
  }
  v.push_back(make_table("suppliers", {{"name", "TEXT NOT NULL"},
                                       {"contact_person", "TEXT"},
                                       {"phone", "TEXT"},
                                       {"email", "TEXT"},
                                       {"address", "TEXT"},
                                       {"notes", "TEXT"},
                                       {"is_active", "INTEGER NOT NULL DEFAULT 1"},
                                       {"created_at", TS}}));
  v.push_back(make_table("purchase_orders", {{"supplier_id", "INTEGER"},
                                             {"reference_no", "TEXT NOT NULL"},
                                             {"status", "TEXT NOT NULL DEFAULT 'draft'"},
                                             {"notes", "TEXT"},
                                             {"created_at", TS}}));
  v.push_back(make_table("purchase_order_lines", {{"purchase_order_id", "INTEGER NOT NULL"},
                                                  {"item_id", "INTEGER NOT NULL"},
                                                  {"quantity", "REAL NOT NULL"},
                                                  {"unit_cost", "REAL NOT NULL DEFAULT 0"}}));
  // method_code is the conflict target of seed_payment_methods. SQLite accepts ON
  // CONFLICT(method_code) only when a unique constraint or unique index covers exactly that
  // column.
  v.push_back(make_table("payment_methods", {{"method_code", "TEXT NOT NULL UNIQUE"},
                                             {"display_name", "TEXT NOT NULL"},
                                             {"is_enabled", "INTEGER NOT NULL DEFAULT 1"},
                                             {"requires_reference", "INTEGER NOT NULL DEFAULT 0"},
                                             {"sort_order", "INTEGER NOT NULL DEFAULT 0"},
                                             {"metadata_json", "TEXT"},
                                             {"created_at", TS},
                                             {"updated_at", TS}}));
  {
    TableSpec t = make_table("sales_transactions", {{"reference", "TEXT NOT NULL UNIQUE"},
                                                    {"subtotal", "REAL NOT NULL"},
                                                    {"discount_total", "REAL NOT NULL DEFAULT 0"},
                                                    {"tax_total", "REAL NOT NULL DEFAULT 0"},
                                                    {"fee_total", "REAL NOT NULL DEFAULT 0"},
                                                    {"total", "REAL NOT NULL"},
                                                    {"payment_method_code", "TEXT NOT NULL"},
                                                    {"payment_reference", "TEXT"},
                                                    {"amount_paid", "REAL NOT NULL"},
                                                    {"change_amount", "REAL NOT NULL DEFAULT 0"},
                                                    {"notes", "TEXT"},
                                                    {"breakdown_json", "TEXT"},
                                                    {"reprint_count", "INTEGER NOT NULL DEFAULT 0"},
                                                    {"last_reprinted_at", "TEXT"},
                                                    {"created_at", TS}});
    // Old rows that gain this column count as paid in cash. 'cash' is also the first code that
    // seed_payment_methods inserts, so the filled-in value names an existing method.
    override_ensured(t, "payment_method_code", "TEXT NOT NULL DEFAULT 'cash'");
    v.push_back(t);
  }
  {
    TableSpec t = make_table("sales_transaction_lines", {{"transaction_id", "INTEGER NOT NULL"},
                                                         {"item_id", "INTEGER"},
                                                         {"item_name", "TEXT NOT NULL"},
                                                         {"unit", "TEXT NOT NULL"},
                                                         {"quantity", "REAL NOT NULL"},
                                                         {"unit_price", "REAL NOT NULL"},
                                                         {"line_subtotal", "REAL NOT NULL DEFAULT 0"},
                                                         {"discount_total", "REAL NOT NULL DEFAULT 0"},
                                                         {"tax_total", "REAL NOT NULL DEFAULT 0"},
                                                         {"fee_total", "REAL NOT NULL DEFAULT 0"},
                                                         {"modifiers_json", "TEXT"},
                                                         {"line_total", "REAL NOT NULL"}});
    // Uses the same unit that inventory_items falls back to, so old sale lines do not end up with
    // an empty unit.
    override_ensured(t, "unit", "TEXT NOT NULL DEFAULT 'pcs'");
    v.push_back(t);
  }

  // ---- catalog tables ----
  v.push_back(make_table("catalog_categories", {{"name", "TEXT NOT NULL UNIQUE"},
                                                {"description", "TEXT"},
                                                {"sort_order", "INTEGER NOT NULL DEFAULT 0"},
                                                {"is_active", "INTEGER NOT NULL DEFAULT 1"},
                                                {"show_on_kiosk", "INTEGER NOT NULL DEFAULT 1"},
                                                {"created_at", TS},
                                                {"updated_at", TS}}));
  v.push_back(make_table("catalog_modifiers", {{"name", "TEXT NOT NULL"},
                                               {"description", "TEXT"},
                                               {"modifier_kind", "TEXT NOT NULL DEFAULT 'addon'"},
                                               {"selection_type", "TEXT NOT NULL DEFAULT 'single'"},
                                               {"min_select", "INTEGER NOT NULL DEFAULT 0"},
                                               {"max_select", "INTEGER NOT NULL DEFAULT 1"},
                                               {"is_required", "INTEGER NOT NULL DEFAULT 0"},
                                               {"is_active", "INTEGER NOT NULL DEFAULT 1"},
                                               {"image_urls_json", "TEXT"},
                                               {"created_at", TS},
                                               {"updated_at", TS}}));
  v.push_back(make_table("catalog_modifier_options", {{"modifier_id", "INTEGER NOT NULL"},
                                                      {"name", "TEXT NOT NULL"},
                                                      {"price_delta", "REAL NOT NULL DEFAULT 0"},
                                                      {"is_default", "INTEGER NOT NULL DEFAULT 0"},
                                                      {"sort_order", "INTEGER NOT NULL DEFAULT 0"},
                                                      {"image_urls_json", "TEXT"},
                                                      {"inventory_item_id", "INTEGER"},
                                                      {"is_active", "INTEGER NOT NULL DEFAULT 1"},
                                                      {"created_at", TS},
                                                      {"updated_at", TS}}));
  // An item can have many modifiers and a modifier many items, but each pair is allowed once. For
  // tables that were created without the constraint, idx_catalog_item_modifiers_unique enforces
  // the same rule.
  v.push_back(make_table("catalog_item_modifiers",
                         {{"item_id", "INTEGER NOT NULL"},
                          {"modifier_id", "INTEGER NOT NULL"},
                          {"sort_order", "INTEGER NOT NULL DEFAULT 0"},
                          {"created_at", TS}},
                         "INTEGER PRIMARY KEY AUTOINCREMENT", "UNIQUE(item_id, modifier_id)"));
  v.push_back(make_table("catalog_discounts", {{"name", "TEXT NOT NULL"},
                                               {"scope", "TEXT NOT NULL DEFAULT 'item'"},
                                               {"target_item_id", "INTEGER"},
                                               {"discount_type", "TEXT NOT NULL DEFAULT 'percentage'"},
                                               {"value", "REAL NOT NULL DEFAULT 0"},
                                               {"min_purchase", "REAL NOT NULL DEFAULT 0"},
                                               {"is_active", "INTEGER NOT NULL DEFAULT 1"},
                                               {"starts_at", "TEXT"},
                                               {"ends_at", "TEXT"},
                                               {"notes", "TEXT"},
                                               {"created_at", TS},
                                               {"updated_at", TS}}));
  v.push_back(make_table("catalog_charges", {{"name", "TEXT NOT NULL"},
                                             {"charge_type", "TEXT NOT NULL DEFAULT 'tax'"},
                                             {"scope", "TEXT NOT NULL DEFAULT 'overall'"},
                                             {"target_item_id", "INTEGER"},
                                             {"rate_percent", "REAL NOT NULL DEFAULT 0"},
                                             {"fixed_amount", "REAL NOT NULL DEFAULT 0"},
                                             {"is_active", "INTEGER NOT NULL DEFAULT 1"},
                                             {"sort_order", "INTEGER NOT NULL DEFAULT 0"},
                                             {"notes", "TEXT"},
                                             {"created_at", TS},
                                             {"updated_at", TS}}));

  // ---- receipt, QR, kiosk, notification and service-terminal tables ----
  v.push_back(make_table("payment_qr_settings", {{"method_code", "TEXT NOT NULL UNIQUE"},
                                                 {"display_name", "TEXT NOT NULL"},
                                                 {"qr_payload_url", "TEXT"},
                                                 {"is_enabled", "INTEGER NOT NULL DEFAULT 0"},
                                                 {"created_at", TS},
                                                 {"updated_at", TS}}));
  // CHECK (id = 1) together with the primary key limits the table to a single row, the one
  // seed_receipt_settings inserts. That insert spells out the colours, the flags and the footer
  // text again, so a default changed here must be changed there too or the seeded row keeps the
  // old value.
  v.push_back(make_table("receipt_settings",
                         {{"apply_branding", "INTEGER NOT NULL DEFAULT 1"},
                          {"brand_color", "TEXT NOT NULL DEFAULT '#111827'"},
                          {"logo_url", "TEXT"},
                          {"show_receipt_qr", "INTEGER NOT NULL DEFAULT 1"},
                          {"qr_color", "TEXT NOT NULL DEFAULT '#111827'"},
                          {"qr_style", "TEXT NOT NULL DEFAULT 'square'"},
                          {"qr_embed_logo", "INTEGER NOT NULL DEFAULT 0"},
                          {"show_item_description", "INTEGER NOT NULL DEFAULT 1"},
                          {"show_total_savings_row", "INTEGER NOT NULL DEFAULT 1"},
                          {"show_cart_discounts_on_item_level", "INTEGER NOT NULL DEFAULT 0"},
                          {"business_name", "TEXT NOT NULL DEFAULT 'Korvane POS'"},
                          {"show_location", "INTEGER NOT NULL DEFAULT 1"},
                          {"address", "TEXT NOT NULL DEFAULT ''"},
                          {"phone", "TEXT NOT NULL DEFAULT ''"},
                          {"facebook", "TEXT NOT NULL DEFAULT ''"},
                          {"instagram", "TEXT NOT NULL DEFAULT ''"},
                          {"twitter", "TEXT NOT NULL DEFAULT ''"},
                          {"website", "TEXT NOT NULL DEFAULT ''"},
                          {"return_policy", "TEXT NOT NULL DEFAULT ''"},
                          {"custom_text", "TEXT NOT NULL DEFAULT ''"},
                          {"footer_text", "TEXT NOT NULL DEFAULT 'Thank you for choosing Korvane POS.'"},
                          {"updated_at", TS}},
                         "INTEGER PRIMARY KEY CHECK (id = 1)"));
  v.push_back(make_table("kiosk_security_logs", {{"action_type", "TEXT NOT NULL"},
                                                 {"success", "INTEGER NOT NULL DEFAULT 0"},
                                                 {"detail", "TEXT"},
                                                 {"source", "TEXT NOT NULL DEFAULT 'unknown'"},
                                                 {"created_at", TS}}));
  {
    TableSpec t = make_table("kiosk_session_receipts", {{"session_id", "TEXT NOT NULL"},
                                                        {"transaction_id", "INTEGER NOT NULL"},
                                                        {"reference", "TEXT NOT NULL"},
                                                        {"receipt_json", "TEXT NOT NULL"},
                                                        {"delivered_at", "TEXT"},
                                                        {"created_at", TS}});
    // '{}' is an empty JSON object, so a reader that parses old rows gets valid JSON where the
    // generic '' would fail to parse.
    override_ensured(t, "receipt_json", "TEXT NOT NULL DEFAULT '{}'");
    v.push_back(t);
  }
  // queue_number is unique over the whole table and not per day or per session, so a number can be
  // used again only once the row that holds it is gone or renumbered.
  v.push_back(make_table("kiosk_orders", {{"queue_number", "TEXT NOT NULL UNIQUE"},
                                          {"session_id", "TEXT NOT NULL"},
                                          {"status", "TEXT NOT NULL DEFAULT 'queued'"},
                                          {"source", "TEXT NOT NULL DEFAULT 'kiosk'"},
                                          {"notes", "TEXT"},
                                          {"order_json", "TEXT NOT NULL DEFAULT '{}'"},
                                          {"subtotal", "REAL NOT NULL DEFAULT 0"},
                                          {"item_count", "INTEGER NOT NULL DEFAULT 0"},
                                          {"transaction_id", "INTEGER"},
                                          {"accepted_at", "TEXT"},
                                          {"preparing_at", "TEXT"},
                                          {"ready_at", "TEXT"},
                                          {"served_at", "TEXT"},
                                          {"cancelled_at", "TEXT"},
                                          {"created_at", TS},
                                          {"updated_at", TS}}));
  {
    // The id is text, so SQLite does not hand out a number as it does for the integer keys:
    // whoever inserts a notification has to supply the id.
    TableSpec t = make_table("system_notifications_cache", {{"title", "TEXT NOT NULL"},
                                                            {"message", "TEXT NOT NULL"},
                                                            {"level", "TEXT NOT NULL DEFAULT 'info'"},
                                                            {"audience", "TEXT NOT NULL DEFAULT 'owner'"},
                                                            {"sent_at", "TEXT NOT NULL"},
                                                            {"fetched_at", TS},
                                                            {"is_read", "INTEGER NOT NULL DEFAULT 0"},
                                                            {"metadata_json", "TEXT"},
                                                            {"created_at", TS}},
                             "TEXT PRIMARY KEY");
    // Has the same wording as the shared timestamp definition, so ensure_column stamps old rows
    // with the time of the migration. The CREATE statement gives sent_at no default, so inserts
    // must supply it.
    override_ensured(t, "sent_at", "TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP");
    v.push_back(t);
  }
  v.push_back(make_table("held_order_drafts", {{"name", "TEXT NOT NULL"},
                                               {"total", "REAL NOT NULL DEFAULT 0"},
                                               {"amount_paid", "REAL NOT NULL DEFAULT 0"},
                                               {"payment_method_code", "TEXT NOT NULL DEFAULT 'cash'"},
                                               {"payment_reference", "TEXT"},
                                               {"kiosk_session_id", "TEXT"},
                                               {"lines_json", "TEXT NOT NULL DEFAULT '[]'"},
                                               {"created_at", TS},
                                               {"updated_at", TS}}));
  // Pictures, each once under the SHA-256 of its data URL (see backend/repositories/pictures.hpp).
  // named_by_history: 1 once the start-up clean-up found the picture named only by rows that are never
  // changed afterwards (sales, their lines, stock movements): it then stays, without that search at every
  // start, and for a restore of an older backup whose sales name it by address only.
  v.push_back(make_table("pictures",
                         {{"data_url", "TEXT NOT NULL"}, {"created_at", TS},
                          {"named_by_history", "INTEGER NOT NULL DEFAULT 0"}},
                         "TEXT PRIMARY KEY"));
  v.push_back(make_table("refund_requests", {{"transaction_id", "INTEGER NOT NULL DEFAULT 0"},
                                             {"reference", "TEXT NOT NULL DEFAULT ''"},
                                             {"refund_amount", "REAL NOT NULL DEFAULT 0"},
                                             {"reason", "TEXT NOT NULL DEFAULT ''"},
                                             {"notes", "TEXT"},
                                             {"status", "TEXT NOT NULL DEFAULT 'requested'"},
                                             {"created_at", TS}}));
  v.push_back(make_table("cash_counts", {{"expected_amount", "REAL NOT NULL DEFAULT 0"},
                                         {"actual_amount", "REAL NOT NULL DEFAULT 0"},
                                         {"variance_amount", "REAL NOT NULL DEFAULT 0"},
                                         {"notes", "TEXT"},
                                         {"date_range_start", "TEXT"},
                                         {"date_range_end", "TEXT"},
                                         {"breakdown_json", "TEXT NOT NULL DEFAULT '[]'"},
                                         {"created_at", TS}}));
  v.push_back(make_table("cash_movements", {{"movement_type", "TEXT NOT NULL DEFAULT 'pay_out'"},
                                            {"amount", "REAL NOT NULL DEFAULT 0"},
                                            {"reason", "TEXT NOT NULL DEFAULT ''"},
                                            {"notes", "TEXT"},
                                            {"created_at", TS}}));
  v.push_back(make_table("pickup_orders", {{"customer_name", "TEXT NOT NULL DEFAULT ''"},
                                           {"reference_no", "TEXT NOT NULL DEFAULT ''"},
                                           {"contact_number", "TEXT"},
                                           {"pickup_time", "TEXT"},
                                           {"status", "TEXT NOT NULL DEFAULT 'waiting'"},
                                           {"notes", "TEXT"},
                                           {"items_summary", "TEXT"},
                                           {"created_at", TS},
                                           {"updated_at", TS}}));
  v.push_back(make_table("exchange_requests", {{"transaction_id", "INTEGER"},
                                               {"reference", "TEXT NOT NULL DEFAULT ''"},
                                               {"exchange_value", "REAL NOT NULL DEFAULT 0"},
                                               {"reason", "TEXT NOT NULL DEFAULT ''"},
                                               {"notes", "TEXT"},
                                               {"status", "TEXT NOT NULL DEFAULT 'requested'"},
                                               {"created_at", TS}}));
  return v;
}

// Looks a spec up by table name. A name that build_tables does not have is not noticed by the
// compiler; it shows up as a DbError when the create function runs. The returned reference stays
// valid because the list behind it is built once and never changed.
const TableSpec& table(const char* name) {
  for (auto& t : schema_tables())
    if (t.name == name) return t;
  throw DbError(std::string("no such table: ") + name);
}

// CREATE TABLE IF NOT EXISTS leaves an existing table completely alone, however old its columns
// are, which is why the second step is needed. For a table just created the loop finds the ensured
// columns present and adds none, apart from the picture list of inventory_items.
void create_table(Connection& conn, const TableSpec& t) {
  conn.execute(t.declaration);
  for (auto& e : t.ensured) ensure_column(conn, t.name, e.name, e.definition);
}

// Opens no transaction of its own. If a statement throws, the tables and columns already made
// remain when the caller has no transaction open, and the next run skips them and goes on with
// those still missing.
void create_tables(Connection& conn, std::initializer_list<const char*> names) {
  for (auto* n : names) create_table(conn, table(n));
}

// EXISTS stops at the first row it finds, so the test stays cheap on a large table. A table name
// cannot be a bound parameter in SQL, so it is joined into the text and must be a plain identifier
// supplied by the code.
bool table_has_rows(Connection& conn, std::string_view table) {
  auto stmt = conn.prepare("SELECT EXISTS (SELECT 1 FROM " + std::string(table) + ")");
  stmt.step();
  return stmt.get_int(0) == 1;
}

}  // namespace

// The list is built at the first call and shared from then on. C++ guarantees that a local static
// is initialised once even when several threads arrive together.
const std::vector<TableSpec>& schema_tables() {
  static const std::vector<TableSpec> tables = build_tables();
  return tables;
}

// Column 1 of each table_info row is the column's name, and the rows come in table order. SQLite
// answers an unknown table with no rows instead of an error, so an empty result means that the
// table does not exist.
std::vector<std::string> read_column_names(Connection& conn, std::string_view table) {
  auto stmt = conn.prepare("PRAGMA table_info(" + std::string(table) + ")");
  std::vector<std::string> names;
  while (stmt.step()) names.push_back(stmt.get_text(1));
  return names;
}

// Adds the column only when it is missing, so it can be called at every start. The comparison is
// case-sensitive although SQLite's own names are not: a column spelled with other capitals would
// look missing, and the ALTER would then fail as a duplicate. An unknown table also looks as if
// the column were missing, and the ALTER throws.
void ensure_column(Connection& conn, std::string_view table, std::string_view column, std::string_view definition) {
  auto names = read_column_names(conn, table);
  if (std::find(names.begin(), names.end(), column) != names.end()) return;
  const std::string prefix = "ALTER TABLE " + std::string(table) + " ADD COLUMN " + std::string(column) + " ";
  const std::string_view non_constant = "DEFAULT CURRENT_TIMESTAMP";
  // The detour is needed only when there are rows. SQLite accepts the CURRENT_TIMESTAMP default on
  // an empty table, and the plain ALTER below then keeps it as the column's real default.
  if (definition.find(non_constant) != std::string_view::npos && table_has_rows(conn, table)) {
    // SQLite refuses a non-constant default on a table with rows: add the column with a constant
    // default, then stamp the existing rows with the time of the migration.
    std::string def(definition);
    // For example "TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP" becomes "TEXT NOT NULL DEFAULT
    // '1970-01-01 00:00:00'". That constant remains the column's default in this file, so inserts
    // should name the column and pass CURRENT_TIMESTAMP themselves, as the seed statements below
    // do.
    def.replace(def.find(non_constant), non_constant.size(), "DEFAULT '1970-01-01 00:00:00'");
    conn.execute(prefix + def);
    // It needs no WHERE clause: the column was added a moment ago, so every row still holds the
    // placeholder. SQLite keeps CURRENT_TIMESTAMP fixed within one statement, so all rows get the
    // same time.
    conn.execute("UPDATE " + std::string(table) + " SET " + std::string(column) + " = CURRENT_TIMESTAMP");
    return;
  }
  conn.execute(prefix + std::string(definition));
}

// Must come before create_indexes, which indexes several of these tables, and before
// seed_receipt_settings, which reads the store's name and address from store_settings.
void create_core_tables(Connection& conn) {
  create_tables(conn, {"store_settings", "inventory_items", "inventory_stock_movements", "suppliers", "purchase_orders",
                       "purchase_order_lines", "payment_methods", "sales_transactions", "sales_transaction_lines"});
}

void create_catalog_tables(Connection& conn) {
  create_tables(conn, {"catalog_categories", "catalog_modifiers", "catalog_modifier_options", "catalog_item_modifiers",
                       "catalog_discounts", "catalog_charges"});
}

void create_payment_qr_settings_table(Connection& conn) { create_tables(conn, {"payment_qr_settings"}); }
void create_receipt_settings_table(Connection& conn) { create_tables(conn, {"receipt_settings"}); }
void create_kiosk_security_logs_table(Connection& conn) { create_tables(conn, {"kiosk_security_logs"}); }
void create_kiosk_session_receipts_table(Connection& conn) { create_tables(conn, {"kiosk_session_receipts"}); }
void create_kiosk_orders_table(Connection& conn) { create_tables(conn, {"kiosk_orders"}); }
void create_notifications_cache_table(Connection& conn) { create_tables(conn, {"system_notifications_cache"}); }
// Groups the tables for held orders, refunds, cash counts, cash movements, pick-ups and exchanges.
// The pictures table has its own function although it is declared among them.
void create_service_terminal_tables(Connection& conn) {
  create_tables(conn, {"held_order_drafts", "refund_requests", "cash_counts", "cash_movements", "pickup_orders",
                       "exchange_requests"});
}

void create_pictures_table(Connection& conn) { create_tables(conn, {"pictures"}); }

// Has to run after all tables and their missing columns exist, because an index on an unknown
// table or column is an error. It must also run before the seeds, whose ON CONFLICT clauses rely
// on the unique indexes in files where a column was added without UNIQUE.
void create_indexes(Connection& conn) {
  // IF NOT EXISTS compares only the index name. Changing the columns of an index under its old
  // name leaves existing files with the old index, so a changed index needs a new name or a DROP
  // first. In the two-column indexes the filter comes first and the time second:
  // idx_kiosk_orders_status_created_at finds the orders of one status already sorted from oldest
  // to newest.
  static const char* const statements[] = {
      "CREATE UNIQUE INDEX IF NOT EXISTS idx_inventory_items_sku ON inventory_items(sku)",
      "CREATE UNIQUE INDEX IF NOT EXISTS idx_inventory_items_barcode ON inventory_items(barcode)",
      "CREATE INDEX IF NOT EXISTS idx_inventory_items_category ON inventory_items(category)",
      "CREATE INDEX IF NOT EXISTS idx_inventory_stock_movements_item_id ON inventory_stock_movements(item_id)",
      "CREATE UNIQUE INDEX IF NOT EXISTS idx_payment_methods_method_code ON payment_methods(method_code)",
      "CREATE UNIQUE INDEX IF NOT EXISTS idx_sales_transactions_reference ON sales_transactions(reference)",
      // Sales of a day or a range of days are found through it, however old they are.
      "CREATE INDEX IF NOT EXISTS idx_sales_transactions_created_at ON sales_transactions(created_at)",
      // A sale's lines are read by their sale (receipts, history, refunds): without it every look-up scans
      // every line the shop has ever sold.
      "CREATE INDEX IF NOT EXISTS idx_sales_transaction_lines_transaction_id ON sales_transaction_lines(transaction_id)",
      "CREATE UNIQUE INDEX IF NOT EXISTS idx_catalog_categories_name ON catalog_categories(name)",
      "CREATE INDEX IF NOT EXISTS idx_catalog_modifiers_is_active ON catalog_modifiers(is_active)",
      "CREATE INDEX IF NOT EXISTS idx_catalog_modifier_options_modifier_id ON catalog_modifier_options(modifier_id)",
      "CREATE UNIQUE INDEX IF NOT EXISTS idx_catalog_item_modifiers_unique ON catalog_item_modifiers(item_id, modifier_id)",
      "CREATE INDEX IF NOT EXISTS idx_catalog_discounts_scope ON catalog_discounts(scope, is_active)",
      "CREATE INDEX IF NOT EXISTS idx_catalog_charges_scope ON catalog_charges(scope, is_active)",
      "CREATE UNIQUE INDEX IF NOT EXISTS idx_payment_qr_settings_method_code ON payment_qr_settings(method_code)",
      "CREATE INDEX IF NOT EXISTS idx_kiosk_security_logs_created_at ON kiosk_security_logs(created_at DESC)",
      "CREATE INDEX IF NOT EXISTS idx_kiosk_session_receipts_session_id ON kiosk_session_receipts(session_id, created_at DESC)",
      "CREATE UNIQUE INDEX IF NOT EXISTS idx_kiosk_orders_queue_number ON kiosk_orders(queue_number)",
      "CREATE INDEX IF NOT EXISTS idx_kiosk_orders_status_created_at ON kiosk_orders(status, created_at ASC)",
      "CREATE INDEX IF NOT EXISTS idx_kiosk_orders_session_id ON kiosk_orders(session_id, created_at DESC)",
      "CREATE INDEX IF NOT EXISTS idx_system_notifications_cache_sent_at ON system_notifications_cache(sent_at DESC)",
      "CREATE INDEX IF NOT EXISTS idx_held_order_drafts_updated_at ON held_order_drafts(updated_at DESC)",
      "CREATE INDEX IF NOT EXISTS idx_refund_requests_created_at ON refund_requests(created_at DESC)",
      "CREATE INDEX IF NOT EXISTS idx_cash_counts_created_at ON cash_counts(created_at DESC)",
      "CREATE INDEX IF NOT EXISTS idx_cash_movements_created_at ON cash_movements(created_at DESC)",
      "CREATE INDEX IF NOT EXISTS idx_pickup_orders_status_updated_at ON pickup_orders(status, updated_at DESC)",
      "CREATE INDEX IF NOT EXISTS idx_exchange_requests_created_at ON exchange_requests(created_at DESC)",
  };
  // Creating a unique index fails when the table already holds duplicates. The error leaves
  // through open_database_file, so the file is then not opened at all.
  for (const char* sql : statements) conn.execute(sql);
}

// Adds the built-in payment methods that are missing. A code already present is left untouched, so
// a method that was switched off, renamed or reordered stays that way. A built-in row that was
// deleted is inserted again at the next open, so switching a method off is what lasts.
void seed_payment_methods(Connection& conn) {
  struct Row {
    const char* code;
    const char* name;
    int enabled, requires_reference, sort_order;
  };
  // The fields follow the order of ?1 to ?5: cash with 1, 0, 1 is enabled, needs no reference and
  // sorts first, while bank_transfer with 1, 1, 4 needs a reference and sorts last.
  static const Row rows[] = {{"cash", "Cash", 1, 0, 1},
                             {"gcash", "GCash", 1, 1, 2},
                             {"maya", "Maya", 1, 1, 3},
                             {"bank_transfer", "Bank Transfer", 1, 1, 4}};
  auto stmt = conn.prepare(
      "INSERT INTO payment_methods (method_code, display_name, is_enabled, requires_reference, sort_order, created_at, "
      "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP) "
      "ON CONFLICT(method_code) DO NOTHING");
  for (auto& r : rows) {
    // SQLite refuses new bindings on a statement that has been stepped and not reset. Resetting
    // first lets one prepared statement serve all the rows, and does no harm on the first pass.
    stmt.reset();
    stmt.bind_all(r.code, r.name, r.enabled, r.requires_reference, r.sort_order).run();
  }
}

// Inserts the starter categories, which are recognised by name alone. An existing one keeps its
// order and flags, and a starter name that was deleted or changed is added again at the next open.
void seed_catalog_categories(Connection& conn) {
  static const char* const names[] = {"Beverages", "Meals", "Snacks", "Services", "Parts"};
  auto stmt = conn.prepare(
      "INSERT INTO catalog_categories (name, description, sort_order, is_active, show_on_kiosk, created_at, updated_at) "
      "VALUES (?1, '', ?2, 1, 1, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP) ON CONFLICT(name) DO NOTHING");
  int order = 0;
  for (const char* n : names) {
    stmt.reset();
    // The counter goes up before it is bound, so the positions start at 1: Beverages gets 1 and
    // Parts gets 5. The names must therefore stay in display order.
    stmt.bind_all(n, ++order).run();
  }
}

// Unlike the other seeds, this one also writes to existing rows: the display name is set back to
// the one in the code and updated_at moves at every open. qr_payload_url and is_enabled are
// missing from the UPDATE on purpose of keeping the shop's own values, so they must not be added
// to it.
void seed_payment_qr_settings(Connection& conn) {
  static const std::pair<const char*, const char*> rows[] = {
      {"gcash", "GCash"}, {"maya", "Maya"}, {"bank_transfer", "Bank Transfer"}};
  auto stmt = conn.prepare(
      "INSERT INTO payment_qr_settings (method_code, display_name, qr_payload_url, is_enabled, created_at, updated_at) "
      "VALUES (?1, ?2, NULL, 0, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP) "
      "ON CONFLICT(method_code) DO UPDATE SET display_name = excluded.display_name, updated_at = CURRENT_TIMESTAMP");
  for (auto& [code, name] : rows) {
    stmt.reset();
    stmt.bind_all(code, name).run();
  }
}

// Creates the single receipt row, taking over the store's name and address when a store row
// exists. After that ON CONFLICT(id) DO NOTHING keeps the row, so a later change of the store's
// name does not reach the receipt through here.
void seed_receipt_settings(Connection& conn) {
  // Falls back in three cases: no store row, as in a new file; an empty value; or a DbError, for
  // instance when store_settings lacks the column. Receipt defaults can therefore be written even
  // when the store's data cannot be read.
  auto read_text = [&](const char* sql, std::string fallback) {
    try {
      auto stmt = conn.prepare(sql);
      if (!stmt.step()) return fallback;
      auto v = stmt.get_text(0);
      return v.empty() ? fallback : v;
    } catch (const DbError&) {
      return fallback;
    }
  };
  std::string business_name =
      read_text("SELECT COALESCE(NULLIF(store_name, ''), 'Korvane POS') FROM store_settings LIMIT 1", "Korvane POS");
  std::string address = read_text("SELECT address FROM store_settings LIMIT 1", "");
  auto stmt = conn.prepare(
      "INSERT INTO receipt_settings (id, apply_branding, brand_color, logo_url, show_receipt_qr, qr_color, qr_style, "
      "qr_embed_logo, show_item_description, show_total_savings_row, show_cart_discounts_on_item_level, business_name, "
      "show_location, address, phone, facebook, instagram, twitter, website, return_policy, custom_text, footer_text, "
      "updated_at) VALUES (1, 1, '#111827', NULL, 1, '#111827', 'square', 0, 1, 1, 0, ?1, 1, ?2, '', '', '', '', '', "
      "'', '', 'Thank you for choosing Korvane POS.', CURRENT_TIMESTAMP) ON CONFLICT(id) DO NOTHING");
  // In a new file store_settings is still empty, so ?1 is bound to the built-in business name and
  // ?2 to an empty address.
  stmt.bind_all(business_name, address).run();
}

// Opens or creates the file and returns it ready for use. Any DbError on the way ends the call
// without a connection, and a later open repeats the sequence from the start.
Connection open_database_file(const std::string& path) {
  // WAL mode, set next, is stored in the file itself and lets readers work while a write is under
  // way; open_reading_connection depends on it. The log limit after it is in bytes: 67108864 is 64
  // MiB. Each of the two statements sits in its own block so that it is gone before the next one
  // runs.
  Connection conn = Connection::open(path, 5000);
  // SQLite answers the journal mode it keeps; a file that cannot use WAL goes on in its own mode.
  { auto s = conn.prepare("PRAGMA journal_mode = WAL"); s.run(); }
  // A large write (a restore, pictures moved at the first start on an older file) leaves a log this
  // long at most once it is checkpointed, instead of keeping its whole length for good.
  { auto s = conn.prepare("PRAGMA journal_size_limit = 67108864"); s.run(); }
  // SQLite keeps this setting per connection, so it has to be repeated at every open. The tables
  // declared above have no REFERENCES clause, so in them links such as item_id or transaction_id
  // are not checked by the database, and the code that deletes a row must deal with the rows
  // pointing to it.
  conn.execute("PRAGMA foreign_keys = ON");
  create_core_tables(conn);
  create_catalog_tables(conn);
  create_payment_qr_settings_table(conn);
  create_receipt_settings_table(conn);
  create_kiosk_security_logs_table(conn);
  create_kiosk_session_receipts_table(conn);
  create_kiosk_orders_table(conn);
  create_notifications_cache_table(conn);
  create_service_terminal_tables(conn);
  create_pictures_table(conn);
  // Must stay between the tables above and the seeds below, since it needs the former and the
  // latter need its unique indexes.
  create_indexes(conn);
  seed_payment_methods(conn);
  seed_catalog_categories(conn);
  seed_payment_qr_settings(conn);
  // Comes after create_core_tables, since it copies from store_settings; with that table missing
  // it would quietly store the fallback values for good.
  seed_receipt_settings(conn);
  conn.execute("PRAGMA user_version = " + std::to_string(kSchemaVersion));
  return conn;
}

// Moves the write-ahead log into the database file and cuts the log to zero length. Returns true
// only when SQLite reports that the checkpoint was not blocked, so false means that the log may
// still hold data, which SQLite will read at the next open. A file that is not in WAL mode has
// nothing to move and also gives true.
bool truncate_wal(Connection& conn) {
  // SQLite cannot run a checkpoint on a connection that is inside a transaction of its own, so
  // this case is answered before anything is touched.
  if (!conn.is_open() || conn.in_transaction()) return false;
  conn.fail_when_busy(true);
  bool done = false;
  try {
    // TRUNCATE needs every reader off the log before it can cut it. Another connection still
    // reading or writing shows up as busy = 1 in the row, or as a DbError, and both end as false.
    auto s = conn.prepare("PRAGMA wal_checkpoint(TRUNCATE)");
    // One row: busy (1 when it could not finish), log pages, pages checkpointed.
    done = s.step() && s.get_int(0) == 0;
  } catch (const DbError&) {
  }
  // The DbError is swallowed above so that this line is still reached; otherwise the connection
  // would keep the changed busy handling for all later commands.
  conn.fail_when_busy(false);
  return done;
}

// Opens a further connection to a file that is already set up; it creates no tables and does not
// change the journal mode, so open_database_file has to come first. When the file cannot be opened
// or is not in WAL mode, the result is a default-constructed Connection instead of an exception,
// and the caller must test for that and use its main connection.
Connection open_reading_connection(const std::string& path) {
  try {
    Connection conn = Connection::open(path, 5000, true);
    bool wal = false;
    {
      auto mode = conn.prepare("PRAGMA journal_mode");
      wal = mode.step() && !mode.is_null(0) && mode.get_text(0) == "wal";
    }
    // Outside WAL mode a reader and a writer block each other, so a second connection would bring
    // waiting instead of relief and is dropped here.
    if (wal) return conn;
  } catch (const DbError&) {
  }
  return Connection();
}

}  // namespace korvane::db
