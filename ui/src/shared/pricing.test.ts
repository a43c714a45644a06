import { describe, expect, it } from "vitest";
import { changeDue, remainingBalance } from "./centavos";
import { priceCart, saleUnitPrice, type PricingCharge, type PricingDiscount } from "./pricing";

const itemDiscount = (target: number, type: string, value: number): PricingDiscount => ({
  scope: "item",
  target_item_id: target,
  discount_type: type,
  value,
  min_purchase: 0,
});
const cartDiscount = (type: string, value: number, min = 0): PricingDiscount => ({
  scope: "cart",
  target_item_id: null,
  discount_type: type,
  value,
  min_purchase: min,
});
const charge = (scope: string, type: string, rate: number, fixed: number, target: number | null = null): PricingCharge => ({
  scope,
  charge_type: type,
  rate_percent: rate,
  fixed_amount: fixed,
  target_item_id: target,
});
/** A line of one unit at the given price, item id = its position + 1 unless given. */
const lines = (...subtotals: number[]) => subtotals.map((s, i) => ({ item_id: i + 1, quantity: 1, unit_price: s }));

describe("priceCart", () => {
  it.each<[string, ReturnType<typeof lines>, PricingDiscount[], PricingCharge[], number[], number]>([
    // [name, lines, discounts, charges, per-line discounts, sale total]
    ["item discounts add up on the gross", lines(200), [itemDiscount(1, "percent", 10), itemDiscount(1, "percent", 15)], [], [50], 150],
    ["a fixed item discount is per unit, capped at the subtotal", [{ item_id: 1, quantity: 3, unit_price: 4 }], [itemDiscount(1, "FIXED", 5)], [], [12], 0],
    ["an item discount without its item applies to nothing", lines(100), [itemDiscount(9, "fixed", 5)], [], [0], 100],
    ["a cart discount spreads by net amounts", lines(30, 70), [cartDiscount("fixed", 10)], [], [3, 7], 90],
    ["a cart discount is capped by what remains", lines(6), [cartDiscount("fixed", 10)], [], [6], 0],
    ["cart discounts apply newest first and compound", lines(100), [cartDiscount("fixed", 5), cartDiscount("percent", 10)], [], [14.5], 85.5],
    ["a threshold within 1e-6 applies", lines(99.9999995), [cartDiscount("fixed", 1, 100)], [], [1], 98.9999995],
    ["a threshold not met is skipped", lines(99.99), [cartDiscount("fixed", 1, 100)], [], [0], 99.99],
    ["a threshold compares with what remains", lines(100), [cartDiscount("fixed", 1), cartDiscount("fixed", 1, 100)], [], [1], 99],
    ["a scope with blanks matches nothing", lines(100), [{ ...cartDiscount("fixed", 5), scope: " cart" }], [], [0], 100],
  ])("%s", (_name, input, discounts, charges, lineDiscounts, total) => {
    const priced = priceCart(input, discounts, charges);
    expect(priced.lines.map((l) => l.discount_total)).toEqual(lineDiscounts);
    expect(priced.total).toBeCloseTo(total, 9);
  });

  it.each<[string, ReturnType<typeof lines>, PricingCharge[], number[], number[]]>([
    // [name, lines, charges, per-line taxes, per-line fees]
    ["an overall rate is spread by net amounts", lines(100, 50), [charge("overall", "tax", 12, 0)], [12, 6], [0, 0]],
    ["any case of fee books a fee", lines(100, 50), [charge("overall", "FEE", 12, 0)], [0, 0], [12, 6]],
    ["a fixed overall charge skips a zero line", lines(0, 100), [charge("overall", "tax", 0, 10)], [0, 10], [0, 0]],
    ["an item charge has a per-unit fixed part and a rate on the net", [{ item_id: 1, quantity: 3, unit_price: 20 }], [charge("item", "vat", 5, 2, 1)], [9], [0]],
    ["a charge of another item adds nothing", lines(100), [charge("item", "tax", 12, 0, 5)], [0], [0]],
  ])("%s", (_name, input, charges, taxes, fees) => {
    const priced = priceCart(input, [], charges);
    expect(priced.lines.map((l) => l.tax_total)).toEqual(taxes);
    expect(priced.lines.map((l) => l.fee_total)).toEqual(fees);
  });

  it("adds nothing overall on a fully discounted cart, while an item charge's fixed part still applies", () => {
    const priced = priceCart(
      [{ item_id: 1, quantity: 2, unit_price: 10 }],
      [cartDiscount("percent", 100)],
      [charge("overall", "tax", 12, 5), charge("item", "fee", 0, 1.5, 1)],
    );
    expect(priced).toMatchObject({ subtotal: 20, discount_total: 20, tax_total: 0, fee_total: 3, total: 3 });
  });

  // Tea 33.33 and Bun 19.99 under a fixed cart discount of 100 and a fixed overall fee of 15: however the
  // lines fall, nothing is left, so the fee adds nothing and the sale charges exactly 0.
  it.each<[string, number[]]>([
    ["Bun alone", [19.99]],
    ["Tea + Bun", [33.33, 19.99]],
    ["Tea + Bun + Tea", [33.33, 19.99, 33.33]],
    ["Bun + Tea", [19.99, 33.33]],
  ])("a fully discounted cart charges nothing: %s", (_name, prices) => {
    const priced = priceCart(lines(...prices), [cartDiscount("fixed", 100)], [charge("overall", "fee", 0, 15)]);
    expect(priced.total).toBe(0);
    expect(priced.fee_total).toBe(0);
    expect(priced.lines.map((l) => l.line_total)).toEqual(prices.map(() => 0));
  });

  it("prices a 12 % VAT cart of 100.00 at 112.00, the amount the sale asks for", () => {
    const priced = priceCart(lines(100), [], [charge("overall", "tax", 12, 0)]);
    expect(priced).toMatchObject({ subtotal: 100, tax_total: 12, total: 112 });
    expect(changeDue(112, priced.total)).toBe(0);
    expect(remainingBalance(100, priced.total)).toBe(12);
  });
});

describe("saleUnitPrice", () => {
  it.each([
    [1.5, [{ quantity: 2, price_delta: 0.25 }], 2],
    [100, [{ quantity: 1, price_delta: -2 }], 100],
    [0, [{ quantity: 1, price_delta: 15 }], 15],
    [-5, [], 0],
    [100, [{ quantity: 2, price_delta: 10 }, { quantity: 1, price_delta: -30 }], 120],
  ])("price %j with %j is %j", (price, options, unit) => {
    expect(saleUnitPrice(price, options)).toBe(unit);
  });
});
