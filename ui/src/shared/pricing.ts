// Prices a cart the way the back end prices the sale it becomes: add-ons with negative deltas counted as 0, a
// unit price of at least 0, the active item and cart discounts, the item and overall charges (taxes and fees),
// spread over the lines and summed in line order, with nothing rounded. Checkout and the kiosk show these
// amounts before the sale; the sale then stores the same numbers. Its twin in the back end is
// src/backend/services/sale_pricing.cpp (the pricing agreement test holds the two together).
import type { CatalogCharge, CatalogDiscount } from "../api/types";

/** One line as the pricing needs it. */
export interface PricingLineInput {
  item_id: number;
  quantity: number;
  /** The item's price plus its add-ons per unit, as `saleUnitPrice` computes it. */
  unit_price: number;
}

export interface PricedLine {
  item_id: number;
  quantity: number;
  unit_price: number;
  line_subtotal: number;
  discount_total: number;
  tax_total: number;
  fee_total: number;
  line_total: number;
}

export interface CartPricing {
  lines: PricedLine[];
  subtotal: number;
  discount_total: number;
  tax_total: number;
  fee_total: number;
  total: number;
  cart_discount_total: number;
}

export type PricingDiscount = Pick<
  CatalogDiscount,
  "scope" | "target_item_id" | "discount_type" | "value" | "min_purchase"
>;
export type PricingCharge = Pick<
  CatalogCharge,
  "scope" | "target_item_id" | "charge_type" | "rate_percent" | "fixed_amount"
>;

const notBelowZero = (v: number): number => (v < 0 || Number.isNaN(v) ? 0 : v);
const atMost = (v: number, x: number): number => (v > x ? x : v);

/** Equal ignoring ASCII case only, without trimming (" item" matches nothing). */
function isWord(value: string | null | undefined, lowerWord: string): boolean {
  return (value ?? "").replace(/[A-Z]/g, (c) => c.toLowerCase()) === lowerWord;
}

/** What one unit of a line costs in the sale: the item's price plus the chosen options, at least 0. */
export function saleUnitPrice(
  itemPrice: number,
  options: ReadonlyArray<{ quantity: number; price_delta: number }>,
): number {
  let extra = 0;
  for (const option of options) extra += option.quantity * notBelowZero(option.price_delta);
  const unit = itemPrice + extra;
  return unit > 0 ? unit : 0;
}

type WorkLine = PricedLine;

/**
 * What is left of a line after its discounts. A leftover below a millionth of a peso is the binary noise of the
 * discount arithmetic (19.99 - 19.989999999999995), not money: it counts as nothing left, so a fully discounted
 * line prices the same whatever order its discounts were worked out in.
 */
const NOTHING_LEFT = 1e-6;
const net = (line: WorkLine): number => {
  const left = line.line_subtotal - line.discount_total;
  return left < NOTHING_LEFT ? 0 : left;
};

function spread(lines: WorkLine[], base: number, amount: number, cap: boolean, add: (l: WorkLine, s: number) => void) {
  let given = 0;
  lines.forEach((line, i) => {
    const lineNet = net(line);
    let share = i + 1 < lines.length ? (lineNet / base) * amount : amount - given;
    share = notBelowZero(share);
    if (cap) share = atMost(share, lineNet);
    add(line, share);
    given += share;
  });
}

/**
 * Prices the lines with the catalog's active discounts (newest first, as `list_catalog_discounts` answers them
 * without inactive rows) and active charges (in their answered order).
 */
export function priceCart(
  input: ReadonlyArray<PricingLineInput>,
  discounts: ReadonlyArray<PricingDiscount>,
  charges: ReadonlyArray<PricingCharge>,
): CartPricing {
  const lines: WorkLine[] = input.map((l) => ({
    item_id: l.item_id,
    quantity: l.quantity,
    unit_price: l.unit_price,
    line_subtotal: l.quantity * l.unit_price,
    discount_total: 0,
    tax_total: 0,
    fee_total: 0,
    line_total: 0,
  }));
  const totals: CartPricing = {
    lines,
    subtotal: 0,
    discount_total: 0,
    tax_total: 0,
    fee_total: 0,
    total: 0,
    cart_discount_total: 0,
  };

  const itemDiscounts = discounts.filter((d) => isWord(d.scope, "item"));
  for (const line of lines) {
    let sum = 0;
    for (const d of itemDiscounts) {
      if (d.target_item_id == null || d.target_item_id !== line.item_id) continue;
      if (isWord(d.discount_type, "fixed")) sum += notBelowZero(d.value) * notBelowZero(line.quantity);
      else sum += (notBelowZero(d.value) / 100) * notBelowZero(line.line_subtotal);
    }
    line.discount_total = atMost(notBelowZero(sum), line.line_subtotal);
  }

  let discountBase = 0;
  for (const line of lines) {
    totals.subtotal += line.line_subtotal;
    discountBase += net(line);
  }

  let remaining = discountBase;
  for (const d of discounts) {
    if (!isWord(d.scope, "cart")) continue;
    if (d.min_purchase > remaining + 1e-6) continue;
    let amount = isWord(d.discount_type, "fixed")
      ? notBelowZero(d.value)
      : (notBelowZero(d.value) / 100) * notBelowZero(remaining);
    amount = atMost(notBelowZero(amount), remaining);
    totals.cart_discount_total += amount;
    remaining = notBelowZero(remaining - amount);
  }
  if (discountBase > 0 && totals.cart_discount_total > 0) {
    spread(lines, discountBase, totals.cart_discount_total, true, (l, s) => (l.discount_total += s));
  }

  const addCharge = (line: WorkLine, charge: PricingCharge, amount: number) => {
    if (isWord(charge.charge_type, "fee")) line.fee_total += amount;
    else line.tax_total += amount;
  };

  const itemCharges = charges.filter((c) => isWord(c.scope, "item"));
  for (const line of lines) {
    const lineNet = net(line);
    for (const c of itemCharges) {
      if (c.target_item_id == null || c.target_item_id !== line.item_id) continue;
      const amount =
        notBelowZero(c.fixed_amount) * notBelowZero(line.quantity) + (notBelowZero(c.rate_percent) / 100) * lineNet;
      addCharge(line, c, amount);
    }
  }

  let chargeBase = 0;
  for (const line of lines) chargeBase += net(line);
  for (const c of charges) {
    if (!isWord(c.scope, "overall")) continue;
    if (chargeBase <= 0) continue;
    const amount = notBelowZero(c.fixed_amount) + (notBelowZero(c.rate_percent) / 100) * chargeBase;
    if (!(amount > 0)) continue;
    spread(lines, chargeBase, amount, false, (l, s) => addCharge(l, c, s));
  }

  for (const line of lines) {
    line.line_total = notBelowZero(net(line) + line.tax_total + line.fee_total);
    totals.discount_total += line.discount_total;
    totals.tax_total += line.tax_total;
    totals.fee_total += line.fee_total;
    totals.total += line.line_total;
  }
  return totals;
}


/**
 * Each line's amount with its own item discounts and item charges, as the sale charges that line before its
 * share of the cart discounts and overall charges (which only the cart's total carries).
 */
export function itemLevelLineTotals(
  input: ReadonlyArray<PricingLineInput>,
  discounts: ReadonlyArray<PricingDiscount>,
  charges: ReadonlyArray<PricingCharge>,
): number[] {
  return priceCart(
    input,
    discounts.filter((d) => isWord(d.scope, "item")),
    charges.filter((c) => isWord(c.scope, "item")),
  ).lines.map((l) => l.line_total);
}
