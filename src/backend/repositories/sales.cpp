/*
 * Writes sales with their lines and reads them back singly, as recent lists, by search or as
 * summed figures. insert_sale settles the header amounts, finds a free reference, inserts the
 * header and then its lines under the new id, and answers the rows as stored without a second
 * query. Lines normally go in by batches with the answer built from the input; a NaN among the
 * amounts sends them through a slower path that reads each row back. insert_sale opens no
 * transaction, so header and lines stand or fall together only within one the caller holds. The
 * column lists and the row readers are tied by position and must change together.
 */
#include "backend/repositories/sales.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "lib/json_fields.hpp"
#include "lib/numbers.hpp"

namespace korvane {

KORVANE_RECORD(SalesTransaction, field("id", &SalesTransaction::id), field("reference", &SalesTransaction::reference),
               field("subtotal", &SalesTransaction::subtotal),
               field("discount_total", &SalesTransaction::discount_total),
               field("tax_total", &SalesTransaction::tax_total), field("fee_total", &SalesTransaction::fee_total),
               field("total", &SalesTransaction::total),
               field("payment_method_code", &SalesTransaction::payment_method_code),
               field("payment_reference", &SalesTransaction::payment_reference),
               field("amount_paid", &SalesTransaction::amount_paid),
               field("change_amount", &SalesTransaction::change_amount), field("notes", &SalesTransaction::notes),
               field("breakdown_json", &SalesTransaction::breakdown_json),
               field("reprint_count", &SalesTransaction::reprint_count),
               field("last_reprinted_at", &SalesTransaction::last_reprinted_at),
               field("created_at", &SalesTransaction::created_at))

KORVANE_RECORD(SalesTransactionLine, field("id", &SalesTransactionLine::id),
               field("transaction_id", &SalesTransactionLine::transaction_id),
               field("item_id", &SalesTransactionLine::item_id),
               field("item_name", &SalesTransactionLine::item_name), field("unit", &SalesTransactionLine::unit),
               field("quantity", &SalesTransactionLine::quantity),
               field("unit_price", &SalesTransactionLine::unit_price),
               field("line_subtotal", &SalesTransactionLine::line_subtotal),
               field("discount_total", &SalesTransactionLine::discount_total),
               field("tax_total", &SalesTransactionLine::tax_total),
               field("fee_total", &SalesTransactionLine::fee_total),
               field("modifiers_json", &SalesTransactionLine::modifiers_json),
               field("line_total", &SalesTransactionLine::line_total))

KORVANE_RECORD(SaleDetail, field("transaction", &SaleDetail::transaction), field("lines", &SaleDetail::lines))

namespace {

// Used by the selects and by the RETURNING clause of the insert, so read_sale_row fits both. Its
// indexes are the positions in this list.
#define KORVANE_SALE_COLUMNS                                                                                   \
  "id, reference, subtotal, discount_total, tax_total, fee_total, total, payment_method_code, "              \
  "payment_reference, amount_paid, change_amount, notes, breakdown_json, reprint_count, last_reprinted_at, " \
  "created_at"
#define KORVANE_SALE_LINE_COLUMNS                                                                          \
  "id, transaction_id, item_id, item_name, unit, quantity, unit_price, line_subtotal, discount_total, " \
  "tax_total, fee_total, modifiers_json, line_total"

// An unknown id throws kNoRows rather than giving an empty sale; bump_reprint_count and
// get_sale_with_lines rely on that.
SalesTransaction get_sale_row(db::Connection& conn, std::int64_t id) {
  auto stmt = conn.prepare("SELECT " KORVANE_SALE_COLUMNS " FROM sales_transactions WHERE id = ?1");
  stmt.bind(1, id);
  if (!stmt.step()) throw db::DbError(db::kNoRows);
  return read_sale_row(stmt);
}

// A header total that is not above 0 is taken from the lines instead.
double header_total(double given, const std::vector<NewSaleLine>& lines, double NewSaleLine::*member) {
  // With 0 given and line amounts 50 and 25.5, the answer is 75.5. A negative or NaN value also
  // fails this test and is replaced by the sum; without lines the sum is 0.
  if (given > 0) return given;
  double sum = 0;
  for (const auto& l : lines) sum += l.*member;
  return sum;
}

std::uint64_t unix_millis_now() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  // A clock before 1970 would wrap round to a huge number in the unsigned type, so it counts as 0.
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// "TXN-<ms>", or the first number after it that no stored sale uses.
std::string next_free_reference(db::Connection& conn) {
  auto taken = conn.prepare("SELECT 1 FROM sales_transactions WHERE reference = ?1");
  // If TXN-1000 is taken, TXN-1001 is tried next, so two sales in the same millisecond get
  // different references. The search does not reserve the number; the sale has to be inserted
  // before another search is made.
  for (std::uint64_t n = unix_millis_now();; ++n) {
    std::string reference = "TXN-" + std::to_string(n);
    taken.reset();
    taken.bind(1, reference);
    if (!taken.step()) return reference;
  }
}

// A REAL column keeps what it is given except -0.0, which comes back as 0.0 (SQLite stores a whole
// real as an integer); a NaN is stored as NULL.
double as_stored_real(double v) { return v == 0 ? 0.0 : v; }

// Decides how the lines are written. A NaN comes back from the database as something else than
// what was given, so an answer copied from the input would differ from the stored row.
bool has_nan(const NewSaleLine& l) {
  for (double v : {l.quantity, l.unit_price, l.line_subtotal, l.discount_total, l.tax_total, l.fee_total,
                   l.line_total}) {
    if (std::isnan(v)) return true;
  }
  return false;
}

// Ends at VALUES so that one row of parameters or many can follow. The twelve columns set the
// order of the bindings in both ways of inserting; the id is left to the database.
#define KORVANE_LINE_INSERT                                                                                \
  "INSERT INTO sales_transaction_lines (transaction_id, item_id, item_name, unit, quantity, unit_price, " \
  "line_subtotal, discount_total, tax_total, fee_total, modifiers_json, line_total) VALUES "

// Each line answered as read back from its own insert: the stored typed values, whatever they are.
void insert_lines_one_by_one(db::Connection& conn, std::int64_t sale_id, const std::vector<NewSaleLine>& lines,
                             std::vector<SalesTransactionLine>& out) {
  // RETURNING hands back the row in the order read_sale_line_row expects, including the id it was
  // given.
  auto stmt = conn.prepare(KORVANE_LINE_INSERT "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12) "
                           "RETURNING " KORVANE_SALE_LINE_COLUMNS);
  out.reserve(lines.size());
  for (const auto& l : lines) {
    stmt.reset();
    stmt.bind_all(sale_id, l.item_id, l.item_name, l.unit, l.quantity, l.unit_price, l.line_subtotal,
                  l.discount_total, l.tax_total, l.fee_total, l.modifiers_json, l.line_total);
    if (!stmt.step()) throw db::DbError(db::kNoRows);
    out.push_back(read_sale_line_row(stmt));
    // The returned row has been read; this finishes the statement before it is reset for the next
    // line.
    stmt.run();
  }
}

// The insert text for a batch of that many rows, built once for every size and kept for the life
// of the program. `rows` must lie between 1 and kMostBatchRows: entry 0 is an empty string and the
// index is not checked.
const std::string& line_insert_sql(std::size_t rows) {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> v(db::kMostBatchRows + 1);
    // Each row takes 12 parameters, so a batch of 3 has 36.
    for (std::size_t k = 1; k <= db::kMostBatchRows; ++k) v[k] = KORVANE_LINE_INSERT + db::values_rows(k, 12);
    return v;
  }();
  return texts[rows];
}

// Lines with no NaN among their amounts, written in batches and answered from what was written: a
// batch's rows get consecutive ids (each one above the largest), the last being last_insert_rowid().
void insert_lines_in_batches(db::Connection& conn, std::int64_t sale_id, const std::vector<NewSaleLine>& lines,
                             std::vector<SalesTransactionLine>& out) {
  out.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size();) {
    // The size is chosen anew from what is left, so the last batch may be smaller and needs its
    // own statement text.
    const std::size_t rows = db::batch_rows(lines.size() - i);
    auto stmt = conn.prepare(line_insert_sql(rows));
    // Runs on across the rows of the batch instead of starting again: the first row takes
    // parameters 1 to 12, the second 13 to 24. The order of the calls below must match the
    // insert's column list.
    int p = 0;
    for (std::size_t k = i; k < i + rows; ++k) {
      const NewSaleLine& l = lines[k];
      stmt.bind(++p, sale_id);
      stmt.bind(++p, l.item_id);
      stmt.bind(++p, l.item_name);
      stmt.bind(++p, l.unit);
      stmt.bind(++p, l.quantity);
      stmt.bind(++p, l.unit_price);
      stmt.bind(++p, l.line_subtotal);
      stmt.bind(++p, l.discount_total);
      stmt.bind(++p, l.tax_total);
      stmt.bind(++p, l.fee_total);
      stmt.bind(++p, l.modifiers_json);
      stmt.bind(++p, l.line_total);
    }
    stmt.run();
    // Must be read before any other insert on this connection. If 3 rows were written and the last
    // id is 57, the first is 57 - 3 + 1 = 55.
    const std::int64_t first_id = conn.last_insert_rowid() - static_cast<std::int64_t>(rows) + 1;
    for (std::size_t k = i; k < i + rows; ++k) {
      const NewSaleLine& l = lines[k];
      SalesTransactionLine line;
      // Ids follow the order of the rows in the statement, so the line at offset 2 of a batch
      // starting at 55 has id 57.
      line.id = first_id + static_cast<std::int64_t>(k - i);
      line.transaction_id = sale_id;
      line.item_id = l.item_id;
      line.item_name = l.item_name;
      line.unit = l.unit;
      // The amounts go through as_stored_real so that the answer equals what a later select would
      // give; texts and ids are copied as they are.
      line.quantity = as_stored_real(l.quantity);
      line.unit_price = as_stored_real(l.unit_price);
      line.line_subtotal = as_stored_real(l.line_subtotal);
      line.discount_total = as_stored_real(l.discount_total);
      line.tax_total = as_stored_real(l.tax_total);
      line.fee_total = as_stored_real(l.fee_total);
      line.modifiers_json = l.modifiers_json;
      line.line_total = as_stored_real(l.line_total);
      out.push_back(std::move(line));
    }
    i += rows;
  }
}

}  // namespace

// Optional reads stand for the columns that may be NULL: payment reference, notes, breakdown and
// time of the last reprint.
SalesTransaction read_sale_row(const db::Statement& s) {
  SalesTransaction t;
  t.id = s.get_int(0);
  t.reference = s.get_text(1);
  t.subtotal = s.get_double(2);
  t.discount_total = s.get_double(3);
  t.tax_total = s.get_double(4);
  t.fee_total = s.get_double(5);
  t.total = s.get_double(6);
  t.payment_method_code = s.get_text(7);
  t.payment_reference = s.get_opt_text(8);
  t.amount_paid = s.get_double(9);
  t.change_amount = s.get_double(10);
  t.notes = s.get_opt_text(11);
  t.breakdown_json = s.get_opt_text(12);
  t.reprint_count = s.get_int(13);
  t.last_reprinted_at = s.get_opt_text(14);
  t.created_at = s.get_text(15);
  return t;
}

// Appends to `out` without clearing it, so a sale can be written into a larger text. The keys
// match the record definitions above and have to be kept in step with them by hand.
void append_sale_detail_json(std::string& out, const SaleDetail& sale) {
  const SalesTransaction& t = sale.transaction;
  JsonObjectText detail(out);
  // Both writers append to the same string, so the inner object must be closed before the outer
  // one writes its next key.
  JsonObjectText head(detail.key("transaction"));
  head.field("id", t.id)
      .field("reference", t.reference)
      .field("subtotal", t.subtotal)
      .field("discount_total", t.discount_total)
      .field("tax_total", t.tax_total)
      .field("fee_total", t.fee_total)
      .field("total", t.total)
      .field("payment_method_code", t.payment_method_code)
      .field("payment_reference", t.payment_reference)
      .field("amount_paid", t.amount_paid)
      .field("change_amount", t.change_amount)
      .field("notes", t.notes)
      .field("breakdown_json", t.breakdown_json)
      .field("reprint_count", t.reprint_count)
      .field("last_reprinted_at", t.last_reprinted_at)
      .field("created_at", t.created_at);
  head.close();
  // The array is written by hand around the line objects; a sale without lines gives "[]".
  detail.key("lines") += '[';
  for (std::size_t i = 0; i < sale.lines.size(); ++i) {
    const SalesTransactionLine& l = sale.lines[i];
    if (i) out += ',';
    JsonObjectText line(out);
    line.field("id", l.id)
        .field("transaction_id", l.transaction_id)
        .field("item_id", l.item_id)
        .field("item_name", l.item_name)
        .field("unit", l.unit)
        .field("quantity", l.quantity)
        .field("unit_price", l.unit_price)
        .field("line_subtotal", l.line_subtotal)
        .field("discount_total", l.discount_total)
        .field("tax_total", l.tax_total)
        .field("fee_total", l.fee_total)
        .field("modifiers_json", l.modifiers_json)
        .field("line_total", l.line_total);
    // Closed before the next pass, which puts its comma directly into `out`.
    line.close();
  }
  out += ']';
  detail.close();
}

SalesTransactionLine read_sale_line_row(const db::Statement& s) {
  SalesTransactionLine l;
  l.id = s.get_int(0);
  l.transaction_id = s.get_int(1);
  l.item_id = s.get_opt_int(2);
  l.item_name = s.get_text(3);
  l.unit = s.get_text(4);
  l.quantity = s.get_double(5);
  l.unit_price = s.get_double(6);
  l.line_subtotal = s.get_double(7);
  l.discount_total = s.get_double(8);
  l.tax_total = s.get_double(9);
  l.fee_total = s.get_double(10);
  l.modifiers_json = s.get_opt_text(11);
  l.line_total = s.get_double(12);
  return l;
}

SaleDetail insert_sale(db::Connection& conn, const NewSale& sale) {
  // Each header amount is settled by itself: a given total is kept even when the subtotal is
  // summed from the lines.
  const double subtotal = header_total(sale.subtotal, sale.lines, &NewSaleLine::line_subtotal);
  const double discount_total = header_total(sale.discount_total, sale.lines, &NewSaleLine::discount_total);
  const double tax_total = header_total(sale.tax_total, sale.lines, &NewSaleLine::tax_total);
  const double fee_total = header_total(sale.fee_total, sale.lines, &NewSaleLine::fee_total);
  const double total = header_total(sale.total, sale.lines, &NewSaleLine::line_total);
  // Worked in whole centavos so that binary fractions do not leak into the change: 100.00 paid on
  // 75.50 is 10000 - 7550 = 2450, stored as 24.5. A payment below the total gives 0, never a
  // negative change.
  const std::int64_t change_centavos = centavos_of(sale.amount_paid) - centavos_of(total);
  const double change = change_centavos > 0 ? static_cast<double>(change_centavos) / 100.0 : 0.0;
  const std::string reference = next_free_reference(conn);

  // The answer is the rows as written, taken from the inserts themselves.
  SaleDetail detail;
  {
    auto insert = conn.prepare(
        "INSERT INTO sales_transactions (reference, subtotal, discount_total, tax_total, fee_total, total, "
        "payment_method_code, payment_reference, amount_paid, change_amount, notes, breakdown_json, created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, CURRENT_TIMESTAMP) "
        "RETURNING " KORVANE_SALE_COLUMNS);
    insert.bind_all(reference, subtotal, discount_total, tax_total, fee_total, total, sale.payment_method_code,
                    sale.payment_reference, sale.amount_paid, change, sale.notes, sale.breakdown_json);
    if (!insert.step()) throw db::DbError(db::kNoRows);
    // The row brings the new id, the time stamp and the reprint count, which the insert did not
    // set itself.
    detail.transaction = read_sale_row(insert);
    // Finishes the header's insert before the line inserts begin.
    insert.run();
  }
  const std::int64_t sale_id = detail.transaction.id;
  // One NaN in one line sends all lines of the sale the slow way, which keeps them in order in the
  // answer.
  if (std::any_of(sale.lines.begin(), sale.lines.end(), has_nan)) {
    insert_lines_one_by_one(conn, sale_id, sale.lines, detail.lines);
  } else {
    insert_lines_in_batches(conn, sale_id, sale.lines, detail.lines);
  }
  return detail;
}

std::vector<SalesTransaction> select_recent_sales(db::Connection& conn, std::int64_t limit) {
  auto stmt = conn.prepare("SELECT " KORVANE_SALE_COLUMNS " FROM sales_transactions ORDER BY id DESC LIMIT ?1");
  stmt.bind(1, limit);
  std::vector<SalesTransaction> out;
  while (stmt.step()) out.push_back(read_sale_row(stmt));
  return out;
}

namespace {

// The first text after every text that begins with `prefix` (byte order): the prefix with its last byte
// raised by one. UTF-8 text never holds the byte 0xFF, so the last byte can always be raised.
std::string prefix_end(std::string prefix) {
  // "TXN-17" becomes "TXN-18", so the range from the first up to but not including the second
  // holds TXN-17, TXN-170 and TXN-1799. The prefix must not be empty, as back() needs a byte;
  // search_sales checks that first.
  prefix.back() = static_cast<char>(static_cast<unsigned char>(prefix.back()) + 1);
  return prefix;
}

}  // namespace

// The filters are joined with AND and each is left out when not given; with none, the newest sales
// are answered up to the limit. An empty reference prefix counts as not given.
std::vector<SalesTransaction> search_sales(db::Connection& conn, const SaleSearch& search, std::int64_t limit) {
  const bool by_reference = search.reference_prefix && !search.reference_prefix->empty();
  // The condition that is true for every row lets each filter below begin with AND, whichever
  // comes first.
  std::string sql = "SELECT " KORVANE_SALE_COLUMNS " FROM sales_transactions WHERE 1 = 1";
  // A range instead of LIKE takes "%" and "_" in the prefix as plain characters and respects upper
  // and lower case. The parameter numbers are fixed, so a left-out filter leaves a gap in them
  // without moving the others.
  if (by_reference) sql += " AND reference >= ?1 AND reference < ?2";
  // The lower bound is included and the upper one is not, so adjoining periods do not count a sale
  // twice.
  if (search.created_from) sql += " AND created_at >= ?3";
  if (search.created_before) sql += " AND created_at < ?4";
  // References sort as text, not as numbers: TXN-9 comes before TXN-10 in this falling order.
  // Otherwise the id decides between sales of the same second.
  sql += by_reference ? " ORDER BY reference DESC" : " ORDER BY created_at DESC, id DESC";
  sql += " LIMIT ?5";
  auto stmt = conn.prepare(sql);
  // The same conditions as in building the text: a value is bound only when its parameter is in
  // the statement.
  if (by_reference) {
    stmt.bind(1, *search.reference_prefix);
    stmt.bind(2, prefix_end(*search.reference_prefix));
  }
  if (search.created_from) stmt.bind(3, *search.created_from);
  if (search.created_before) stmt.bind(4, *search.created_before);
  stmt.bind(5, limit);
  std::vector<SalesTransaction> out;
  while (stmt.step()) out.push_back(read_sale_row(stmt));
  return out;
}

// Both days are included, and they are days of a clock eight hours ahead of the stored UTC times.
// Without sales the count and the total are 0.
SalesFigures sales_figures_of_days(db::Connection& conn, const std::string& first, const std::string& last) {
  // The first two conditions compare the bare column and cut the rows down with a margin; the last
  // decides exactly. For the 10th alone they pass times from the 9th up to the end of the 11th. A
  // sale stored at 17:00 on the 9th counts, being 01:00 on the 10th there; one at 17:00 on the
  // 10th does not.
  auto stmt = conn.prepare(
      "SELECT total FROM sales_transactions "
      "WHERE created_at >= date(?1, '-1 day') AND created_at < date(?2, '+2 days') "
      "AND date(created_at, '+8 hours') BETWEEN ?1 AND ?2");  // a sum: no order needed
  stmt.bind_all(first, last);
  std::int64_t centavos = 0;
  SalesFigures out;
  while (stmt.step()) {
    // Each total is turned into whole centavos before adding, so many small amounts do not gather
    // rounding errors: 0.1 and 0.2 add up as 10 + 20 = 30, answered as 0.3.
    centavos += centavos_of(stmt.get_double(0));
    ++out.count;
  }
  out.total = static_cast<double>(centavos) / 100.0;
  return out;
}

SaleDetail get_sale_with_lines(db::Connection& conn, std::int64_t id) {
  SaleDetail detail;
  // Read first, so an unknown id throws before the lines are looked up.
  detail.transaction = get_sale_row(conn, id);
  // Rising ids give the lines in the order insert_sale received them.
  auto stmt = conn.prepare("SELECT " KORVANE_SALE_LINE_COLUMNS
                           " FROM sales_transaction_lines WHERE transaction_id = ?1 ORDER BY id ASC");
  stmt.bind(1, id);
  while (stmt.step()) detail.lines.push_back(read_sale_line_row(stmt));
  return detail;
}

SalesTransaction bump_reprint_count(db::Connection& conn, std::int64_t id) {
  // A NULL count is taken as 0, so the first reprint gives 1; NULL + 1 would stay NULL. The sum is
  // made within the update, not from a value read earlier.
  conn.prepare(
          "UPDATE sales_transactions SET reprint_count = COALESCE(reprint_count, 0) + 1, "
          "last_reprinted_at = CURRENT_TIMESTAMP WHERE id = ?1")
      .bind_all(id)
      .run();
  // For an unknown id the update changes no row and this read throws kNoRows.
  return get_sale_row(conn, id);
}

}  // namespace korvane
