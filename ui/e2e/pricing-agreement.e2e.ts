// The shared pricing module and the back end's checkout must agree on every amount of a sale: a table of carts
// is priced by the module and then sold through process_checkout, paying exactly the module's total.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type {
  CatalogCharge,
  CatalogChargeInput,
  CatalogDiscount,
  CatalogDiscountInput,
  CatalogModifier,
  CatalogModifierInput,
  InventoryItem,
  SaleDetail,
} from "../src/api/types";
import { amountCovering, buildSelectionPayload, selectedOptionsOf, type OptionCounts } from "../src/shared/cart";
import { changeDue, toCentavos } from "../src/shared/centavos";
import { priceCart, saleUnitPrice } from "../src/shared/pricing";
import { kioskPrice } from "../src/kiosk/model";
import { chargeInput, createItem, discountInput, itemInput, startBridge, type Bridge } from "./bridge";

let bridge: Bridge;
const items: Record<string, InventoryItem> = {};
const groupsOf: Record<number, CatalogModifier[]> = {};

beforeAll(async () => {
  bridge = startBridge();
  items.tea = await createItem(bridge, itemInput("Milk Tea", 0));
  items.rice = await createItem(bridge, itemInput("Rice", 37.35, { allows_decimal: true, unit: "kg" }));
  items.bun = await createItem(bridge, itemInput("Bun", 12.99));
  items.cake = await createItem(bridge, itemInput("Cake", 100));
  items.coffee = await createItem(bridge, itemInput("Coffee", 90));
  items.cookie = await createItem(bridge, itemInput("Cookie", 33.33));
  items.plainTea = await createItem(bridge, itemInput("Tea", 33.33));
  items.sweetBun = await createItem(bridge, itemInput("Sweet Bun", 19.99));
  items.burger = await createItem(bridge, itemInput("Burger", 150));
  items.candy = await createItem(bridge, itemInput("Candy", 12.125));
  items.sandwich = await createItem(bridge, itemInput("Sandwich", 85));
  const option = (name: string, price_delta: number, sort_order: number) => ({
    id: null,
    name,
    price_delta,
    is_default: false,
    sort_order,
    image_urls_json: null,
    inventory_item_id: null,
    is_active: true,
  });
  const group = (name: string, extra: Partial<CatalogModifierInput>): CatalogModifierInput => ({
    id: null,
    name,
    description: null,
    modifier_kind: "addon",
    selection_type: "multiple",
    min_select: 0,
    max_select: 0,
    is_required: false,
    is_active: true,
    image_urls_json: null,
    options: [],
    item_ids: [items.tea.id, items.cake.id],
    ...extra,
  });
  await bridge.call("save_catalog_modifier", {
    input: group("Size", {
      modifier_kind: "variant",
      selection_type: "single",
      is_required: true,
      options: [option("Regular", 0, 0), option("Large", 20.5, 1)],
      item_ids: [items.tea.id, items.coffee.id],
    }),
  });
  await bridge.call("save_catalog_modifier", {
    input: group("Extras", {
      max_select: 4,
      options: [option("Pearls", 10, 0), option("Less sugar", 0, 1), option("Cheese foam", 15.55, 2)],
      item_ids: [items.tea.id, items.cake.id, items.burger.id],
    }),
  });
  for (const item of Object.values(items)) {
    groupsOf[item.id] = await bridge.call<CatalogModifier[]>("list_item_modifiers", { itemId: item.id, includeInactive: false });
  }
});

afterAll(async () => {
  await bridge?.close();
});

/** Sets the catalog's discounts and charges to exactly these rows. */
async function useRules(discounts: CatalogDiscountInput[], charges: CatalogChargeInput[]) {
  for (const d of await bridge.call<CatalogDiscount[]>("list_catalog_discounts", { includeInactive: true })) {
    await bridge.call("delete_catalog_discount", { discountId: d.id });
  }
  for (const c of await bridge.call<CatalogCharge[]>("list_catalog_charges", { includeInactive: true })) {
    await bridge.call("delete_catalog_charge", { chargeId: c.id });
  }
  for (const input of discounts) await bridge.call("save_catalog_discount", { input });
  for (const input of charges) await bridge.call("save_catalog_charge", { input });
}

/** A cart line: the item's key, the quantity and the chosen options by name with their counts. */
type Line = [string, number, Record<string, number>?];

function countsFor(itemId: number, chosen: Record<string, number>): OptionCounts {
  const counts: OptionCounts = {};
  for (const group of groupsOf[itemId]) {
    for (const o of group.options) {
      if (chosen[o.name]) counts[group.id] = { ...(counts[group.id] ?? {}), [o.id]: chosen[o.name] };
    }
  }
  return counts;
}

async function sellAndCompare(cart: Line[]) {
  // What the screen has: the catalog's active rules, as the sale reads them.
  const discounts = await bridge.call<CatalogDiscount[]>("list_catalog_discounts", { includeInactive: false });
  const charges = await bridge.call<CatalogCharge[]>("list_catalog_charges", { includeInactive: false });
  const built = cart.map(([key, quantity, chosen = {}]) => {
    const item = items[key];
    const counts = countsFor(item.id, chosen);
    const options = selectedOptionsOf(groupsOf[item.id], counts);
    return {
      item,
      quantity,
      payload: buildSelectionPayload(counts, null),
      unit: saleUnitPrice(item.price, options),
    };
  });
  const priced = priceCart(
    built.map((l) => ({ item_id: l.item.id, quantity: l.quantity, unit_price: l.unit })),
    discounts,
    charges,
  );
  const request = (amount: number) => ({
    payment_method_code: "cash",
    payment_reference: null,
    kiosk_session_id: null,
    kiosk_order_id: null,
    amount_paid: amount,
    notes: null,
    lines: built.map((l) => ({ item_id: l.item.id, quantity: l.quantity, modifiers_json: l.payload })),
  });

  // A centavo short of the module's total is refused; the amount the screen fills in is accepted.
  await expect(bridge.call("process_checkout", { request: request(priced.total - 0.01) })).rejects.toThrow(
    /^Amount paid \(.* \) is less than total due \(.*\)\.$/,
  );
  // The total the screen shows travels as the expected total, which the back end agrees with.
  const sale = await bridge.call<SaleDetail>("process_checkout", {
    request: request(Number(amountCovering(priced.total))),
    expectedTotal: priced.total,
  });
  const t = sale.transaction;
  const stored = [t.subtotal, t.discount_total, t.tax_total, t.fee_total, t.total];
  const module = [priced.subtotal, priced.discount_total, priced.tax_total, priced.fee_total, priced.total];
  // Exactly equal: the same arithmetic in the same order; the centavo check below states what a cashier sees.
  expect(module).toEqual(stored);
  expect(module.map((v) => v.toFixed(2))).toEqual(stored.map((v) => v.toFixed(2)));
  expect(
    priced.lines.map((l) => [l.unit_price, l.line_subtotal, l.discount_total, l.tax_total, l.fee_total, l.line_total]),
  ).toEqual(
    sale.lines.map((l) => [l.unit_price, l.line_subtotal, l.discount_total, l.tax_total, l.fee_total, l.line_total]),
  );
  // The change handed back is the one the screen shows: none for the amount it fills in.
  expect(t.change_amount).toBe(changeDue(Number(amountCovering(priced.total)), priced.total));
  expect(t.change_amount).toBe(0);
}

const CARTS: Line[][] = [
  [["cake", 1]],
  [["rice", 0.5]],
  [
    ["tea", 2, { Large: 1, Pearls: 2, "Less sugar": 1 }],
    ["bun", 3],
  ],
  [
    ["rice", 1.25],
    ["cake", 1, { "Cheese foam": 1 }],
    ["tea", 1, { Regular: 1 }],
    ["bun", 7],
  ],
  [
    ["bun", 1],
    ["bun", 2],
  ],
  // A held order: Coffee (Large) x 2 and a Cookie.
  [
    ["coffee", 2, { Large: 1 }],
    ["cookie", 1],
  ],
  // A kiosk order: Milk Tea Large with 2 Pearls x 3, Burger with two add-ons x 2, Candy x 3, Sandwich.
  [
    ["tea", 3, { Large: 1, Pearls: 2 }],
    ["burger", 2, { Pearls: 1, "Cheese foam": 1 }],
    ["candy", 3],
    ["sandwich", 1],
  ],
  // Under a cart discount of 100 these are fully discounted, in any order of the lines.
  [["sweetBun", 1]],
  [
    ["plainTea", 1],
    ["sweetBun", 1],
  ],
  [
    ["plainTea", 1],
    ["sweetBun", 1],
    ["plainTea", 1],
  ],
  [
    ["sweetBun", 1],
    ["plainTea", 1],
  ],
];

const future = "2999-01-01 00:00:00";

const SCENARIOS: Array<[string, () => [CatalogDiscountInput[], CatalogChargeInput[]]]> = [
  ["no discounts or charges", () => [[], []]],
  ["a 12 % VAT on the whole sale", () => [[], [chargeInput("VAT", { rate_percent: 12 })]]],
  [
    "item and cart discounts with item and overall taxes and fees",
    () => [
      [
        discountInput("Cake promo", { scope: "item", target_item_id: items.cake.id, value: 10 }),
        discountInput("Bun off", { scope: "item", target_item_id: items.bun.id, discount_type: "fixed", value: 2 }),
        discountInput("Big basket", { value: 5, min_purchase: 100 }),
        discountInput("Twenty off", { discount_type: "fixed", value: 20 }),
      ],
      [
        chargeInput("VAT", { rate_percent: 12 }),
        chargeInput("Service", { charge_type: "fee", fixed_amount: 15, sort_order: 1 }),
        chargeInput("Rice levy", { scope: "item", target_item_id: items.rice.id, charge_type: "Fee", rate_percent: 3, fixed_amount: 0.5 }),
      ],
    ],
  ],
  [
    "odd percentages, and rules that are switched off or not yet started",
    () => [
      [
        discountInput("Seven and a half", { value: 7.5 }),
        discountInput("Later", { value: 50, starts_at: future }),
        discountInput("Off", { value: 50, is_active: false }),
      ],
      [
        chargeInput("VAT", { rate_percent: 12 }),
        chargeInput("Card fee", { charge_type: "FEE", rate_percent: 2.5, sort_order: 2 }),
        chargeInput("Off", { rate_percent: 40, is_active: false }),
      ],
    ],
  ],
];

SCENARIOS.push(
  [
    "the kiosk order's rules: an item discount, a cart discount from 500, VAT, a fee and an item tax",
    () => [
      [
        discountInput("Burger promo", { scope: "item", target_item_id: items.burger.id, value: 7.5 }),
        discountInput("Big order", { value: 5, min_purchase: 500 }),
      ],
      [
        chargeInput("VAT", { rate_percent: 12 }),
        chargeInput("Service", { charge_type: "fee", fixed_amount: 15, sort_order: 1 }),
        chargeInput("Candy tax", { scope: "item", target_item_id: items.candy.id, rate_percent: 0.5, sort_order: 2 }),
      ],
    ],
  ],
  [
    "a fixed cart discount of 100 and a fixed overall fee of 15",
    () => [[discountInput("Hundred off", { discount_type: "fixed", value: 100 })], [chargeInput("Service", { charge_type: "fee", fixed_amount: 15 })]],
  ],
);

describe("the pricing module prices a cart exactly as the sale stores it", () => {
  for (const [name, rules] of SCENARIOS) {
    it(name, async () => {
      const [discounts, charges] = rules();
      await useRules(discounts, charges);
      for (const cart of CARTS) await sellAndCompare(cart);
    });
  }
});

describe("a fully discounted cart charges nothing, in the module and in the sale", () => {
  it("Tea + Bun, Bun alone and Tea + Bun + Tea under a cart discount of 100 and a fee of 15", async () => {
    await useRules(
      [discountInput("Hundred off", { discount_type: "fixed", value: 100 })],
      [chargeInput("Service", { charge_type: "fee", fixed_amount: 15 })],
    );
    const discounts = await bridge.call<CatalogDiscount[]>("list_catalog_discounts", { includeInactive: false });
    const charges = await bridge.call<CatalogCharge[]>("list_catalog_charges", { includeInactive: false });
    for (const cart of [["plainTea", "sweetBun"], ["sweetBun"], ["plainTea", "sweetBun", "plainTea"]]) {
      const lines = cart.map((key) => ({ item_id: items[key].id, quantity: 1, unit_price: items[key].price }));
      expect(priceCart(lines, discounts, charges).total).toBe(0);
      const sale = await bridge.call<SaleDetail>("process_checkout", {
        request: {
          payment_method_code: "cash",
          amount_paid: 0,
          lines: cart.map((key) => ({ item_id: items[key].id, quantity: 1, modifiers_json: null })),
        },
        expectedTotal: 0,
      });
      expect([sale.transaction.total, sale.transaction.fee_total]).toEqual([0, 0]);
    }
  });
});

describe("the kiosk card price is what one unit of the item sells for with its own rules", () => {
  it("for each item, with item discounts, taxes and fees, one switched off and one for an item not sold here", async () => {
    await useRules(
      [
        discountInput("Sandwich promo", { scope: "item", target_item_id: items.sandwich.id, discount_type: "fixed", value: 10 }),
        discountInput("Candy promo", { scope: "item", target_item_id: items.candy.id, value: 10 }),
        discountInput("Old promo", { scope: "item", target_item_id: items.bun.id, value: 50, is_active: false }),
      ],
      [
        chargeInput("Candy tax", { scope: "item", target_item_id: items.candy.id, rate_percent: 0.5 }),
        chargeInput("VAT", { rate_percent: 12, is_active: false }),
        chargeInput("Rice levy", { scope: "item", target_item_id: items.rice.id, charge_type: "fee", rate_percent: 3, fixed_amount: 0.5 }),
        chargeInput("Bun VAT", { scope: "item", target_item_id: items.bun.id, rate_percent: 12 }),
        chargeInput("Cake tax", { scope: "item", target_item_id: items.cake.id, rate_percent: 7.5 }),
        chargeInput("Cake box", { scope: "ITEM", target_item_id: items.cake.id, charge_type: "fee", fixed_amount: 2.25, sort_order: 1 }),
        chargeInput("Cake off", { scope: "item", target_item_id: items.cake.id, rate_percent: 40, is_active: false }),
        chargeInput("Tea cup", { scope: "item", target_item_id: items.tea.id, charge_type: "fee", fixed_amount: 5 }),
      ],
    );
    // What the kiosk reads: the active charges and discounts.
    const charges = await bridge.call<CatalogCharge[]>("list_catalog_charges", { includeInactive: false });
    const discounts = await bridge.call<CatalogDiscount[]>("list_catalog_discounts", { includeInactive: false });
    const shown: string[] = [];
    const sold: string[] = [];
    // The tea cannot be sold alone (its size is required); its charge is one for another item.
    for (const item of [items.rice, items.bun, items.cake, items.sandwich, items.candy]) {
      const card = kioskPrice(item.id, item.price, charges, discounts);
      const sale = await bridge.call<SaleDetail>("process_checkout", {
        request: {
          payment_method_code: "cash",
          payment_reference: null,
          kiosk_session_id: null,
          kiosk_order_id: null,
          amount_paid: Number(amountCovering(card)),
          notes: null,
          lines: [{ item_id: item.id, quantity: 1, modifiers_json: null }],
        },
      });
      shown.push(`${item.name} ${toCentavos(card)}`);
      sold.push(`${item.name} ${toCentavos(sale.transaction.total)}`);
      expect(sale.transaction.change_amount).toBe(0);
    }
    expect(shown).toEqual(sold);
    // Candy: 12.125 - 10 % = 10.9125, + 0.5 % = 10.9670625.
    expect(shown).toEqual(["Rice 3897", "Bun 1455", "Cake 10975", "Sandwich 7500", "Candy 1097"]);
  });
});
