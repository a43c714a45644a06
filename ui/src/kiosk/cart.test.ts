import { describe, expect, it } from "vitest";
import { priceCart } from "../shared/pricing";
import { cartEstimate, cartLineAmounts, lineAmount, makeKioskCartLine, NO_RULES, orderLines, type KioskCartLine } from "./cart";
import { toCentavos } from "../shared/centavos";
import { kioskPrice, type KioskCatalogEntry } from "./model";
import type { ServiceSelectedOption } from "../api/types";

const item = (id: number, price: number, charges: Parameters<typeof kioskPrice>[2] = []): KioskCatalogEntry => ({
  id, name: `Item ${id}`, category: "Food", price: kioskPrice(id, price, charges), base_price: price, unit: "pcs",
  stock_qty: 10, image_urls_json: null, details_json: null,
});
const option = (id: number, modifier_id: number, price_delta: number, quantity: number): ServiceSelectedOption => ({
  id, modifier_id, name: `Option ${id}`, price_delta, image_urls_json: null, inventory_item_id: null,
  inventory_item_name: null, modifier_name: "Group", modifier_kind: "addon", quantity,
});
const charge = (over: Record<string, unknown>) => ({
  scope: "overall", target_item_id: null, charge_type: "tax", rate_percent: 0, fixed_amount: 0, is_active: true, ...over,
});

describe("the kiosk's estimate is the sale's own pricing", () => {
  const itemTax = [charge({ scope: "item", target_item_id: 1, rate_percent: 10 })];
  it.each<[string, KioskCartLine[], ReturnType<typeof charge>[], number]>([
    ["no charges: quantity x (price + add-ons)", [makeKioskCartLine(item(1, 100), 3, [option(5, 2, 20, 2)], { 2: { 5: 2 } }, "")], [], 420],
    ["an overall tax is added", [makeKioskCartLine(item(1, 100), 3, [option(5, 2, 20, 2)], { 2: { 5: 2 } }, "")], [charge({ rate_percent: 12 })], 470.4],
    ["an item charge also covers the add-ons", [makeKioskCartLine(item(1, 100, itemTax), 1, [option(5, 2, 50, 1)], { 2: { 5: 1 } }, "")], itemTax, 165],
    ["a negative add-on counts as 0, as at the counter", [makeKioskCartLine(item(2, 80), 1, [option(6, 3, -30, 1)], { 3: { 6: 1 } }, "")], [], 80],
    ["a fixed fee", [makeKioskCartLine(item(2, 80), 2, [], {}, "")], [charge({ charge_type: "fee", fixed_amount: 15 })], 175],
  ])("%s", (_name, cart, charges, total) => {
    expect(cartEstimate(cart, { discounts: [], charges })).toBeCloseTo(total, 9);
    const lines = cart.map((l) => ({ item_id: l.item.id, quantity: l.quantity, unit_price: (l.item.base_price ?? 0) + l.selected_options.reduce((s, o) => s + Math.max(0, o.price_delta) * o.quantity, 0) }));
    expect(cartEstimate(cart, { discounts: [], charges })).toBe(priceCart(lines, [], charges).total);
  });

  it("the card price and the line's unit price keep the item charge; the order sends ids, quantities and choices", () => {
    const line = makeKioskCartLine(item(1, 100, itemTax), 2, [option(5, 2, 20, 1)], { 2: { 5: 1 } }, "  no ice ");
    expect(line.item.price).toBe(110);
    expect(line.unit_price).toBe(130);
    expect(line.notes).toBe("no ice");
    expect(orderLines([line])).toEqual([
      { item_id: 1, quantity: 2, modifiers_json: '{"notes":"no ice","groups":[{"modifier_id":2,"option_ids":[],"selections":[{"option_id":5,"quantity":1}]}]}' },
    ]);
    expect(makeKioskCartLine(item(2, 80), 0, [], {}, " ").modifiers_json).toBeNull();
    expect(makeKioskCartLine(item(2, 80), 0, [], {}, " ").quantity).toBe(1);
    // A negative add-on counts as 0 on the line as in the estimate: the line shows what the total charges.
    const lowered = makeKioskCartLine(item(2, 80), 2, [option(6, 3, -30, 1)], { 3: { 6: 1 } }, "");
    expect(lowered.unit_price).toBe(80);
    expect(lowered.quantity * lowered.unit_price).toBe(cartEstimate([lowered], NO_RULES));
  });
});

describe("the kiosk shows each line and the order as the sale charges them", () => {
  const discount = (over: Record<string, unknown>) => ({
    scope: "cart", target_item_id: null, discount_type: "percentage", value: 0, min_purchase: 0, is_active: true, ...over,
  });
  // Candy 12.125 with its own 0.5 % tax; Burger 150 with a 7.5 % item discount; 5 % off the cart from 500, a
  // 12 % VAT and a fee of 15 on the whole order.
  const candyTax = charge({ scope: "item", target_item_id: 3, rate_percent: 0.5 });
  const rules = {
    discounts: [discount({ scope: "item", target_item_id: 4, value: 7.5 }), discount({ value: 5, min_purchase: 500 })],
    charges: [candyTax, charge({ rate_percent: 12 }), charge({ charge_type: "fee", fixed_amount: 15, sort_order: 1 })],
  };
  const candy = item(3, 12.125, [candyTax]);
  const burger = { ...item(4, 150), price: kioskPrice(4, 150, [], rules.discounts) };

  it("a line is its item's rules on the whole line, not the rounded card price times the quantity", () => {
    expect(candy.price).toBe(12.19);
    const line = makeKioskCartLine(candy, 3, [], {}, "");
    expect(toCentavos(lineAmount(candy, 3, [], rules))).toBe(3656);
    expect(cartLineAmounts([line], rules).map(toCentavos)).toEqual([3656]);
  });

  it("the card carries the item's own discount; the order total its cart discount and overall charges", () => {
    expect(burger.price).toBe(138.75);
    const cart = [makeKioskCartLine(burger, 2, [], {}, ""), makeKioskCartLine(candy, 3, [], {}, "")];
    const lines = [
      { item_id: 4, quantity: 2, unit_price: 150 },
      { item_id: 3, quantity: 3, unit_price: 12.125 },
    ];
    expect(cartEstimate(cart, rules)).toBe(priceCart(lines, rules.discounts, rules.charges).total);
    expect(cartLineAmounts(cart, rules).map(toCentavos)).toEqual([27750, 3656]);
  });
});
