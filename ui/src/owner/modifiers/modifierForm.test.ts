import { describe, expect, it } from "vitest";
import type { CatalogModifier, InventoryItem } from "../../api/types";
import {
  behaviourFields,
  linkDialogFormFor,
  linkItemSchema,
  linkLabel,
  linkSummary,
  modifierArchivePayload,
  modifierFormFrom,
  modifierPayload,
  modifierSchema,
  newModifierForm,
  newOption,
  optionLabel,
  parentItems,
  selectedLine,
  withAssignment,
  type LinkDialogForm,
  type ModifierForm,
} from "./modifierForm";
import { fieldErrors } from "../../shared/schemaIssues";

const DIALOG: LinkDialogForm = { name: "", category: "Add-ons", unit: "pcs", stock_qty: "0", cost_price: "0", price: "0", image_urls: [] };

function item(id: number, name: string, extra: Partial<InventoryItem> = {}): InventoryItem {
  return {
    id,
    name,
    category: "Meals",
    item_type: "retail",
    sku: null,
    barcode: null,
    machine_part_id: null,
    unit: "pcs",
    allows_decimal: false,
    stock_qty: 4,
    reorder_level: 0,
    cost_price: 0,
    price: 100,
    allergens: null,
    details_json: null,
    image_urls_json: null,
    show_on_kiosk: true,
    hide_when_out_of_stock: false,
    is_active: true,
    created_at: "",
    updated_at: "",
    ...extra,
  };
}

const ITEMS = [
  item(1, "Burger", { sku: "BRG" }),
  item(2, "Cheese Slice", { item_type: " AddOn ", category: "Add-ons", stock_qty: 30 }),
  item(3, "Large Cup", { item_type: "variant", category: "Variants" }),
  item(4, "Iced Tea", { category: "Beverages", barcode: "4800001" }),
];

const GROUP: CatalogModifier = {
  id: 9,
  name: "Extras",
  description: null,
  modifier_kind: "",
  selection_type: "multiple",
  min_select: 0,
  max_select: 3,
  is_required: false,
  is_active: true,
  image_urls_json: JSON.stringify(["a", "b", "c", "d", "e", "f"]),
  item_ids: [4, 77, 1],
  options: [
    {
      id: 31,
      modifier_id: 9,
      name: "Cheese",
      price_delta: 15,
      is_default: false,
      sort_order: 0,
      image_urls_json: null,
      inventory_item_id: 0,
      linked_item_name: null,
      linked_item_stock_qty: null,
      linked_item_image_urls_json: null,
      is_active: true,
      created_at: "",
      updated_at: "",
    },
    {
      id: 32,
      modifier_id: 9,
      name: "Bacon",
      price_delta: 25,
      is_default: true,
      sort_order: 1,
      image_urls_json: '["x"]',
      inventory_item_id: 2,
      linked_item_name: "Cheese Slice",
      linked_item_stock_qty: 30,
      linked_item_image_urls_json: null,
      is_active: false,
      created_at: "",
      updated_at: "",
    },
  ],
  created_at: "",
  updated_at: "",
};

/** A new group and its first option, named (nameless ones are refused). */
function namedGroup(): ModifierForm {
  const form = newModifierForm();
  return { ...form, name: "Size", options: [{ ...form.options[0], name: "Small" }] };
}

describe("modifier group form", () => {
  it("a stored group is loaded whole and sent back with its options, ids and assignments", () => {
    const form = modifierFormFrom(GROUP);
    expect(form.modifier_kind).toBe("addon");
    expect(form.image_urls).toHaveLength(6);
    expect(form.options[0].inventory_item_id).toBeNull();
    const payload = modifierPayload(modifierSchema.parse(form));
    expect(payload).toMatchObject({
      id: 9,
      name: "Extras",
      description: null,
      modifier_kind: "addon",
      selection_type: "multiple",
      min_select: 0,
      max_select: 3,
      image_urls_json: JSON.stringify(["a", "b", "c", "d", "e"]),
      item_ids: [4, 77, 1],
    });
    expect(payload.options).toEqual([
      { id: 31, name: "Cheese", price_delta: 15, is_default: false, sort_order: 0, image_urls_json: null, inventory_item_id: null, is_active: true },
      { id: 32, name: "Bacon", price_delta: 25, is_default: true, sort_order: 1, image_urls_json: '["x"]', inventory_item_id: 2, is_active: false },
    ]);
  });

  it("archiving re-sends the group whole with the active flag reversed", () => {
    const payload = modifierArchivePayload(GROUP);
    expect(payload.is_active).toBe(false);
    expect(payload.options.map((o) => o.id)).toEqual([31, 32]);
    expect(payload.item_ids).toEqual([4, 77, 1]);
  });

  it("a variant is single choice with maximum 1; back to add-on keeps both", () => {
    const multi = { ...newModifierForm(), selection_type: "multiple", max_select: "4", min_select: "2" };
    const variant = { ...multi, modifier_kind: "variant", ...behaviourFields("variant") };
    expect(variant).toMatchObject({ modifier_kind: "variant", selection_type: "single", max_select: "1", min_select: "2" });
    expect({ ...variant, modifier_kind: "addon", ...behaviourFields("addon") }).toMatchObject({ selection_type: "single", max_select: "1" });
  });

  it("an added option takes the count of options before it as its display order", () => {
    expect(newModifierForm().options).toEqual([newOption(0)]);
    expect(newOption(2)).toMatchObject({ id: null, name: "", price_delta: "0", sort_order: "2", is_active: true });
  });

  it.each([
    [[], 3, true, [3]],
    [[3, 1], 2, true, [3, 1, 2]],
    [[3, 1, 2], 1, false, [3, 2]],
    [[1, 3, 1], 1, false, [3]],
    [[3], 3, true, [3]],
  ])("assignments %j, item %j ticked %j: %j", (ids, id, ticked, result) => {
    expect(withAssignment(ids, id, ticked)).toEqual(result);
  });

  it("parent items leave out add-on and variant stock items, whatever their case and blanks", () => {
    const parents = parentItems(ITEMS);
    expect(parents.map((i) => i.name)).toEqual(["Burger", "Iced Tea"]);
    expect(selectedLine(parents, [4, 77, 1])).toBe("Burger, Iced Tea");
    expect(selectedLine(parents, [77])).toBe("No linked items");
  });

  it.each([
    [{ min_select: "1,5" }, { min_select: "Enter a number." }],
    [{ min_select: "1.5", max_select: "1000000000" }, { min_select: "Enter a whole number.", max_select: "Enter a number below 1,000,000,000." }],
    [{ max_select: "" }, {}],
    [{ max_select: "7.0" }, { max_select: "Enter a whole number." }],
    [{ name: "" }, { name: "Modifier name is required." }],
  ])("boxes %j give %j", (patch, errors) => {
    expect(fieldErrors(modifierSchema, { ...namedGroup(), ...patch })).toEqual(errors);
  });

  it.each([
    [{ price_delta: "12,50" }, { "options.1.price_delta": "Enter a number." }],
    [{ sort_order: "2.5", price_delta: "-5" }, { "options.1.sort_order": "Enter a whole number." }],
    [{ name: " " }, { "options.1.name": "Modifier option name is required." }],
  ])("an option's boxes %j give the errors %j at that option", (patch, errors) => {
    const form = namedGroup();
    form.options = [{ ...newOption(0), name: "Small" }, { ...newOption(1), name: "Large", ...patch }];
    expect(fieldErrors(modifierSchema, form)).toEqual(errors);
  });

  it.each([
    [{ name: "" }, 0, "option 1"],
    [{ name: "Cheese" }, 2, "Cheese"],
  ])("option %j at %j is called %j", (option, index, label) => {
    expect(optionLabel(option, index)).toBe(label);
  });
});

describe("option stock link", () => {
  it.each([
    [null, "Not linked", "No linked inventory item yet."],
    [2, "Cheese Slice (30 pcs) [Add-ons]", "Linked to Cheese Slice"],
    [55, "Item #55", "Linked to Item #55"],
  ])("link %j shows %j and %j", (id, label, summary) => {
    expect(linkLabel(ITEMS, id)).toBe(label);
    expect(linkSummary(ITEMS, id)).toBe(summary);
  });

  it.each([
    [{ name: "Extra Cheese", price_delta: "15" }, "addon", { name: "Extra Cheese", category: "Add-ons", price: "15" }],
    [{ name: " Large ", price_delta: "-5" }, "variant", { name: "Large", category: "Variants", price: "0" }],
    [{ name: "X", price_delta: "abc" }, "addon", { price: "0" }],
  ])("the dialog opened for %j in a %s group starts with %j", (patch, kind, expected) => {
    expect(linkDialogFormFor({ ...newOption(0), ...patch }, kind)).toMatchObject({ unit: "pcs", stock_qty: "0", ...expected });
  });

  it("creates the stock item: name from the option when cleared, negatives raised to 0, hidden from the kiosk", () => {
    const dialog = { ...DIALOG, name: "  ", category: " ", unit: "", price: "-4", stock_qty: "12", image_urls: [" p ", ""] };
    expect(linkItemSchema(" Extra Cheese ", "variant").parse(dialog)).toEqual({
      name: "Extra Cheese",
      category: "General",
      item_type: "variant",
      sku: null,
      barcode: null,
      machine_part_id: null,
      unit: "pcs",
      allows_decimal: false,
      stock_qty: 12,
      reorder_level: 0,
      cost_price: 0,
      price: 0,
      allergens: null,
      details_json: null,
      image_urls_json: '["p"]',
      show_on_kiosk: false,
      hide_when_out_of_stock: true,
      is_active: true,
    });
  });

  it.each([
    [{ name: "" }, "", { name: "Inventory item name is required." }],
    [{ name: "Cheese", stock_qty: "1,5" }, "", { stock_qty: "Enter a number." }],
    [{ name: "", price: "1000000000" }, "Cheese", { price: "Enter a number below 1,000,000,000." }],
  ])("dialog %j for option named %j: %j", (dialogPatch, optionName, errors) => {
    expect(fieldErrors(linkItemSchema(optionName, "addon"), { ...DIALOG, ...dialogPatch })).toEqual(errors);
  });
});
