/*
 * Turns a cart into a stored sale, writes its kiosk receipt and answers the sales history. A
 * checkout first tests the request itself, then opens a transaction and reads payment methods,
 * rules and items inside it. Its lines are resolved and counted against stock one by one, priced
 * together, and compared with the expected and the paid amounts. Only then are the stock
 * movements, the sale and the kiosk records written, in that order, because the kiosk records need
 * the stored sale's id and reference. A refusal at any point before the commit leaves nothing
 * behind.
 */
#include "backend/services/checkout_service.hpp"

#include <cmath>
#include <cstdint>
#include <map>

#include "backend/repositories/inventory.hpp"
#include "backend/repositories/kiosk_orders.hpp"
#include "backend/repositories/kiosk_sessions.hpp"
#include "backend/repositories/payments.hpp"
#include "lib/list_limit.hpp"
#include "lib/numbers.hpp"
#include "lib/text.hpp"

namespace korvane {

KORVANE_RECORD(CheckoutRequest, field("payment_method_code", &CheckoutRequest::payment_method_code),
               field("payment_reference", &CheckoutRequest::payment_reference),
               field("kiosk_session_id", &CheckoutRequest::kiosk_session_id),
               field("kiosk_order_id", &CheckoutRequest::kiosk_order_id),
               field("amount_paid", &CheckoutRequest::amount_paid), field("notes", &CheckoutRequest::notes),
               field("lines", &CheckoutRequest::lines))

namespace {

std::string in_quotes(const std::string& name) { return "'" + name + "'"; }

// ---- cart-wide stock ----

// What the cart takes of each item so far, lines and linked add-ons together.
class CartStockUse {
 public:
  explicit CartStockUse(db::Connection& conn) : conn_(conn) {}

  // Adds to the item's running total before comparing, so lines of the same item count together:
  // with 5 in stock, two lines of 3 reach 6 and the second is refused. The message names the whole
  // stock, not what the earlier lines left of it.
  void take_line(const ResolvedCartLine& line) {
    Use& use = use_of(line.item.id, line.item.stock_qty);
    use.taken += line.quantity;
    if (use.taken > use.stock) {
      throw CommandError("Insufficient stock for " + in_quotes(line.item.name) + ". Available: " +
                         format_number(line.item.stock_qty) + " " + line.item.unit + ".");
    }
  }

  // An item that no line or add-on has touched yet is read from the database here, since an add-on
  // use carries no stock figure. A linked item that no longer exists counts as stock 0, so the
  // add-on is refused as out of stock.
  void take_addon(const AddonStockUse& addon) {
    auto it = uses_.find(addon.inventory_item_id);
    if (it == uses_.end()) {
      auto item = get_inventory_item(conn_, addon.inventory_item_id);
      it = uses_.emplace(addon.inventory_item_id, Use{item ? item->stock_qty : 0.0, 0.0}).first;
    }
    Use& use = it->second;
    use.taken += addon.quantity;
    // The margin absorbs rounding in sums of fractions: three uses of 0.1 add up to
    // 0.30000000000000004, which a plain comparison would refuse against a stock of 0.3.
    if (use.taken > use.stock + 1e-6) {
      throw CommandError(in_quotes(addon.name) + " does not have enough stock. Available: " + format_number(use.stock) +
                         ".");
    }
  }

 private:
  // The stock stays as it was when the item was first met; taken grows with the cart.
  struct Use {
    double stock = 0;
    double taken = 0;
  };
  // An item already present keeps its entry: try_emplace then ignores the new value, so the
  // quantity taken so far is not reset to 0.
  Use& use_of(std::int64_t item_id, double stock) { return uses_.try_emplace(item_id, Use{stock, 0.0}).first->second; }

  db::Connection& conn_;
  std::map<std::int64_t, Use> uses_;
};

// Turns a failure to write the JSON, such as text that is not UTF-8, into a refusal. Within a
// checkout this undoes the sale, whereas sale_breakdown_text lets the sale go on without its
// breakdown.
std::string dump_or_fail(const json& value) {
  try {
    return value.dump();
  } catch (const json::exception& e) {
    throw CommandError(e.what());
  }
}

}  // namespace

CheckoutRequest checkout_request_from_value(const json& value) { return read_record<CheckoutRequest>(value); }

// ---- the checkout ----

std::optional<std::string> sale_breakdown_text(const std::vector<CatalogCharge>& charges,
                                               const std::vector<CatalogDiscount>& discounts,
                                               const CartTotals& totals,
                                               const std::optional<std::string>& payment_reference) {
  json breakdown = json::object();  // members in the order of their keys' bytes
  json& applied_charges = breakdown["applied_charges"] = json::array();
  for (const auto& c : charges) applied_charges.push_back(charge_to_value(c));
  json& applied_discounts = breakdown["applied_discounts"] = json::array();
  for (const auto& d : discounts) applied_discounts.push_back(discount_to_value(d));
  breakdown["cart_discount_total"] = totals.cart_discount_total;
  breakdown["discount_total"] = totals.discount_total;
  breakdown["fee_total"] = totals.fee_total;
  // Written as null when there is none, so the member is present in every breakdown.
  breakdown["payment_reference"] = payment_reference ? json(*payment_reference) : json(nullptr);
  breakdown["subtotal"] = totals.subtotal;
  breakdown["tax_total"] = totals.tax_total;
  try {
    return breakdown.dump();
  } catch (const json::exception&) {
    return std::nullopt;  // a text that is not UTF-8: the sale is stored without its breakdown
  }
}

// The tests before the transaction need nothing but the request. From there on a throw leaves the
// transaction uncommitted, so stock movements, sale, receipt and served order stand or fall
// together.
SaleDetail run_checkout(db::Connection& conn, const CheckoutRequest& request, std::optional<double> expected_total) {
  if (request.lines.empty()) throw CommandError("Cart is empty.");
  const std::string code = normalize_method_code(request.payment_method_code);
  if (code.empty()) throw CommandError("Payment method is required.");
  const std::optional<std::string> payment_reference = text::trim_to_option(request.payment_reference);
  const std::optional<std::string> kiosk_session_id = text::trim_to_option(request.kiosk_session_id);
  std::optional<std::int64_t> kiosk_order_id;
  // An id of 0 or below is treated as no kiosk order.
  if (request.kiosk_order_id && *request.kiosk_order_id > 0) kiosk_order_id = request.kiosk_order_id;

  db::Transaction tx(conn);  // rolled back on any failure below
  const std::vector<PaymentMethod> methods = load_enabled_payment_methods(conn);
  // Points into methods, which must stay alive and unchanged while the display name is still
  // needed for the stock notes below.
  const PaymentMethod* method = nullptr;
  for (const auto& m : methods) {
    if (m.method_code == code) {
      method = &m;
      break;
    }
  }
  // Only enabled methods were loaded, so an unknown code gets this same answer.
  if (!method) throw CommandError("Selected payment method is disabled.");
  if (method->requires_reference && !payment_reference) {
    throw CommandError(method->display_name + " requires a payment reference number.");
  }

  const std::vector<CatalogDiscount> discounts = list_discounts(conn, false);
  const std::vector<CatalogCharge> charges = list_charges(conn, false);
  // Ids are collected first so that items and modifier groups are loaded once for the whole cart,
  // not line by line.
  std::vector<std::int64_t> item_ids;
  item_ids.reserve(request.lines.size());
  for (const auto& input : request.lines) item_ids.push_back(input.item_id);
  const ItemsById items = load_items_by_id(conn, item_ids);
  const ItemModifierGroups groups = load_active_item_modifiers(conn, item_ids);

  std::vector<PricedCartLine> lines;
  lines.reserve(request.lines.size());
  CartStockUse stock(conn);
  for (const auto& input : request.lines) {
    ResolvedCartLine resolved = resolve_cart_line(input, items, groups);
    // Stock is counted before the moves below, which empty the name, the unit and the add-on list
    // that the count and its messages read.
    stock.take_line(resolved);
    for (const auto& use : resolved.addon_stock_uses) stock.take_addon(use);
    PricedCartLine line;
    line.item_id = resolved.item.id;
    line.item_name = std::move(resolved.item.name);
    line.unit = std::move(resolved.item.unit);
    line.addon_stock_uses = std::move(resolved.addon_stock_uses);
    line.modifiers_json = std::move(resolved.modifiers_json);
    line.quantity = resolved.quantity;
    line.unit_price = resolved.unit_price;
    line.line_subtotal = resolved.line_subtotal;
    lines.push_back(std::move(line));
  }

  // The loop above sets no discount, tax, fee or total on the lines, so pricing has to come before
  // the sale lines are built from them.
  const CartTotals totals = price_cart(lines, discounts, charges);
  if (!within_amount_limit(request.amount_paid)) {
    throw CommandError(std::string("Amount paid must be less than ") + kAmountLimitText + ".");
  }
  // A screen that priced the cart earlier (a held order, a catalog read before the owner's change) may show
  // another total than the one due now: the sale waits until the cashier has seen the new one.
  if (expected_total && centavos_of(*expected_total) != centavos_of(totals.total)) {
    throw CommandError("Prices changed since the cart was priced: the total due is now " + money_text(totals.total) +
                       ", not " + money_text(*expected_total) + ". Check the cart and take the payment again.");
  }
  // Compared as the counter shows them, to the centavo: the shown total pays a total with a fraction of a centavo.
  if (centavos_of(totals.total) > centavos_of(request.amount_paid)) {
    throw CommandError("Amount paid (" + money_text(request.amount_paid) + " ) is less than total due (" +
                       money_text(totals.total) + ").");
  }

  const std::string note = "sale via " + method->display_name;
  // Room for one add-on per line is an estimate; the list grows if there are more.
  std::vector<StockChange> stock_changes;
  stock_changes.reserve(lines.size() * 2);
  // Quantities are negated because a sale takes stock away: selling 2 records -2.
  for (const auto& line : lines) stock_changes.push_back({line.item_id, "sale", -line.quantity, std::nullopt, note});
  // Add-on uses get entries of their own, with the add-on's name in the note, such as "sale via
  // Cash (Cheese)" for a method shown as Cash. An item sold both as a line and as an add-on
  // therefore has separate movements.
  for (const auto& line : lines) {
    for (const auto& use : line.addon_stock_uses) {
      stock_changes.push_back(
          {use.inventory_item_id, "sale-addon", -use.quantity, std::nullopt, note + " (" + use.name + ")"});
    }
  }
  record_stock_movements(conn, stock_changes);

  NewSale sale;
  sale.payment_method_code = code;
  sale.lines.reserve(lines.size());
  for (const auto& l : lines) {
    // Filled by position, with several amounts side by side: a change in the order of
    // NewSaleLine's members must be followed here, as swapped amounts would still compile.
    sale.lines.push_back(NewSaleLine{l.item_id, l.item_name, l.unit, l.quantity, l.unit_price, l.line_subtotal,
                                     l.discount_total, l.tax_total, l.fee_total, l.modifiers_json, l.line_total});
  }
  sale.payment_reference = payment_reference;
  sale.notes = request.notes;
  sale.breakdown_json = sale_breakdown_text(charges, discounts, totals, payment_reference);
  sale.amount_paid = request.amount_paid;
  sale.subtotal = totals.subtotal;
  sale.discount_total = totals.discount_total;
  sale.tax_total = totals.tax_total;
  sale.fee_total = totals.fee_total;
  sale.total = totals.total;

  SaleDetail detail = insert_sale(conn, sale);
  // The two kiosk steps are independent: a request may name a session, an order, both or neither.
  if (kiosk_session_id) insert_kiosk_session_receipt(conn, *kiosk_session_id, detail);
  if (kiosk_order_id) mark_kiosk_order_served(conn, *kiosk_order_id, detail.transaction.id);
  tx.commit();
  return detail;
}

// Builds the receipt from the sale as stored, not from the request, so it carries the id,
// reference and time given to the sale.
void insert_kiosk_session_receipt(db::Connection& conn, const std::string& session_id, const SaleDetail& sale) {
  const SalesTransaction& t = sale.transaction;
  json payload = json::object();
  payload["created_at"] = t.created_at;
  payload["discount_total"] = t.discount_total;
  payload["fee_total"] = t.fee_total;
  payload["lines"] = json::array();
  for (const auto& line : sale.lines) payload["lines"].push_back(to_json_value(line));
  payload["payment_method_code"] = t.payment_method_code;
  payload["payment_reference"] = t.payment_reference ? json(*t.payment_reference) : json(nullptr);
  // The QR code carries the plain sale reference, the same text as the reference member.
  payload["receipt_qr_payload"] = t.reference;
  payload["reference"] = t.reference;
  payload["subtotal"] = t.subtotal;
  payload["tax_total"] = t.tax_total;
  payload["total"] = t.total;
  payload["transaction_id"] = t.id;
  // Calls the overload that takes the id, reference and finished text; it is not a recursion.
  insert_kiosk_session_receipt(conn, std::string_view(session_id), t.id, t.reference, dump_or_fail(payload));
}

// ---- sales history ----

std::vector<SalesTransaction> load_recent_sales(db::Connection& conn, std::optional<std::int64_t> limit,
                                                const std::optional<std::string>& search,
                                                const std::optional<std::string>& created_from,
                                                const std::optional<std::string>& created_before) {
  // 30 unless asked (also for 0 or below), and 500 at most.
  constexpr ListLimit kSalesListLimit{30, 30, 500};
  const std::int64_t n = kSalesListLimit(limit);
  SaleSearch query;
  if (search) {
    // References are written in capitals ("TXN-..."): a typed "txn-17" finds them.
    std::string text = text::trim(*search);
    // Changes the letters a to z and leaves digits, dashes and the bytes of other characters
    // alone, so "txn-17" becomes "TXN-17".
    for (char& ch : text) {
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    // A blank search sets no prefix, so on its own it gives the plain list of recent sales.
    if (!text.empty()) query.reference_prefix = std::move(text);
  }
  query.created_from = created_from;
  query.created_before = created_before;
  // With no condition at all the newest sales are read directly; a single prefix or date bound is
  // enough to go through the search. Both ways keep to the same limit.
  if (!query.reference_prefix && !query.created_from && !query.created_before) return select_recent_sales(conn, n);
  return search_sales(conn, query, n);
}

}  // namespace korvane
