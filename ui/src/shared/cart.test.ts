import { describe, expect, it } from "vitest";
import type { CatalogModifier, CatalogModifierOption, InventoryItem } from "../api/types";
import {
  amountCovering,
  buildSelectionPayload,
  cartLinesFromKioskOrder,
  cartSubtotal,
  checkRequiredGroups,
  initialOptionCounts,
  makeCartLine,
  parseKioskOrderLines,
  pricingLines,
  quickTenderAmounts,
  selectedOptionsOf,
  selectionFromOptions,
  setOptionCount,
  toggleOption,
  unitTotalOf,
  type ChoiceGroup,
  type OptionCounts,
} from "./cart";
import { priceCart, saleUnitPrice } from "./pricing";

const opt = (id: number, modifierId: number, extra: Partial<CatalogModifierOption> = {}): CatalogModifierOption => ({
  id,
  modifier_id: modifierId,
  name: `Option ${id}`,
  price_delta: 0,
  is_default: false,
  sort_order: 0,
  image_urls_json: null,
  inventory_item_id: null,
  linked_item_name: null,
  linked_item_stock_qty: null,
  linked_item_image_urls_json: null,
  is_active: true,
  created_at: "",
  updated_at: "",
  ...extra,
});

const group = (id: number, extra: Partial<CatalogModifier>, options: CatalogModifierOption[]): CatalogModifier => ({
  id,
  name: `Group ${id}`,
  description: null,
  modifier_kind: "addon",
  selection_type: "multiple",
  min_select: 0,
  max_select: 0,
  is_required: false,
  is_active: true,
  image_urls_json: null,
  options,
  item_ids: [],
  created_at: "",
  updated_at: "",
  ...extra,
});

const item = (id: number, price: number, extra: Partial<InventoryItem> = {}): InventoryItem => ({
  id,
  name: `Item ${id}`,
  category: "",
  item_type: "retail",
  sku: null,
  barcode: null,
  machine_part_id: null,
  unit: "pcs",
  allows_decimal: false,
  stock_qty: 100,
  reorder_level: 0,
  cost_price: 0,
  price,
  allergens: null,
  details_json: null,
  image_urls_json: null,
  show_on_kiosk: true,
  hide_when_out_of_stock: false,
  is_active: true,
  created_at: "",
  updated_at: "",
  ...extra,
});

const size = group(3, { modifier_kind: "variant", selection_type: "single", is_required: true }, [
  opt(31, 3, { price_delta: 0 }),
  opt(32, 3, { price_delta: 20, is_default: true }),
]);
const extras = group(5, { max_select: 2 }, [opt(51, 5, { price_delta: 10 }), opt(52, 5, { price_delta: 15 })]);

describe("option choice", () => {
  it("starts single groups at the default (or the first when required) and multiple groups at every default", () => {
    const noDefault = group(4, { selection_type: "single", is_required: true }, [opt(41, 4, { is_active: false }), opt(42, 4)]);
    const optional = group(6, { selection_type: "single" }, [opt(61, 6)]);
    const defaults = group(7, {}, [opt(71, 7, { is_default: true }), opt(72, 7, { is_default: true, is_active: false })]);
    expect(initialOptionCounts([size, noDefault, optional, defaults])).toEqual({ 3: { 32: 1 }, 4: { 42: 1 }, 6: {}, 7: { 71: 1 } });
  });

  it("replaces a single choice, and clears it when the chosen option is activated again", () => {
    let counts: OptionCounts = { 3: { 32: 1 } };
    counts = toggleOption(counts, size, size.options[0]);
    expect(counts[3]).toEqual({ 31: 1 });
    counts = toggleOption(counts, size, size.options[0]);
    expect(counts[3]).toEqual({});
    expect(checkRequiredGroups([size], counts)).toBe("Select 1 option(s) for Group 3.");
  });

  it("refuses a count over the group's maximum and leaves the counts as they were", () => {
    let counts: OptionCounts = {};
    counts = setOptionCount(counts, extras, 51, 2);
    const before = counts;
    expect(setOptionCount(counts, extras, 52, 1)).toBe(before);
    const unlimited = { ...extras, max_select: 0 };
    expect(setOptionCount(counts, unlimited, 52, 5)[5]).toEqual({ 51: 2, 52: 5 });
  });

  it("a multiple add-on card only starts a count; an out-of-stock option does nothing", () => {
    let counts: OptionCounts = { 5: { 51: 2 } };
    expect(toggleOption(counts, { ...extras, max_select: 0 }, extras.options[0])).toBe(counts);
    const empty = opt(53, 5, { inventory_item_id: 9, linked_item_stock_qty: 0 });
    counts = {};
    expect(toggleOption(counts, extras, empty)).toBe(counts);
  });

  it.each([
    [{ is_required: false, min_select: 2 }, { 51: 1 }, "Select 2 option(s) for Group 5."],
    [{ is_required: false, min_select: 2 }, { 51: 2 }, null],
    [{ is_required: true, min_select: 0 }, {}, "Select 1 option(s) for Group 5."],
    [{ is_required: false, min_select: 0 }, {}, null],
  ])("a group %j with %j checks to %j", (extra, chosen, message) => {
    expect(checkRequiredGroups([{ ...extras, ...extra }], { 5: chosen })).toBe(message);
  });
});

describe("the choice rules of checkout and the kiosk", () => {
  const OUT = { inventory_item_id: 50, linked_item_stock_qty: 0 };
  const single = (id: number, extra: Partial<CatalogModifier>, options: CatalogModifierOption[]) =>
    group(id, { selection_type: "single", ...extra }, options);
  const required = single(1, { is_required: true }, [opt(1, 1), opt(2, 1)]);
  const twoAtMost = group(2, { max_select: 2 }, [opt(3, 2), opt(4, 2)]);
  const noLimit = group(3, {}, [opt(5, 3)]);
  const variants = group(4, { modifier_kind: "variant" }, [opt(6, 4), opt(7, 4, OUT)]);
  const atLeastTwo = group(5, { min_select: 2 }, [opt(8, 5), opt(9, 5)]);
  const variantsTwo = group(6, { modifier_kind: "variant", min_select: 2 }, [opt(10, 6), opt(11, 6)]);
  const defaults = (g: ChoiceGroup) => () => initialOptionCounts([g])[g.id];
  const set = (g: ChoiceGroup, before: OptionCounts, optionId: number, n: number) => () => setOptionCount(before, g, optionId, n)[g.id];
  const tap = (g: ChoiceGroup, before: OptionCounts, optionId: number) => () =>
    toggleOption(before, g, g.options.find((o) => o.id === optionId)!)[g.id];
  const check = (groups: ChoiceGroup[], counts: OptionCounts) => () => checkRequiredGroups(groups, counts);

  it.each<[string, () => unknown, unknown]>([
    ["defaults: single takes its first default", defaults(single(1, {}, [opt(1, 1), opt(2, 1, { is_default: true }), opt(3, 1, { is_default: true })])), { 2: 1 }],
    ["defaults: single required without default takes the first active", defaults(single(1, { is_required: true }, [opt(1, 1, { is_active: false }), opt(2, 1), opt(3, 1)])), { 2: 1 }],
    ["defaults: single optional without default takes nothing", defaults(single(1, {}, [opt(1, 1), opt(2, 1)])), {}],
    ["defaults: an out-of-stock default is not chosen", defaults(single(1, {}, [opt(1, 1, { is_default: true, ...OUT }), opt(2, 1)])), {}],
    ["defaults: a required single passes over an out-of-stock first option", defaults(single(1, { is_required: true }, [opt(1, 1, OUT), opt(2, 1)])), { 2: 1 }],
    ["defaults: an inactive default is not chosen", defaults(single(1, {}, [opt(1, 1, { is_default: true, is_active: false })])), {}],
    ["defaults: multiple takes every available default once", defaults(group(1, {}, [opt(1, 1, { is_default: true }), opt(2, 1), opt(3, 1, { is_default: true }), opt(4, 1, { is_default: true, ...OUT })])), { 1: 1, 3: 1 }],
    ["set: single, a second option replaces the first", set(required, { 1: { 1: 1 } }, 2, 3), { 2: 1 }],
    ["set: single, 0 empties the group", set(required, { 1: { 1: 1 } }, 1, 0), {}],
    ["set: multiple, a third unit in one option is refused", set(twoAtMost, { 2: { 3: 2 } }, 3, 3), { 3: 2 }],
    ["set: multiple, a third unit across options is refused", set(twoAtMost, { 2: { 3: 2 } }, 4, 1), { 3: 2 }],
    ["set: multiple, within the maximum", set(twoAtMost, { 2: { 3: 1 } }, 4, 1), { 3: 1, 4: 1 }],
    ["set: multiple, quantities are rounded and negatives are 0", set(twoAtMost, { 2: { 3: 1, 4: 1 } }, 4, -2), { 3: 1 }],
    ["set: multiple, 1.6 rounds to 2", set(noLimit, {}, 5, 1.6), { 5: 2 }],
    ["set: multiple, max 0 has no limit", set(noLimit, { 3: { 5: 40 } }, 5, 41), { 5: 41 }],
    ["tap: single, the chosen option clears", tap(required, { 1: { 1: 1 } }, 1), {}],
    ["tap: single, another option is chosen", tap(required, { 1: { 1: 1 } }, 2), { 2: 1 }],
    ["tap: addon multiple never lowers a quantity", tap(twoAtMost, { 2: { 3: 2 } }, 3), { 3: 2 }],
    ["tap: addon multiple gives an unchosen row 1 within the maximum", tap(twoAtMost, { 2: { 3: 1 } }, 4), { 3: 1, 4: 1 }],
    ["tap: variant multiple toggles", tap(variants, { 4: { 6: 1 } }, 6), {}],
    ["tap: an out-of-stock option ignores it", tap(variants, { 4: {} }, 7), {}],
    ["needs: a required single with a choice", check([required], { 1: { 2: 1 } }), null],
    ["needs: a required single cleared", check([required], { 1: {} }), "Select 1 option(s) for Group 1."],
    ["needs: an optional group with min_select 2 is checked too", check([atLeastTwo], { 5: { 8: 1 } }), "Select 2 option(s) for Group 5."],
    ["needs: addon quantities add up to the minimum", check([atLeastTwo], { 5: { 8: 2 } }), null],
    ["needs: variant groups count options, not quantities", check([variantsTwo], { 6: { 10: 1 } }), "Select 2 option(s) for Group 6."],
    ["needs: variant groups with two options", check([variantsTwo], { 6: { 10: 1, 11: 1 } }), null],
    ["needs: the first short group is named", check([required, atLeastTwo], { 1: {}, 5: {} }), "Select 1 option(s) for Group 1."],
    ["needs: an untouched optional group needs nothing", check([single(9, {}, [opt(9, 9)])], {}), null],
  ])("%s", (_name, actual, expected) => {
    expect(actual()).toEqual(expected);
  });

  it("lists the chosen options in group and option order, and a line's unit price is what the sale charges", () => {
    const a = single(1, {}, [opt(1, 1, { price_delta: 15, image_urls_json: '["a.png"]' })]);
    const b = group(2, {}, [
      opt(2, 2, { price_delta: 10, image_urls_json: "[]", linked_item_image_urls_json: '["b.png"]' }),
      opt(3, 2, { price_delta: -5 }),
    ]);
    const chosen = selectedOptionsOf([a, b], { 2: { 3: 1, 2: 3 }, 1: { 1: 1 } });
    expect(chosen.map((o) => [o.id, o.modifier_name, o.quantity, o.image_urls_json])).toEqual([
      [1, "Group 1", 1, '["a.png"]'],
      [2, "Group 2", 3, '["b.png"]'],
      [3, "Group 2", 1, null],
    ]);
    // A negative delta counts as 0 in the sale, so it does on the line too.
    expect(unitTotalOf(item(1, 100), chosen)).toBe(100 + 15 + 30);
    expect(unitTotalOf(item(1, 100), chosen)).toBe(saleUnitPrice(100, chosen));
    expect(unitTotalOf(item(1, 3), [{ price_delta: -5, quantity: 1 }])).toBe(3);
  });
});

describe("buildSelectionPayload", () => {
  it.each<[OptionCounts, string | null, string | null]>([
    [{}, null, null],
    [{ 5: {} }, "  ", null],
    [{}, " No onions ", '{"notes":"No onions","groups":[]}'],
    [
      { 5: { 52: 1, 51: 2 }, 3: { 32: 1 } },
      null,
      '{"notes":null,"groups":[{"modifier_id":3,"option_ids":[],"selections":[{"option_id":32,"quantity":1}]},' +
        '{"modifier_id":5,"option_ids":[],"selections":[{"option_id":51,"quantity":2},{"option_id":52,"quantity":1}]}]}',
    ],
    [{ 5: { 51: 0, 52: Number.NaN }, 0: { 1: 1 } }, null, null],
    [{ 5: { 51: 0.4 } }, null, '{"notes":null,"groups":[{"modifier_id":5,"option_ids":[],"selections":[{"option_id":51,"quantity":1}]}]}'],
  ])("%j with notes %j gives %s", (counts, notes, payload) => {
    expect(buildSelectionPayload(counts, notes)).toBe(payload);
  });

  it("gives back the same payload from the chosen options", () => {
    const counts: OptionCounts = { 3: { 32: 1 }, 5: { 51: 2 } };
    const options = selectedOptionsOf([size, extras], counts);
    expect(selectionFromOptions(options)).toEqual(counts);
    expect(buildSelectionPayload(selectionFromOptions(options), "x")).toBe(buildSelectionPayload(counts, "x"));
  });

  it("lists chosen options in group order with their counts, and prices them per unit", () => {
    const options = selectedOptionsOf([size, extras], { 5: { 51: 2 }, 3: { 32: 1 } });
    expect(options.map((o) => [o.id, o.modifier_name, o.modifier_kind, o.quantity])).toEqual([
      [32, "Group 3", "variant", 1],
      [51, "Group 5", "addon", 2],
    ]);
    expect(unitTotalOf(item(1, 100), options)).toBe(140);
  });
});

describe("quickTenderAmounts", () => {
  it.each([
    [87.5, [87.5, 100, 500, 1000]],
    [1000, [1000]],
    [0, []],
    [-5, []],
    [0.1 + 0.2, [0.3, 20, 50, 100, 500]],
    [12.125, [12.13, 20, 50, 100, 500]],
    [112, [112, 120, 150, 200, 500]],
    [1234.56, [1234.56, 1240, 1250, 1300, 1500]],
  ])("%j gives %j", (total, amounts) => {
    expect(quickTenderAmounts(total)).toEqual(amounts);
  });
});

describe("amountCovering", () => {
  it.each([
    [112, "112.00"],
    [0, "0.00"],
    [98.9999995, "99.00"],
    [100.001, "100.00"],
    [0.1 + 0.2, "0.30"],
    [11.2, "11.20"],
    [395.665, "395.67"],
  ])("%j is paid by %j, the total as shown", (total, text) => {
    expect(amountCovering(total)).toBe(text);
  });
});

describe("kiosk order lines", () => {
  const snapshot = JSON.stringify({
    notes: "Less ice",
    selected_options: [{ id: 51, modifier_id: 5, modifier_kind: "addon", name: "Pearls", quantity: 2, price_delta: 10 }],
  });
  const orderJson = JSON.stringify({
    lines: [
      { item_id: 1, item_name: "Milk Tea", unit: "cup", quantity: 2, unit_price: 120, line_total: 240, modifiers_json: snapshot },
      { item_id: 99, item_name: "Gone Item", quantity: 1, unit_price: 50 },
      { item_id: 2, item_name: "  ", quantity: 1 },
      { item_id: 3, item_name: "Zero", quantity: 0 },
      "junk",
    ],
  });

  it.each([
    ["not json", 0],
    ['{"lines":{}}', 0],
    ["{}", 0],
    [orderJson, 2],
  ])("%j gives %i lines", (text, count) => {
    expect(parseKioskOrderLines(text)).toHaveLength(count);
  });

  it("rebuilds the payload from the stored choices and stands in for a deleted item", () => {
    const cart = cartLinesFromKioskOrder(orderJson, [item(1, 100)]);
    expect(cart[0]).toMatchObject({ quantity: 2, unitPrice: 120, notes: "Less ice" });
    expect(JSON.parse(cart[0].modifiersJson!)).toEqual({
      notes: "Less ice",
      groups: [{ modifier_id: 5, option_ids: [], selections: [{ option_id: 51, quantity: 2 }] }],
    });
    expect(cart[1].item).toMatchObject({ id: 99, name: "Gone Item", category: "Queued Order", unit: "pcs", price: 50 });
  });

  it("prices a line whose item left the catalog at the line's amount, its add-ons counted once", () => {
    const withAddOns = JSON.stringify({
      lines: [
        { item_id: 1, item_name: "Milk Tea", quantity: 2, unit_price: 120, modifiers_json: snapshot },
        { item_id: 99, item_name: "Archived Tea", quantity: 1, unit_price: 291, modifiers_json: snapshot },
      ],
    });
    const cart = cartLinesFromKioskOrder(withAddOns, [item(1, 100)]);
    expect(cart.map((l) => l.quantity * l.unitPrice)).toEqual([240, 291]);
    expect(cart[1].item.price).toBe(271);
    expect(priceCart(pricingLines(cart), [], []).total).toBe(cartSubtotal(cart));
  });
});

describe("makeCartLine", () => {
  it("gives each line its own id and drops an empty payload and note", () => {
    const a = makeCartLine(item(1, 10), 1, 10, "", [], "");
    const b = makeCartLine(item(1, 10));
    expect(a.id).not.toBe(b.id);
    expect(a.id).toMatch(/^cart-\d+-[0-9a-f]+$/);
    expect([a.modifiersJson, a.notes, b.unitPrice]).toEqual([null, null, 10]);
  });
});
