import { describe, expect, it } from "vitest";
import type { KioskModifierGroup, KioskModifierOption } from "./model";
import { addOnsTotal, chosenCount, initialSelection, selectedOptions, setQuantity, toggleOption, unmetGroup, type Selection } from "./selection";

const option = (id: number, over: Partial<KioskModifierOption> = {}): KioskModifierOption => ({
  id, modifier_id: 0, name: `Option ${id}`, price_delta: 0, is_default: false, is_active: true, image_urls_json: null,
  inventory_item_id: null, linked_item_name: null, linked_item_stock_qty: null, linked_item_image_urls_json: null, ...over,
});
const group = (id: number, over: Partial<KioskModifierGroup>, options: KioskModifierOption[]): KioskModifierGroup => ({
  id, name: `Group ${id}`, description: null, modifier_kind: "addon", selection_type: "single", min_select: 0,
  max_select: 0, is_required: false, options: options.map((o) => ({ ...o, modifier_id: id })), ...over,
});
const OUT = { inventory_item_id: 50, linked_item_stock_qty: 0 };

describe("defaults chosen when the detail opens", () => {
  it.each<[string, KioskModifierGroup, Record<number, number>]>([
    ["single: first default", group(1, {}, [option(1), option(2, { is_default: true }), option(3, { is_default: true })]), { 2: 1 }],
    ["single required without default: first active", group(1, { is_required: true }, [option(1, { is_active: false }), option(2), option(3)]), { 2: 1 }],
    ["single optional without default: nothing", group(1, {}, [option(1), option(2)]), {}],
    ["single: an out-of-stock default is not chosen", group(1, {}, [option(1, { is_default: true, ...OUT }), option(2)]), {}],
    ["single required: an out-of-stock first option is passed over", group(1, { is_required: true }, [option(1, OUT), option(2)]), { 2: 1 }],
    ["single: an inactive default is not chosen", group(1, {}, [option(1, { is_default: true, is_active: false })]), {}],
    ["multiple: every available default once", group(1, { selection_type: "multiple" }, [option(1, { is_default: true }), option(2), option(3, { is_default: true }), option(4, { is_default: true, ...OUT })]), { 1: 1, 3: 1 }],
  ])("%s", (_name, g, chosen) => {
    expect(initialSelection([g])[g.id]).toEqual(chosen);
  });
});

describe("changing a choice", () => {
  const single = group(1, { is_required: true }, [option(1), option(2)]);
  const twoAtMost = group(2, { selection_type: "multiple", max_select: 2 }, [option(3), option(4)]);
  const noLimit = group(3, { selection_type: "multiple" }, [option(5)]);
  const variants = group(4, { selection_type: "multiple", modifier_kind: "variant" }, [option(6), option(7, OUT)]);

  it.each<[string, KioskModifierGroup, Selection, number, number, Record<number, number>]>([
    ["single: a second option replaces the first", single, { 1: { 1: 1 } }, 2, 3, { 2: 1 }],
    ["single: 0 empties the group", single, { 1: { 1: 1 } }, 1, 0, {}],
    ["multiple: a third unit in one option is refused", twoAtMost, { 2: { 3: 2 } }, 3, 3, { 3: 2 }],
    ["multiple: a third unit across options is refused", twoAtMost, { 2: { 3: 2 } }, 4, 1, { 3: 2 }],
    ["multiple: within the maximum", twoAtMost, { 2: { 3: 1 } }, 4, 1, { 3: 1, 4: 1 }],
    ["multiple: quantities are rounded, negatives are 0", twoAtMost, { 2: { 3: 1, 4: 1 } }, 4, -2, { 3: 1 }],
    ["multiple: 1.6 rounds to 2", noLimit, {}, 5, 1.6, { 5: 2 }],
    ["multiple: max 0 has no limit", noLimit, { 3: { 5: 40 } }, 5, 41, { 5: 41 }],
  ])("%s", (_name, g, before, optionId, q, after) => {
    expect(setQuantity(before, g, optionId, q)[g.id]).toEqual(after);
  });

  it.each<[string, KioskModifierGroup, Selection, number, Record<number, number>]>([
    ["single: tapping the chosen option clears it", single, { 1: { 1: 1 } }, 1, {}],
    ["single: tapping another chooses it", single, { 1: { 1: 1 } }, 2, { 2: 1 }],
    ["addon multiple: a tap never lowers a quantity", twoAtMost, { 2: { 3: 2 } }, 3, { 3: 2 }],
    ["addon multiple: a tap on an unchosen row gives 1 within the maximum", twoAtMost, { 2: { 3: 1 } }, 4, { 3: 1, 4: 1 }],
    ["variant multiple: a tap toggles", variants, { 4: { 6: 1 } }, 6, {}],
    ["an out-of-stock option ignores the tap", variants, { 4: {} }, 7, {}],
  ])("%s", (_name, g, before, optionId, after) => {
    const o = g.options.find((x) => x.id === optionId)!;
    expect(toggleOption(before, g, o)[g.id]).toEqual(after);
  });
});

describe("what a line needs before it is added (the back end's own count)", () => {
  const required = group(1, { is_required: true }, [option(1), option(2)]);
  const atLeastTwo = group(2, { selection_type: "multiple", min_select: 2 }, [option(3), option(4)]);
  const variantsTwo = group(3, { selection_type: "multiple", modifier_kind: "variant", min_select: 2 }, [option(5), option(6)]);

  it.each<[string, KioskModifierGroup[], Selection, number | undefined]>([
    ["required single with a choice", [required], { 1: { 2: 1 } }, undefined],
    ["required single cleared", [required], { 1: {} }, 1],
    ["optional group with min_select 2 is checked too", [atLeastTwo], { 2: { 3: 1 } }, 2],
    ["addon quantities add up to the minimum", [atLeastTwo], { 2: { 3: 2 } }, undefined],
    ["variant groups count options, not quantities", [variantsTwo], { 3: { 5: 1 } }, 3],
    ["variant groups with two options", [variantsTwo], { 3: { 5: 1, 6: 1 } }, undefined],
    ["the first short group is named", [required, atLeastTwo], { 1: {}, 2: {} }, 1],
    ["an untouched optional group needs nothing", [group(9, {}, [option(9)])], {}, undefined],
  ])("%s", (_name, groups, selection, unmet) => {
    expect(unmetGroup(groups, selection)?.id).toBe(unmet);
  });

  it("counts, lists and prices the chosen options in group and option order", () => {
    const a = group(1, {}, [option(1, { price_delta: 15, image_urls_json: '["a.png"]' })]);
    const b = group(2, { selection_type: "multiple" }, [option(2, { price_delta: 10, linked_item_image_urls_json: '["b.png"]' }), option(3, { price_delta: -5 })]);
    const selection: Selection = { 2: { 3: 1, 2: 3 }, 1: { 1: 1 } };
    const chosen = selectedOptions([a, b], selection);
    expect(chosen.map((o) => [o.id, o.modifier_name, o.quantity, o.image])).toEqual([
      [1, "Group 1", 1, '["a.png"]'],
      [2, "Group 2", 3, '["b.png"]'],
      [3, "Group 2", 1, null],
    ]);
    expect(addOnsTotal(chosen)).toBe(15 + 30 - 5);
    expect(chosenCount(selection, b)).toBe(4);
  });
});
