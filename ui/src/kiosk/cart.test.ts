import { describe, expect, it } from "vitest";
import { priceCart } from "../shared/pricing";
import { cartEstimate, makeKioskCartLine, orderLines, type KioskCartLine } from "./cart";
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
    expect(cartEstimate(cart, charges)).toBeCloseTo(total, 9);
    const lines = cart.map((l) => ({ item_id: l.item.id, quantity: l.quantity, unit_price: (l.item.base_price ?? 0) + l.selected_options.reduce((s, o) => s + Math.max(0, o.price_delta) * o.quantity, 0) }));
    expect(cartEstimate(cart, charges)).toBe(priceCart(lines, [], charges).total);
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
    expect(lowered.quantity * lowered.unit_price).toBe(cartEstimate([lowered], []));
  });
});
