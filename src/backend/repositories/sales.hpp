#pragma once
// Stored sales and their lines: records, the writer of new sales and the readers of history.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/database/sqlite.hpp"
#include "lib/records.hpp"

namespace korvane {

struct SalesTransaction {
  std::int64_t id = 0;
  std::string reference;
  double subtotal = 0;
  double discount_total = 0;
  double tax_total = 0;
  double fee_total = 0;
  double total = 0;
  std::string payment_method_code;
  std::optional<std::string> payment_reference;
  double amount_paid = 0;
  double change_amount = 0;
  std::optional<std::string> notes;
  std::optional<std::string> breakdown_json;
  std::int64_t reprint_count = 0;
  std::optional<std::string> last_reprinted_at;
  std::string created_at;
};

struct SalesTransactionLine {
  std::int64_t id = 0;
  std::int64_t transaction_id = 0;
  std::optional<std::int64_t> item_id;
  std::string item_name;
  std::string unit;
  double quantity = 0;
  double unit_price = 0;
  double line_subtotal = 0;
  double discount_total = 0;
  double tax_total = 0;
  double fee_total = 0;
  std::optional<std::string> modifiers_json;
  double line_total = 0;
};

// A sale with its lines in cart order, answered as {"transaction": ..., "lines": [...]}.
struct SaleDetail {
  SalesTransaction transaction;
  std::vector<SalesTransactionLine> lines;
};

// A line as the checkout hands it over (a stored line without its two ids).
struct NewSaleLine {
  std::optional<std::int64_t> item_id;
  std::string item_name;
  std::string unit;
  double quantity = 0;
  double unit_price = 0;
  double line_subtotal = 0;
  double discount_total = 0;
  double tax_total = 0;
  double fee_total = 0;
  std::optional<std::string> modifiers_json;
  double line_total = 0;
};

struct NewSale {
  std::string payment_method_code;
  std::vector<NewSaleLine> lines;
  std::optional<std::string> payment_reference;
  std::optional<std::string> notes;
  std::optional<std::string> breakdown_json;
  double amount_paid = 0;
  double subtotal = 0;
  double discount_total = 0;
  double tax_total = 0;
  double fee_total = 0;
  double total = 0;
};

template <>
const RecordSpec<SalesTransaction>& record_spec<SalesTransaction>();
template <>
const RecordSpec<SalesTransactionLine>& record_spec<SalesTransactionLine>();
template <>
const RecordSpec<SaleDetail>& record_spec<SaleDetail>();


// Writes the sale and its lines inside the caller's transaction and answers the stored sale. The change is
// what the amount paid exceeds the total by, both to the centavo: paying the total as shown leaves none.
// The totals themselves are stored as priced.
// The reference is "TXN-" and the current Unix time in milliseconds, or the next free number after it
// when a sale already holds that reference.
SaleDetail insert_sale(db::Connection& conn, const NewSale& sale);
// The newest sales first (highest id), at most `limit`.
std::vector<SalesTransaction> select_recent_sales(db::Connection& conn, std::int64_t limit);

// What a search of the whole sales history asks for; an absent part does not narrow.
struct SaleSearch {
  // The beginning of the reference, compared byte for byte (the caller settles case).
  std::optional<std::string> reference_prefix;
  // created_at bounds: from inclusive, before exclusive, in created_at's own text form.
  std::optional<std::string> created_from;
  std::optional<std::string> created_before;
};
// Sales matching every given part, at most `limit`: by reference (highest first) when a reference is
// given, else newest first by time. Both read an index and stop at the limit.
std::vector<SalesTransaction> search_sales(db::Connection& conn, const SaleSearch& search, std::int64_t limit);
// The sales of a range of Manila calendar days (UTC+8): their count and their totals summed to the centavo.
struct SalesFigures {
  double total = 0;
  std::int64_t count = 0;
};
// `first` and `last` are "YYYY-MM-DD" day keys, both included. The stored stamps are UTC (a stamp with its
// own zone is read in it); the time index narrows the rows to the range widened by a day on each side.
SalesFigures sales_figures_of_days(db::Connection& conn, const std::string& first, const std::string& last);
// The sale with its lines; db::kNoRows when no sale has that id.
SaleDetail get_sale_with_lines(db::Connection& conn, std::int64_t id);
// Counts one more reprint and answers the sale header; db::kNoRows when no sale has that id.
SalesTransaction bump_reprint_count(db::Connection& conn, std::int64_t id);

SalesTransaction read_sale_row(const db::Statement& stmt);
SalesTransactionLine read_sale_line_row(const db::Statement& stmt);

// The sale's answer text, byte for byte to_ojson(sale).dump(); throws InvalidUtf8 (lib/json_writer.hpp)
// for a text that dump() would refuse.
void append_sale_detail_json(std::string& out, const SaleDetail& sale);

}  // namespace korvane
