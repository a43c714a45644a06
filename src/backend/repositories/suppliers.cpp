/*
 * Reads and writes the suppliers table through prepared statements on the caller's connection.
 * Searches and single lookups share one column list and one row reader, so a supplier is built the
 * same way on both paths. An insert goes through the lookup too, to answer what the database
 * stored. Update and delete report through the connection's change count whether a row was hit.
 */
#include "backend/repositories/suppliers.hpp"

#include "backend/repositories/like_search.hpp"

namespace korvane {

KORVANE_RECORD(Supplier, field("id", &Supplier::id), field("name", &Supplier::name),
               field("contact_person", &Supplier::contact_person), field("phone", &Supplier::phone),
               field("email", &Supplier::email), field("address", &Supplier::address),
               field("notes", &Supplier::notes), field("is_active", &Supplier::is_active),
               field("created_at", &Supplier::created_at))

KORVANE_RECORD(SupplierInput, field("name", &SupplierInput::name),
               field("contact_person", &SupplierInput::contact_person), field("phone", &SupplierInput::phone),
               field("email", &SupplierInput::email), field("address", &SupplierInput::address),
               field("notes", &SupplierInput::notes), field("is_active", &SupplierInput::is_active))

namespace {

// A macro rather than a constant, so that the compiler can join it to the WHERE literal that
// follows. The column order is fixed by the indexes in read_supplier_row: change both together.
#define KORVANE_SUPPLIER_SELECT \
  "SELECT id, name, contact_person, phone, email, address, notes, is_active, created_at FROM suppliers"

// Needs a statement whose last step() gave a row. Columns are read by position, from 0 (id) to 8
// (created_at).
Supplier read_supplier_row(const db::Statement& s) {
  Supplier out;
  out.id = s.get_int(0);
  out.name = s.get_text(1);
  out.contact_person = s.get_opt_text(2);
  out.phone = s.get_opt_text(3);
  out.email = s.get_opt_text(4);
  out.address = s.get_opt_text(5);
  out.notes = s.get_opt_text(6);
  out.is_active = s.get_bool(7);
  out.created_at = s.get_text(8);
  return out;
}

}  // namespace

std::vector<Supplier> search_suppliers(db::Connection& conn, const std::optional<std::string>& search) {
  const LikeSearch q = like_search(search);
  // One pattern, ?2, serves all three columns, and a null contact person or phone is compared as
  // empty text. The final id keeps suppliers of equal state and name in a stable order.
  auto stmt = conn.prepare(KORVANE_SUPPLIER_SELECT
                           " WHERE (?1 = '' OR name LIKE ?2 OR COALESCE(contact_person, '') LIKE ?2"
                           " OR COALESCE(phone, '') LIKE ?2)"
                           " ORDER BY is_active DESC, name ASC, id ASC");
  stmt.bind_all(q.text, q.pattern);
  std::vector<Supplier> out;
  while (stmt.step()) out.push_back(read_supplier_row(stmt));
  return out;
}

Supplier insert_supplier(db::Connection& conn, const SupplierInput& in) {
  conn.prepare(
          "INSERT INTO suppliers (name, contact_person, phone, email, address, notes, is_active, created_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, CURRENT_TIMESTAMP)")
      .bind_all(in.name, in.contact_person, in.phone, in.email, in.address, in.notes, in.is_active)
      .run();
  // The new id is known only to this connection and must be taken before another insert on it.
  // Reading back also fetches the created_at set by the SQL.
  auto stored = get_supplier(conn, conn.last_insert_rowid());
  if (!stored) throw db::DbError(db::kNoRows);
  return *stored;
}

std::optional<Supplier> get_supplier(db::Connection& conn, std::int64_t id) {
  auto stmt = conn.prepare(KORVANE_SUPPLIER_SELECT " WHERE id = ?1");
  stmt.bind(1, id);
  if (!stmt.step()) return std::nullopt;
  return read_supplier_row(stmt);
}

bool update_supplier_row(db::Connection& conn, std::int64_t id, const SupplierInput& in) {
  conn.prepare(
          "UPDATE suppliers SET name = ?1, contact_person = ?2, phone = ?3, email = ?4, address = ?5, notes = ?6, "
          "is_active = ?7 WHERE id = ?8")
      .bind_all(in.name, in.contact_person, in.phone, in.email, in.address, in.notes, in.is_active, id)
      .run();
  // SQLite counts matched rows, so saving unchanged values still answers true.
  return conn.changes() > 0;
}

bool delete_supplier_row(db::Connection& conn, std::int64_t id) {
  conn.prepare("DELETE FROM suppliers WHERE id = ?1").bind(1, id).run();
  return conn.changes() > 0;
}

std::int64_t count_supplier_purchase_orders(db::Connection& conn, std::int64_t supplier_id) {
  auto stmt = conn.prepare("SELECT COUNT(1) FROM purchase_orders WHERE supplier_id = ?1");
  stmt.bind(1, supplier_id);
  // COUNT without GROUP BY yields one row even for no orders, so a missing row is an error and not
  // a zero.
  if (!stmt.step()) throw db::DbError(db::kNoRows);
  return stmt.get_int(0);
}

}  // namespace korvane
