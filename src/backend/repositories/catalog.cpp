/*
 * Reads and writes the categories, discounts, charges and modifier groups of the catalog in
 * SQLite, and gives their JSON forms. Each SELECT is paired with a reader that takes columns by
 * position, and a save answers the row as read back from the database. A modifier group spans
 * three tables (the group, its options, its links to items), so its save runs in one transaction.
 * For many items at once, groups and options come from two statements and are joined in memory,
 * and a row that cannot be read is reported only when its item is asked for.
 */
#include "backend/repositories/catalog.hpp"

#include <algorithm>

namespace korvane {

// ---- record specifications ----

KORVANE_RECORD(CatalogCategory, field("id", &CatalogCategory::id), field("name", &CatalogCategory::name),
               field("description", &CatalogCategory::description),
               field("sort_order", &CatalogCategory::sort_order), field("is_active", &CatalogCategory::is_active),
               field("show_on_kiosk", &CatalogCategory::show_on_kiosk),
               field("created_at", &CatalogCategory::created_at), field("updated_at", &CatalogCategory::updated_at))

KORVANE_RECORD(CatalogDiscount, field("id", &CatalogDiscount::id), field("name", &CatalogDiscount::name),
               field("scope", &CatalogDiscount::scope), field("target_item_id", &CatalogDiscount::target_item_id),
               field("discount_type", &CatalogDiscount::discount_type), field("value", &CatalogDiscount::value),
               field("min_purchase", &CatalogDiscount::min_purchase), field("is_active", &CatalogDiscount::is_active),
               field("starts_at", &CatalogDiscount::starts_at), field("ends_at", &CatalogDiscount::ends_at),
               field("notes", &CatalogDiscount::notes), field("created_at", &CatalogDiscount::created_at),
               field("updated_at", &CatalogDiscount::updated_at))

KORVANE_RECORD(CatalogCharge, field("id", &CatalogCharge::id), field("name", &CatalogCharge::name),
               field("charge_type", &CatalogCharge::charge_type), field("scope", &CatalogCharge::scope),
               field("target_item_id", &CatalogCharge::target_item_id),
               field("rate_percent", &CatalogCharge::rate_percent),
               field("fixed_amount", &CatalogCharge::fixed_amount), field("is_active", &CatalogCharge::is_active),
               field("sort_order", &CatalogCharge::sort_order), field("notes", &CatalogCharge::notes),
               field("created_at", &CatalogCharge::created_at), field("updated_at", &CatalogCharge::updated_at))

KORVANE_RECORD(CatalogModifierOption, field("id", &CatalogModifierOption::id),
               field("modifier_id", &CatalogModifierOption::modifier_id),
               field("name", &CatalogModifierOption::name),
               field("price_delta", &CatalogModifierOption::price_delta),
               field("is_default", &CatalogModifierOption::is_default),
               field("sort_order", &CatalogModifierOption::sort_order),
               field("image_urls_json", &CatalogModifierOption::image_urls_json),
               field("inventory_item_id", &CatalogModifierOption::inventory_item_id),
               field("linked_item_name", &CatalogModifierOption::linked_item_name),
               field("linked_item_stock_qty", &CatalogModifierOption::linked_item_stock_qty),
               field("linked_item_image_urls_json", &CatalogModifierOption::linked_item_image_urls_json),
               field("is_active", &CatalogModifierOption::is_active),
               field("created_at", &CatalogModifierOption::created_at),
               field("updated_at", &CatalogModifierOption::updated_at))

KORVANE_RECORD(CatalogModifier, field("id", &CatalogModifier::id), field("name", &CatalogModifier::name),
               field("description", &CatalogModifier::description),
               field("modifier_kind", &CatalogModifier::modifier_kind),
               field("selection_type", &CatalogModifier::selection_type),
               field("min_select", &CatalogModifier::min_select), field("max_select", &CatalogModifier::max_select),
               field("is_required", &CatalogModifier::is_required), field("is_active", &CatalogModifier::is_active),
               field("image_urls_json", &CatalogModifier::image_urls_json),
               field("options", &CatalogModifier::options), field("item_ids", &CatalogModifier::item_ids),
               field("created_at", &CatalogModifier::created_at), field("updated_at", &CatalogModifier::updated_at))

KORVANE_RECORD(CatalogCategoryInput, field("id", &CatalogCategoryInput::id),
               field("name", &CatalogCategoryInput::name), field("description", &CatalogCategoryInput::description),
               field("sort_order", &CatalogCategoryInput::sort_order),
               field("is_active", &CatalogCategoryInput::is_active),
               field("show_on_kiosk", &CatalogCategoryInput::show_on_kiosk))

KORVANE_RECORD(CatalogChargeInput, field("id", &CatalogChargeInput::id), field("name", &CatalogChargeInput::name),
               field("charge_type", &CatalogChargeInput::charge_type), field("scope", &CatalogChargeInput::scope),
               field("target_item_id", &CatalogChargeInput::target_item_id),
               field("rate_percent", &CatalogChargeInput::rate_percent),
               field("fixed_amount", &CatalogChargeInput::fixed_amount),
               field("is_active", &CatalogChargeInput::is_active),
               field("sort_order", &CatalogChargeInput::sort_order), field("notes", &CatalogChargeInput::notes))

KORVANE_RECORD(CatalogDiscountInput, field("id", &CatalogDiscountInput::id),
               field("name", &CatalogDiscountInput::name), field("scope", &CatalogDiscountInput::scope),
               field("target_item_id", &CatalogDiscountInput::target_item_id),
               field("discount_type", &CatalogDiscountInput::discount_type),
               field("value", &CatalogDiscountInput::value),
               field("min_purchase", &CatalogDiscountInput::min_purchase),
               field("is_active", &CatalogDiscountInput::is_active),
               field("starts_at", &CatalogDiscountInput::starts_at),
               field("ends_at", &CatalogDiscountInput::ends_at), field("notes", &CatalogDiscountInput::notes))

KORVANE_RECORD(CatalogModifierOptionInput, field("id", &CatalogModifierOptionInput::id),
               field("name", &CatalogModifierOptionInput::name),
               field("price_delta", &CatalogModifierOptionInput::price_delta),
               field("is_default", &CatalogModifierOptionInput::is_default),
               field("sort_order", &CatalogModifierOptionInput::sort_order),
               field("image_urls_json", &CatalogModifierOptionInput::image_urls_json),
               field("inventory_item_id", &CatalogModifierOptionInput::inventory_item_id),
               field("is_active", &CatalogModifierOptionInput::is_active))

KORVANE_RECORD(CatalogModifierInput, field("id", &CatalogModifierInput::id),
               field("name", &CatalogModifierInput::name), field("description", &CatalogModifierInput::description),
               field("modifier_kind", &CatalogModifierInput::modifier_kind),
               field("selection_type", &CatalogModifierInput::selection_type),
               field("min_select", &CatalogModifierInput::min_select),
               field("max_select", &CatalogModifierInput::max_select),
               field("is_required", &CatalogModifierInput::is_required),
               field("is_active", &CatalogModifierInput::is_active),
               field("image_urls_json", &CatalogModifierInput::image_urls_json),
               field("options", &CatalogModifierInput::options), field("item_ids", &CatalogModifierInput::item_ids))

// ---- JSON forms ----

ojson write_category_json(const CatalogCategory& c) { return to_ojson(c); }
ojson write_discount_json(const CatalogDiscount& d) { return to_ojson(d); }
json discount_to_value(const CatalogDiscount& d) { return to_json_value(d); }
ojson write_charge_json(const CatalogCharge& c) { return to_ojson(c); }
json charge_to_value(const CatalogCharge& c) { return to_json_value(c); }
ojson write_modifier_json(const CatalogModifier& m) { return to_ojson(m); }
json modifier_to_value(const CatalogModifier& m) { return to_json_value(m); }
ojson write_modifier_option_json(const CatalogModifierOption& o) { return to_ojson(o); }
json modifier_option_to_value(const CatalogModifierOption& o) { return to_json_value(o); }

namespace {

// Kept apart so that the save functions report a row that is not there with one and the same
// error.
[[noreturn]] void fail_no_rows() { throw db::DbError(db::kNoRows); }

// ---- row readers (columns by position, in the order of the SELECT lists below) ----

CatalogCategory read_category_row(const db::Statement& s) {
  CatalogCategory c;
  c.id = s.get_int(0);
  c.name = s.get_text(1);
  c.description = s.get_opt_text(2);
  c.sort_order = s.get_int(3);
  c.is_active = s.get_bool(4);
  c.show_on_kiosk = s.get_bool(5);
  c.created_at = s.get_text(6);
  c.updated_at = s.get_text(7);
  return c;
}

// The target item, the two time bounds and the notes may be NULL in the table and stay empty
// optionals; the other columns are read as plain values.
CatalogDiscount read_discount_row(const db::Statement& s) {
  CatalogDiscount d;
  d.id = s.get_int(0);
  d.name = s.get_text(1);
  d.scope = s.get_text(2);
  d.target_item_id = s.get_opt_int(3);
  d.discount_type = s.get_text(4);
  d.value = s.get_double(5);
  d.min_purchase = s.get_double(6);
  d.is_active = s.get_bool(7);
  d.starts_at = s.get_opt_text(8);
  d.ends_at = s.get_opt_text(9);
  d.notes = s.get_opt_text(10);
  d.created_at = s.get_text(11);
  d.updated_at = s.get_text(12);
  return d;
}

// Both rate_percent and fixed_amount are read whatever the charge type is; this reader does not
// choose between them.
CatalogCharge read_charge_row(const db::Statement& s) {
  CatalogCharge c;
  c.id = s.get_int(0);
  c.name = s.get_text(1);
  c.charge_type = s.get_text(2);
  c.scope = s.get_text(3);
  c.target_item_id = s.get_opt_int(4);
  c.rate_percent = s.get_double(5);
  c.fixed_amount = s.get_double(6);
  c.is_active = s.get_bool(7);
  c.sort_order = s.get_int(8);
  c.notes = s.get_opt_text(9);
  c.created_at = s.get_text(10);
  c.updated_at = s.get_text(11);
  return c;
}

// Serves three SELECTs: kModifierSelect, the one of list_item_modifier_rows and the one of
// load_active_item_modifiers. Their first twelve columns must stay in this order. `options` and
// `item_ids` are not part of the row and stay empty until the caller loads them.
CatalogModifier read_modifier_row(const db::Statement& s) {
  CatalogModifier m;
  m.id = s.get_int(0);
  m.name = s.get_text(1);
  m.description = s.get_opt_text(2);
  m.modifier_kind = s.get_text(3);
  m.selection_type = s.get_text(4);
  m.min_select = s.get_int(5);
  m.max_select = s.get_int(6);
  m.is_required = s.get_bool(7);
  m.is_active = s.get_bool(8);
  m.image_urls_json = s.get_opt_text(9);
  m.created_at = s.get_text(10);
  m.updated_at = s.get_text(11);
  return m;
}

// Serves the option SELECTs of list_modifier_options and load_active_item_modifiers, which must
// list the same fourteen columns in the same order.
CatalogModifierOption read_modifier_option_row(const db::Statement& s) {
  CatalogModifierOption o;
  o.id = s.get_int(0);
  o.modifier_id = s.get_int(1);
  o.name = s.get_text(2);
  o.price_delta = s.get_double(3);
  o.is_default = s.get_bool(4);
  o.sort_order = s.get_int(5);
  o.image_urls_json = s.get_opt_text(6);
  o.inventory_item_id = s.get_opt_int(7);
  o.is_active = s.get_bool(8);
  o.created_at = s.get_text(9);
  o.updated_at = s.get_text(10);
  // The last three columns come from the LEFT JOIN on inventory_items. They are NULL when the
  // option names no item or names one that has no row, hence the optional getters.
  o.linked_item_name = s.get_opt_text(11);
  o.linked_item_stock_qty = s.get_opt_double(12);
  o.linked_item_image_urls_json = s.get_opt_text(13);
  return o;
}

// Gives a one-column id query the shape of a row reader, so that read_all can collect it.
std::int64_t read_item_id_row(const db::Statement& s) { return s.get_int(0); }

// Steps the statement to its end and keeps the order of the query. No row gives an empty vector.
// Parameters must be bound before the call.
template <typename T, typename Reader>
std::vector<T> read_all(db::Statement& stmt, Reader reader) {
  std::vector<T> out;
  while (stmt.step()) out.push_back(reader(stmt));
  return out;
}

// Takes the first row at most, which is enough for the lookups by id that use it. A missing row is
// an empty optional, not an error; require_row turns it into one where a row must exist.
template <typename T, typename Reader>
std::optional<T> read_one(db::Statement& stmt, Reader reader) {
  if (!stmt.step()) return std::nullopt;
  return reader(stmt);
}

// Answers the row read back after a write, or fails with the no-row error.
template <typename T>
T require_row(std::optional<T> row) {
  if (!row) fail_no_rows();
  // The optional was passed by value, so the record can be moved out, with its strings and lists,
  // instead of copied.
  return std::move(*row);
}

// The position of a column here is the index its reader uses, so a column added in the middle
// shifts the ones after it. The closing line break lets callers append a WHERE or ORDER BY
// directly.
constexpr const char* kCategorySelect =
    "SELECT id, name, description, sort_order, is_active, show_on_kiosk, created_at, updated_at\n"
    "FROM catalog_categories\n";

// Paired with read_discount_row: `id` is column 0 and `updated_at` column 12.
constexpr const char* kDiscountSelect =
    "SELECT id, name, scope, target_item_id, discount_type, value, min_purchase, is_active, starts_at, ends_at, "
    "notes, created_at, updated_at\n"
    "FROM catalog_discounts\n";

// Paired with read_charge_row: `id` is column 0 and `updated_at` column 11.
constexpr const char* kChargeSelect =
    "SELECT id, name, charge_type, scope, target_item_id, rate_percent, fixed_amount, is_active, sort_order, notes, "
    "created_at, updated_at\n"
    "FROM catalog_charges\n";

// Paired with read_modifier_row. The two joined queries further down repeat this list with the
// prefix `m.`, so a change here has to be made there too.
constexpr const char* kModifierSelect =
    "SELECT id, name, description, modifier_kind, selection_type, min_select, max_select, is_required, is_active, "
    "image_urls_json, created_at, updated_at\n"
    "FROM catalog_modifiers\n";

// The flag columns hold 1 or 0, and the lists filter on `is_active = 1`, so a true flag must be
// stored as exactly 1.
std::int64_t flag(bool b) { return b ? 1 : 0; }

}  // namespace

// ---- categories ----

std::vector<CatalogCategory> list_categories(db::Connection& conn, bool include_inactive) {
  std::string sql = kCategorySelect;
  if (!include_inactive) sql += "WHERE is_active = 1\n";
  // The name settles equal sort orders: Tea at 1, Cake at 1 and Soup at 0 come out as Soup, Cake,
  // Tea.
  sql += "ORDER BY sort_order ASC, name ASC";
  auto stmt = conn.prepare(sql);
  return read_all<CatalogCategory>(stmt, read_category_row);
}

// Finds inactive categories as well, which save_category relies on when it reads back a category
// it has just switched off.
std::optional<CatalogCategory> get_category(db::Connection& conn, std::int64_t id) {
  auto stmt = conn.prepare(std::string(kCategorySelect) + "WHERE id = ?1");
  stmt.bind(1, id);
  return read_one<CatalogCategory>(stmt, read_category_row);
}

// With an id the row is updated, without one a new row is inserted. An update writes each editable
// column from the input, so the input is the whole new state and not a set of changes; created_at
// is left alone.
CatalogCategory save_category(db::Connection& conn, const CatalogCategoryInput& in) {
  if (in.id) {
    conn.prepare(
            "UPDATE catalog_categories\n"
            "SET name = ?1,\n"
            "description = ?2,\n"
            "sort_order = ?3,\n"
            "is_active = ?4,\n"
            "show_on_kiosk = ?5,\n"
            "updated_at = CURRENT_TIMESTAMP\n"
            "WHERE id = ?6")
        .bind_all(in.name, in.description, in.sort_order, flag(in.is_active), flag(in.show_on_kiosk), *in.id)
        .run();
    // An unknown id makes the UPDATE match nothing without an error. The read back then finds no
    // row, and that is what reports it.
    return require_row(get_category(conn, *in.id));
  }
  conn.prepare(
          "INSERT INTO catalog_categories\n"
          "(name, description, sort_order, is_active, show_on_kiosk, created_at, updated_at)\n"
          "VALUES (?1, ?2, ?3, ?4, ?5, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)")
      .bind_all(in.name, in.description, in.sort_order, flag(in.is_active), flag(in.show_on_kiosk))
      .run();
  // The rowid belongs to the connection's latest insert, so it is taken before anything else is
  // inserted. Reading the row back also brings in the timestamps that SQLite filled in.
  return require_row(get_category(conn, conn.last_insert_rowid()));
}

bool delete_category(db::Connection& conn, std::int64_t id) {
  conn.prepare("DELETE FROM catalog_categories WHERE id = ?1").bind(1, id).run();
  // The count is that of the DELETE just run, so false means that no category had this id.
  return conn.changes() > 0;
}

// ---- discounts ----

std::vector<CatalogDiscount> list_discounts(db::Connection& conn, bool include_inactive) {
  std::string sql = kDiscountSelect;
  if (!include_inactive) {
    // The list without inactive entries also leaves out discounts outside their time window. A
    // NULL or empty bound is open on that side, and both bounds are inclusive. CURRENT_TIMESTAMP
    // is UTC text of the form YYYY-MM-DD HH:MM:SS, so the comparison relies on bounds stored in
    // that same form.
    sql +=
        "WHERE is_active = 1\n"
        "AND (starts_at IS NULL OR starts_at = '' OR starts_at <= CURRENT_TIMESTAMP)\n"
        "AND (ends_at IS NULL OR ends_at = '' OR ends_at >= CURRENT_TIMESTAMP)\n";
  }
  // Highest id first, so with ids handed out in rising order the latest discount leads the list.
  sql += "ORDER BY id DESC";
  auto stmt = conn.prepare(sql);
  return read_all<CatalogDiscount>(stmt, read_discount_row);
}

// Applies neither the active flag nor the time window, so a discount that list_discounts leaves
// out can still be fetched and edited.
std::optional<CatalogDiscount> get_discount(db::Connection& conn, std::int64_t id) {
  auto stmt = conn.prepare(std::string(kDiscountSelect) + "WHERE id = ?1");
  stmt.bind(1, id);
  return read_one<CatalogDiscount>(stmt, read_discount_row);
}

// Chooses between update and insert by the presence of an id, as save_category does. The values
// are written as given: scope, type and amounts are not checked against each other here.
CatalogDiscount save_discount(db::Connection& conn, const CatalogDiscountInput& in) {
  if (in.id) {
    conn.prepare(
            "UPDATE catalog_discounts\n"
            "SET name = ?1,\n"
            "scope = ?2,\n"
            "target_item_id = ?3,\n"
            "discount_type = ?4,\n"
            "value = ?5,\n"
            "min_purchase = ?6,\n"
            "is_active = ?7,\n"
            "starts_at = ?8,\n"
            "ends_at = ?9,\n"
            "notes = ?10,\n"
            "updated_at = CURRENT_TIMESTAMP\n"
            "WHERE id = ?11")
        .bind_all(in.name, in.scope, in.target_item_id, in.discount_type, in.value, in.min_purchase,
                  flag(in.is_active), in.starts_at, in.ends_at, in.notes, *in.id)
        .run();
    // Fails with the no-row error when the UPDATE found no discount with this id.
    return require_row(get_discount(conn, *in.id));
  }
  conn.prepare(
          "INSERT INTO catalog_discounts\n"
          "(name, scope, target_item_id, discount_type, value, min_purchase, is_active, starts_at, ends_at, notes, "
          "created_at, updated_at)\n"
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)")
      .bind_all(in.name, in.scope, in.target_item_id, in.discount_type, in.value, in.min_purchase, flag(in.is_active),
                in.starts_at, in.ends_at, in.notes)
      .run();
  // Answers the stored discount even when its window has not begun yet, because get_discount does
  // not look at the dates.
  return require_row(get_discount(conn, conn.last_insert_rowid()));
}

bool delete_discount(db::Connection& conn, std::int64_t id) {
  conn.prepare("DELETE FROM catalog_discounts WHERE id = ?1").bind(1, id).run();
  // False when there was no such discount; a repeated delete is therefore harmless and merely
  // answers false.
  return conn.changes() > 0;
}

// ---- charges ----

std::vector<CatalogCharge> list_charges(db::Connection& conn, bool include_inactive) {
  std::string sql = kChargeSelect;
  if (!include_inactive) sql += "WHERE is_active = 1\n";
  // Charges with the same sort order follow their ids, lowest first, which keeps the order the
  // same from one call to the next.
  sql += "ORDER BY sort_order ASC, id ASC";
  auto stmt = conn.prepare(sql);
  return read_all<CatalogCharge>(stmt, read_charge_row);
}

// Looks at the id alone, so an inactive charge is found too.
std::optional<CatalogCharge> get_charge(db::Connection& conn, std::int64_t id) {
  auto stmt = conn.prepare(std::string(kChargeSelect) + "WHERE id = ?1");
  stmt.bind(1, id);
  return read_one<CatalogCharge>(stmt, read_charge_row);
}

// Same scheme as the other saves: id present means update, absent means insert. The parameter
// numbers differ by statement, since the UPDATE adds the id as ?10 after the nine values that both
// share.
CatalogCharge save_charge(db::Connection& conn, const CatalogChargeInput& in) {
  if (in.id) {
    conn.prepare(
            "UPDATE catalog_charges\n"
            "SET name = ?1,\n"
            "charge_type = ?2,\n"
            "scope = ?3,\n"
            "target_item_id = ?4,\n"
            "rate_percent = ?5,\n"
            "fixed_amount = ?6,\n"
            "is_active = ?7,\n"
            "sort_order = ?8,\n"
            "notes = ?9,\n"
            "updated_at = CURRENT_TIMESTAMP\n"
            "WHERE id = ?10")
        .bind_all(in.name, in.charge_type, in.scope, in.target_item_id, in.rate_percent, in.fixed_amount,
                  flag(in.is_active), in.sort_order, in.notes, *in.id)
        .run();
    // The only place where an update of an unknown charge is noticed; the UPDATE itself succeeds
    // with no row changed.
    return require_row(get_charge(conn, *in.id));
  }
  conn.prepare(
          "INSERT INTO catalog_charges\n"
          "(name, charge_type, scope, target_item_id, rate_percent, fixed_amount, is_active, sort_order, notes, "
          "created_at, updated_at)\n"
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)")
      .bind_all(in.name, in.charge_type, in.scope, in.target_item_id, in.rate_percent, in.fixed_amount,
                flag(in.is_active), in.sort_order, in.notes)
      .run();
  return require_row(get_charge(conn, conn.last_insert_rowid()));
}

bool delete_charge(db::Connection& conn, std::int64_t id) {
  conn.prepare("DELETE FROM catalog_charges WHERE id = ?1").bind(1, id).run();
  // True only when the DELETE removed a row.
  return conn.changes() > 0;
}

// ---- modifier groups ----

std::vector<CatalogModifierOption> list_modifier_options(db::Connection& conn, std::int64_t modifier_id) {
  // Inactive options are included, whatever the caller asked about inactive groups. The LEFT JOIN
  // keeps options without a linked inventory item; an inner join would drop them from the group.
  auto stmt = conn.prepare(
      "SELECT o.id, o.modifier_id, o.name, o.price_delta, o.is_default, o.sort_order,\n"
      "o.image_urls_json, o.inventory_item_id, o.is_active, o.created_at, o.updated_at,\n"
      "i.name, i.stock_qty, i.image_urls_json\n"
      "FROM catalog_modifier_options o\n"
      "LEFT JOIN inventory_items i ON i.id = o.inventory_item_id\n"
      "WHERE o.modifier_id = ?1\n"
      "ORDER BY o.sort_order ASC, o.id ASC");
  stmt.bind(1, modifier_id);
  return read_all<CatalogModifierOption>(stmt, read_modifier_option_row);
}

std::vector<std::int64_t> list_modifier_item_ids(db::Connection& conn, std::int64_t modifier_id) {
  // Gives the items in the order save_modifier stored them, because it writes each item's place in
  // the submitted list as sort_order.
  auto stmt = conn.prepare(
      "SELECT item_id\n"
      "FROM catalog_item_modifiers\n"
      "WHERE modifier_id = ?1\n"
      "ORDER BY sort_order ASC, id ASC");
  stmt.bind(1, modifier_id);
  return read_all<std::int64_t>(stmt, read_item_id_row);
}

// Runs two statements per group, so a list of 10 groups costs 21 statements with the one that read
// the groups. load_active_item_modifiers avoids this for many items.
void load_modifier_details(db::Connection& conn, std::vector<CatalogModifier>& groups) {
  for (auto& g : groups) {
    g.options = list_modifier_options(conn, g.id);
    g.item_ids = list_modifier_item_ids(conn, g.id);
  }
}

std::vector<CatalogModifier> list_modifiers(db::Connection& conn, bool include_inactive) {
  std::string sql = kModifierSelect;
  // The filter is on the group only; the options of a group that is kept are loaded whether active
  // or not.
  if (!include_inactive) sql += "WHERE is_active = 1\n";
  sql += "ORDER BY id DESC";
  std::vector<CatalogModifier> groups;
  {
    // The block ends the statement before the details are loaded, so the group query is no longer
    // open while the option and link queries run on the same connection.
    auto stmt = conn.prepare(sql);
    groups = read_all<CatalogModifier>(stmt, read_modifier_row);
  }
  load_modifier_details(conn, groups);
  return groups;
}

std::vector<CatalogModifier> list_item_modifier_rows(db::Connection& conn, std::int64_t item_id,
                                                     bool include_inactive) {
  // The same twelve columns as kModifierSelect, with a prefix because the link table is joined in.
  // An item without links gives an empty list.
  std::string sql =
      "SELECT m.id, m.name, m.description, m.modifier_kind, m.selection_type, m.min_select, m.max_select, "
      "m.is_required, m.is_active, m.image_urls_json, m.created_at, m.updated_at\n"
      "FROM catalog_modifiers m\n"
      "JOIN catalog_item_modifiers link ON link.modifier_id = m.id\n";
  // Both forms use ?1 for the item, so the bind below fits either one.
  sql += include_inactive ? "WHERE link.item_id = ?1\n" : "WHERE link.item_id = ?1 AND m.is_active = 1\n";
  // The order is that of the link row, not of the group. Links with equal sort_order fall back to
  // the group id.
  sql += "ORDER BY link.sort_order ASC, m.id ASC";
  std::vector<CatalogModifier> groups;
  {
    auto stmt = conn.prepare(sql);
    stmt.bind(1, item_id);
    groups = read_all<CatalogModifier>(stmt, read_modifier_row);
  }
  load_modifier_details(conn, groups);
  return groups;
}

namespace {

// Fetches one group with its options and item ids, active or not. save_modifier uses it for its
// answer.
std::optional<CatalogModifier> get_modifier(db::Connection& conn, std::int64_t id) {
  std::optional<CatalogModifier> group;
  {
    auto stmt = conn.prepare(std::string(kModifierSelect) + "WHERE id = ?1");
    stmt.bind(1, id);
    group = read_one<CatalogModifier>(stmt, read_modifier_row);
  }
  // The details are loaded only for a group that exists; otherwise the empty optional is passed
  // on.
  if (group) {
    group->options = list_modifier_options(conn, group->id);
    group->item_ids = list_modifier_item_ids(conn, group->id);
  }
  return group;
}

}  // namespace

// Makes the stored group equal to the input in four steps: group row, options written, options
// left out removed, item links rebuilt. The group id must be known before the other steps, and the
// ids of new options before the removal. Options keep their ids across saves, whereas link rows
// are made anew each time.
CatalogModifier save_modifier(db::Connection& conn, const CatalogModifierInput& in) {
  // Covers the steps below as one unit: an exception before the commit undoes them together, so a
  // group is not left with half of its options or links.
  db::Transaction tx(conn);

  // The group row.
  std::int64_t group_id = 0;
  if (in.id) {
    conn.prepare(
            "UPDATE catalog_modifiers\n"
            "SET name = ?1,\n"
            "description = ?2,\n"
            "modifier_kind = ?3,\n"
            "selection_type = ?4,\n"
            "min_select = ?5,\n"
            "max_select = ?6,\n"
            "is_required = ?7,\n"
            "is_active = ?8,\n"
            "image_urls_json = ?9,\n"
            "updated_at = CURRENT_TIMESTAMP\n"
            "WHERE id = ?10")
        .bind_all(in.name, in.description, in.modifier_kind, in.selection_type, in.min_select, in.max_select,
                  flag(in.is_required), flag(in.is_active), in.image_urls_json, *in.id)
        .run();
    // No such group: stop before any option or link names it (the transaction rolls back).
    if (conn.changes() == 0) fail_no_rows();
    group_id = *in.id;
  } else {
    conn.prepare(
            "INSERT INTO catalog_modifiers\n"
            "(name, description, modifier_kind, selection_type, min_select, max_select, is_required, is_active, "
            "image_urls_json, created_at, updated_at)\n"
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)")
        .bind_all(in.name, in.description, in.modifier_kind, in.selection_type, in.min_select, in.max_select,
                  flag(in.is_required), flag(in.is_active), in.image_urls_json)
        .run();
    // Has to be taken here, because each option inserted below replaces the connection's last
    // rowid.
    group_id = conn.last_insert_rowid();
  }

  // The options: update the ones with an id (only within this group), insert the others.
  json kept = json::array();
  {
    // An id that belongs to another group, or to none, matches no row and is passed over without
    // an error. Its presence in `kept` does no harm, since the removal below also looks at this
    // group's rows only.
    auto update = conn.prepare(
        "UPDATE catalog_modifier_options\n"
        "SET name = ?1,\n"
        "price_delta = ?2,\n"
        "is_default = ?3,\n"
        "sort_order = ?4,\n"
        "image_urls_json = ?5,\n"
        "inventory_item_id = ?6,\n"
        "is_active = ?7,\n"
        "updated_at = CURRENT_TIMESTAMP\n"
        "WHERE id = ?8 AND modifier_id = ?9");
    // Prepared once before the loop like the UPDATE, and run again with new values for each option
    // without an id.
    auto insert = conn.prepare(
        "INSERT INTO catalog_modifier_options\n"
        "(modifier_id, name, price_delta, is_default, sort_order, image_urls_json, inventory_item_id, is_active, "
        "created_at, updated_at)\n"
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)");
    for (const auto& o : in.options) {
      if (o.id) {
        // A statement that has been run must be reset before SQLite accepts new bindings. On the
        // first pass this has nothing to undo.
        update.reset();
        update
            .bind_all(o.name, o.price_delta, flag(o.is_default), o.sort_order, o.image_urls_json,
                      o.inventory_item_id, flag(o.is_active), *o.id, group_id)
            .run();
        kept.push_back(*o.id);
      } else {
        insert.reset();
        insert
            .bind_all(group_id, o.name, o.price_delta, flag(o.is_default), o.sort_order, o.image_urls_json,
                      o.inventory_item_id, flag(o.is_active))
            .run();
        // New options must be recorded as well, or the removal below would delete them right after
        // they were inserted.
        kept.push_back(conn.last_insert_rowid());
      }
    }
  }

  // The options left out. The kept ids travel as one bound JSON array, never as SQL text.
  if (kept.empty()) {
    // No options were submitted, so the group loses the ones it had.
    conn.prepare("DELETE FROM catalog_modifier_options WHERE modifier_id = ?1").bind(1, group_id).run();
  } else {
    // With options 4, 5 and 6 stored, and an input that names 4 and adds one that becomes 9,
    // `kept` is [4,9] and the rows 5 and 6 are deleted.
    conn.prepare(
            "DELETE FROM catalog_modifier_options\n"
            "WHERE modifier_id = ?1 AND id NOT IN (SELECT value FROM json_each(?2))")
        .bind_all(group_id, kept.dump())
        .run();
  }

  // The item links, positioned by their place in the submitted list; ids of 0 or below and repeats are
  // skipped but still count for the positions.
  conn.prepare("DELETE FROM catalog_item_modifiers WHERE modifier_id = ?1").bind(1, group_id).run();
  {
    auto link = conn.prepare(
        "INSERT INTO catalog_item_modifiers (item_id, modifier_id, sort_order, created_at)\n"
        "VALUES (?1, ?2, ?3, CURRENT_TIMESTAMP)");
    // Holds the items already linked in this call. The search is linear, so its cost grows with
    // the square of the list length.
    std::vector<std::int64_t> seen;
    // A list of 5, 0, 5, 9 stores item 5 at position 0 and item 9 at position 3. The gap is
    // harmless, as readers use the positions for sorting only.
    for (std::size_t p = 0; p < in.item_ids.size(); ++p) {
      const std::int64_t item_id = in.item_ids[p];
      if (item_id <= 0) continue;
      // A second link for the same pair would make the joined queries return this group twice for
      // the item.
      if (std::find(seen.begin(), seen.end(), item_id) != seen.end()) continue;
      seen.push_back(item_id);
      link.reset();
      link.bind_all(item_id, group_id, static_cast<std::int64_t>(p)).run();
    }
  }

  // Read inside the transaction, so it sees the rows just written, and a failure here still undoes
  // the save. The answer shows what was stored: options in their sort order and item ids without
  // the skipped ones.
  CatalogModifier saved = require_row(get_modifier(conn, group_id));
  tx.commit();
  return saved;
}

// Removes the links and the options before the group they name, so no step leaves rows pointing at
// a group that is gone. An unknown id deletes nothing and is not reported.
void delete_modifier(db::Connection& conn, std::int64_t id) {
  conn.prepare("DELETE FROM catalog_item_modifiers WHERE modifier_id = ?1").bind(1, id).run();
  conn.prepare("DELETE FROM catalog_modifier_options WHERE modifier_id = ?1").bind(1, id).run();
  conn.prepare("DELETE FROM catalog_modifiers WHERE id = ?1").bind(1, id).run();
}

// ---- add-on groups of several items at once ----

namespace {

// The ids as a JSON array, for `IN (SELECT value FROM json_each(?1))`: one statement text for any count.
std::string id_array_text(const std::vector<std::int64_t>& ids) {
  // The ids 3 and 7 give "[3,7]", and an empty list gives "[]", which makes the IN test match no
  // row.
  std::string out = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(ids[i]);
  }
  out += ']';
  return out;
}

}  // namespace

// The groups of one item from the loaded result. The reference points into this object, or to a
// shared empty list, so the object must outlive its use.
const std::vector<CatalogModifier>& ItemModifierGroups::of(std::int64_t item_id) const {
  static const std::vector<CatalogModifier> none;
  auto it = groups_.find(item_id);
  // An item that was not asked for and an item without active groups look the same here: both give
  // the empty list.
  if (it == groups_.end()) return none;
  // A failure met during loading surfaces only now, for this item. Each further call for the item
  // throws it again, so a partly filled list is not handed out.
  if (it->second.failure) std::rethrow_exception(it->second.failure);
  return it->second.groups;
}

// Gathers the active groups of many items with two statements, whatever the number of items.
// Groups come first, then the options of the groups found, and the last loop puts them together.
// Unlike list_item_modifier_rows it leaves `item_ids` of the groups empty.
ItemModifierGroups load_active_item_modifiers(db::Connection& conn, const std::vector<std::int64_t>& item_ids) {
  ItemModifierGroups out;
  const std::string ids = id_array_text(item_ids);
  // May hold an id several times when items share a group; the IN test below still returns each
  // option once.
  std::vector<std::int64_t> group_ids;
  {
    auto stmt = conn.prepare(
        "SELECT m.id, m.name, m.description, m.modifier_kind, m.selection_type, m.min_select, m.max_select, "
        "m.is_required, m.is_active, m.image_urls_json, m.created_at, m.updated_at, link.item_id\n"
        "FROM catalog_modifiers m\n"
        "JOIN catalog_item_modifiers link ON link.modifier_id = m.id\n"
        "WHERE link.item_id IN (SELECT value FROM json_each(?1)) AND m.is_active = 1\n"
        "ORDER BY link.item_id ASC, link.sort_order ASC, m.id ASC");
    // `ids` is a named string that lives until the end of the function, longer than the statement
    // it is bound to.
    stmt.bind(1, ids);
    while (stmt.step()) {
      // Column 12 is the item id placed after the twelve columns of read_modifier_row. The entry
      // is created before the row is read, so a failure has a place to be kept even when it is the
      // item's first row.
      auto& entry = out.groups_[stmt.get_int(12)];
      // Once an item has failed, its other rows are of no use, because of() throws for it anyway.
      // The first failure is the one kept.
      if (entry.failure) continue;
      // Only database errors from reading the row are held back for the item. Errors from stepping
      // the query lie outside and end the whole load.
      try {
        entry.groups.push_back(read_modifier_row(stmt));
        group_ids.push_back(entry.groups.back().id);
      } catch (const db::DbError&) {
        entry.failure = std::current_exception();
      }
    }
  }
  // The options of one group, or the error met while reading them. Items that share the group
  // share this entry.
  struct OptionsOfGroup {
    std::vector<CatalogModifierOption> options;
    std::exception_ptr failure;
  };
  std::map<std::int64_t, OptionsOfGroup> options;
  {
    auto stmt = conn.prepare(
        "SELECT o.id, o.modifier_id, o.name, o.price_delta, o.is_default, o.sort_order,\n"
        "o.image_urls_json, o.inventory_item_id, o.is_active, o.created_at, o.updated_at,\n"
        "i.name, i.stock_qty, i.image_urls_json\n"
        "FROM catalog_modifier_options o\n"
        "LEFT JOIN inventory_items i ON i.id = o.inventory_item_id\n"
        "WHERE o.modifier_id IN (SELECT value FROM json_each(?1))\n"
        "ORDER BY o.modifier_id ASC, o.sort_order ASC, o.id ASC");
    // With no groups found the text is "[]", so the query runs but gives no rows.
    stmt.bind(1, id_array_text(group_ids));
    while (stmt.step()) {
      // Column 1 is the option's modifier_id. The query sorts by sort_order and id within a group,
      // so appending gives the same order as list_modifier_options.
      auto& entry = options[stmt.get_int(1)];
      if (entry.failure) continue;
      try {
        entry.options.push_back(read_modifier_option_row(stmt));
      } catch (const db::DbError&) {
        // The failure is noted for the group here and passed on to its items in the loop below.
        entry.failure = std::current_exception();
      }
    }
  }
  // Carries options and failures over to the items. If groups 1 and 2 belong to item 10 and only
  // group 2 to item 11, an unreadable option in group 1 makes item 10 fail while item 11 stays
  // usable.
  for (auto& [item_id, entry] : out.groups_) {
    for (auto& group : entry.groups) {
      // Covers both a failure from the group query and one set by the group just handled; either
      // way the rest of the item need not be filled.
      if (entry.failure) break;
      auto it = options.find(group.id);
      // A group without options has no entry in the map and keeps its empty list.
      if (it == options.end()) continue;
      // The options are copied and not moved in the other branch, because the same group may be
      // linked to further items that still need them.
      if (it->second.failure) entry.failure = it->second.failure;
      else group.options = it->second.options;
    }
  }
  return out;
}

}  // namespace korvane
