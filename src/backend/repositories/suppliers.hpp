#pragma once
// SQL of the suppliers the shop buys stock from. Every function takes the open connection; failures
// are db::DbError.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/database/sqlite.hpp"
#include "lib/records.hpp"

namespace korvane {

struct Supplier {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::string> contact_person;
  std::optional<std::string> phone;
  std::optional<std::string> email;
  std::optional<std::string> address;
  std::optional<std::string> notes;
  bool is_active = true;
  std::string created_at;
};
template <>
const RecordSpec<Supplier>& record_spec<Supplier>();

struct SupplierInput {
  std::string name;
  std::optional<std::string> contact_person;
  std::optional<std::string> phone;
  std::optional<std::string> email;
  std::optional<std::string> address;
  std::optional<std::string> notes;
  bool is_active = true;
};
template <>
const RecordSpec<SupplierInput>& record_spec<SupplierInput>();

// Suppliers whose name, contact person or phone contains the trimmed search (LIKE, see
// like_search.hpp); active ones first, then by name.
std::vector<Supplier> search_suppliers(db::Connection& conn, const std::optional<std::string>& search);
// Stores the input as sent (texts untrimmed) and answers the row read back.
Supplier insert_supplier(db::Connection& conn, const SupplierInput& input);
std::optional<Supplier> get_supplier(db::Connection& conn, std::int64_t id);
// Writes all seven input columns; false when no row has the id.
bool update_supplier_row(db::Connection& conn, std::int64_t id, const SupplierInput& input);
bool delete_supplier_row(db::Connection& conn, std::int64_t id);
// Purchase orders of any status that name the supplier.
std::int64_t count_supplier_purchase_orders(db::Connection& conn, std::int64_t supplier_id);

}  // namespace korvane
