import { describe, expect, it } from "vitest";
import type { InventoryItem } from "../../api/types";
import { itemFormFrom, itemPayload, newItemForm, skuClashText, stockToSend, type ItemFormText } from "./itemForm";
import { itemFormSchema } from "./itemSchema";
import { fieldErrors } from "../../shared/schemaIssues";

/** The payload of a form as the dialog submits it: read by its schema first. */
const payloadOf = (form: ItemFormText, stockQty?: number) => itemPayload(itemFormSchema.parse(form), stockQty);

/** A new item's form once named (a nameless item is refused). */
const named = (): ItemFormText => ({ ...newItemForm(), name: "Fresh Milk 1L" });

const STORED: InventoryItem = {
  id: 7,
  name: "Fresh Milk 1L",
  category: "Dairy",
  item_type: "retail",
  sku: "MILK-1",
  barcode: null,
  machine_part_id: null,
  unit: "pcs",
  allows_decimal: false,
  stock_qty: 10,
  reorder_level: 2,
  cost_price: 60,
  price: 85.5,
  allergens: null,
  details_json: '{"origin":"Batangas"}',
  image_urls_json: '[" data:image/png;base64,AAA ", "", 3, "data:image/png;base64,BBB"]',
  show_on_kiosk: true,
  hide_when_out_of_stock: false,
  is_active: true,
  created_at: "2026-12-01 00:00:00",
  updated_at: "2026-12-01 00:00:00",
};

describe("item form", () => {
  it("a new item sends the defaults, empty texts as null", () => {
    expect(payloadOf(named())).toEqual({
      name: "Fresh Milk 1L",
      category: "General",
      item_type: "retail",
      sku: null,
      barcode: null,
      machine_part_id: null,
      unit: "pcs",
      allows_decimal: false,
      stock_qty: 0,
      reorder_level: 0,
      cost_price: 0,
      price: 0,
      allergens: null,
      details_json: null,
      image_urls_json: null,
      show_on_kiosk: true,
      hide_when_out_of_stock: false,
      is_active: true,
    });
  });

  it("an edited item carries its stored texts through; blank SKU becomes null, pictures are cleaned", () => {
    const form = { ...itemFormFrom(STORED), sku: "   ", allergens: " nuts " };
    const payload = payloadOf(form);
    expect(payload.sku).toBeNull();
    expect(payload.allergens).toBe("nuts");
    expect(payload.details_json).toBe('{"origin":"Batangas"}');
    expect(payload.image_urls_json).toBe('["data:image/png;base64,AAA","data:image/png;base64,BBB"]');
    expect(payload.price).toBe(85.5);
  });

  it("keeps at most five pictures", () => {
    const six = JSON.stringify(["a", "b", "c", "d", "e", "f"]);
    const form = itemFormFrom({ ...STORED, image_urls_json: six });
    expect(form.images).toEqual(["a", "b", "c", "d", "e"]);
    expect(payloadOf({ ...form, images: ["a", "b", "c", "d", "e", "f"] }).image_urls_json).toBe(
      JSON.stringify(["a", "b", "c", "d", "e"]),
    );
  });

  it.each([
    [{ name: "" }, { name: "Item name is required." }],
    [{ name: "  \t" }, { name: "Item name is required." }],
    [{ price: "1-2" }, { price: "Enter a number." }],
    [{ stock_qty: "1,250", cost_price: "12,50" }, { stock_qty: "Enter a number.", cost_price: "Enter a number." }],
    [{ reorder_level: "1O" }, { reorder_level: "Enter a number." }],
    [{ price: "" }, {}],
    [{ stock_qty: "-1", price: "2.5" }, {}],
    [{ price: "12345678901234567890", stock_qty: "1000000000" }, { price: "Enter a number below 1,000,000,000.", stock_qty: "Enter a number below 1,000,000,000." }],
  ])("number boxes %j give the errors %j", (typed, errors) => {
    expect(fieldErrors(itemFormSchema, { ...named(), ...typed })).toEqual(errors);
  });

  it.each([
    // The holder is named; SKUs compare exactly, trimmed as saved.
    [" MILK-1 ", null, "SKU already exists. It belongs to Fresh Milk 1L."],
    ["milk-1", null, "SKU already exists."],
    // The item being edited is never its own clash; a holder not among the candidates leaves the sentence alone.
    ["MILK-1", 7, "SKU already exists."],
    ["ABC", null, "SKU already exists."],
  ])("SKU %j refused (editing %j): %j", (sku, ownId, text) => {
    const candidates = [{ ...STORED, id: 9, name: "Milk Tea", sku: "MILK-10" }, STORED];
    expect(skuClashText(candidates, sku, ownId)).toBe(text);
  });

  it("an empty number box sends 0", () => {
    expect(payloadOf({ ...named(), price: "", reorder_level: " " })).toMatchObject({ price: 0, reorder_level: 0 });
  });
});

describe("stock figure of a save", () => {
  it.each([
    // Left as it opened: the stock stored at the moment of the save (3 sold meanwhile: 7, not 10).
    ["10", "10", 7, 7],
    ["10.0", "10", 7, 7],
    // Typed by the owner: sent as typed.
    ["12", "10", 7, 12],
    ["", "10", 7, 0],
    // A new item has no stored stock.
    ["5", "0", null, 5],
  ])("typed %j, opened with %j, stored now %j: sends %j", (typed, opened, stored, sent) => {
    expect(stockToSend(itemFormSchema.parse({ ...named(), stock_qty: typed }).stock_qty, opened, stored)).toBe(sent);
  });
});
