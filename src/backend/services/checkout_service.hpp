#pragma once
// The checkout: the sale request, the sale transaction with its kiosk hand-off and the breakdown stored
// with it, and the bodies of the sales history commands. Line pricing is in sale_pricing.hpp, the add-on
// payload in modifier_payload.hpp.
//
// Errors: a refusal throws CommandError with its text; a database failure throws db::DbError with the
// database's text. Nothing here opens a transaction except run_checkout.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/database/sqlite.hpp"
#include "backend/repositories/catalog.hpp"
#include "backend/repositories/sales.hpp"
#include "backend/services/sale_pricing.hpp"
#include "lib/records.hpp"

namespace korvane {

struct CheckoutRequest {
  std::string payment_method_code;
  std::optional<std::string> payment_reference;
  std::optional<std::string> kiosk_session_id;
  std::optional<std::int64_t> kiosk_order_id;
  double amount_paid = 0;
  std::optional<std::string> notes;
  std::vector<CheckoutLineInput> lines;
};

template <>
const RecordSpec<CheckoutRequest>& record_spec<CheckoutRequest>();

// Reads a request from a JSON value (object or array form); throws DecodeError with the reader's text.
CheckoutRequest checkout_request_from_value(const json& value);

// The breakdown stored with a sale: every active charge and discount as read, the totals and the
// payment reference, as one JSON object with its members (and theirs) in the order of their keys.
// None when a text in it is not valid UTF-8 (the sale is then stored without a breakdown).
std::optional<std::string> sale_breakdown_text(const std::vector<CatalogCharge>& charges,
                                               const std::vector<CatalogDiscount>& discounts,
                                               const CartTotals& totals,
                                               const std::optional<std::string>& payment_reference);

// ---- the checkout and the sales history ----

// Rings up a sale in one immediate transaction and answers it as stored. With an expected total (the total
// the screen showed), a sale whose total due differs from it by a centavo or more is refused and not stored.
SaleDetail run_checkout(db::Connection& conn, const CheckoutRequest& request,
                        std::optional<double> expected_total = std::nullopt);

// Kiosk hand-off, inside the checkout's transaction: files the sale's receipt for the session (the
// serving of the kiosk order is mark_kiosk_order_served of the kiosk orders).
void insert_kiosk_session_receipt(db::Connection& conn, const std::string& session_id, const SaleDetail& sale);

// Newest first; a limit of none or 0 and below gives 30, above 500 gives 500. A search (the trimmed text,
// matched case-blind against the beginning of the reference) or a created_at bound looks through every sale
// instead of the newest ones.
std::vector<SalesTransaction> load_recent_sales(db::Connection& conn, std::optional<std::int64_t> limit,
                                                const std::optional<std::string>& search = std::nullopt,
                                                const std::optional<std::string>& created_from = std::nullopt,
                                                const std::optional<std::string>& created_before = std::nullopt);

}  // namespace korvane
