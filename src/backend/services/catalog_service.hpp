#pragma once
// The rules of the catalog's saves: each normalises and tests its whole input before the first write
// (throwing CommandError with the refusal's text) and answers the row read back.
#include <cstdint>

#include "backend/database/sqlite.hpp"
#include "backend/repositories/catalog.hpp"

namespace korvane {

CatalogCategory validate_and_save_category(db::Connection& conn, CatalogCategoryInput in);
CatalogDiscount validate_and_save_discount(db::Connection& conn, CatalogDiscountInput in);
CatalogCharge validate_and_save_charge(db::Connection& conn, CatalogChargeInput in);
CatalogModifier validate_and_save_modifier(db::Connection& conn, CatalogModifierInput in);
// Deletes a modifier group; fails with "Modifier not found." when there is none with the id.
void remove_modifier(db::Connection& conn, std::int64_t id);

}  // namespace korvane
