import { describe, expect, it } from "vitest";
import type { SaleDetail } from "../api/types";
import {
  DEFAULT_RECEIPT_SETTINGS,
  optionChildren,
  readStoredSelection,
  receiptFromKioskReceipt,
  receiptFromSale,
  receiptLineFromStored,
  receiptSettingsFrom,
} from "./document";

const option = (extra: Record<string, unknown>) => ({ id: 7, modifier_id: 2, name: "Oat milk", ...extra });

describe("readStoredSelection", () => {
  it.each([
    [null, null, []],
    ["", null, []],
    ["   ", null, []],
    ["{not json", null, []],
    ["[1,2]", null, []],
    ['{"notes":"  Less sugar ","selected_options":"x"}', "Less sugar", []],
    ['{"notes":"   "}', null, []],
  ])("%j gives notes %j and options %j", (text, notes, options) => {
    expect(readStoredSelection(text)).toEqual({ notes, selectedOptions: options });
  });

  it("reads each option with its defaults and drops unusable ones", () => {
    const text = JSON.stringify({
      selected_options: [
        option({ modifier_kind: "variant", quantity: 3, price_delta: 15, inventory_item_id: 0 }),
        option({ id: 8, modifier_kind: "VARIANT", quantity: 0 }),
        option({ id: 9, quantity: -2, inventory_item_id: 44, inventory_item_name: "Milk" }),
        option({ id: 0 }),
        option({ id: 10, name: "  " }),
        "not an object",
        null,
      ],
    });
    const { selectedOptions } = readStoredSelection(text);
    expect(selectedOptions.map((o) => [o.id, o.modifier_kind, o.quantity, o.price_delta, o.inventory_item_id])).toEqual([
      [7, "variant", 3, 15, null],
      [8, "addon", 1, 0, null],
      [9, "addon", 1, 0, 44],
    ]);
    expect(selectedOptions[2].inventory_item_name).toBe("Milk");
    expect(selectedOptions[0].modifier_name).toBeNull();
  });
});

describe("optionChildren", () => {
  it.each([
    [{ name: "Extra shot", quantity: 3, price_delta: 15 }, "3 x Extra shot", 45],
    [{ name: "Less ice", quantity: 1, price_delta: -5 }, "Less ice", 0],
    [{ name: "Large", quantity: 1, price_delta: 20 }, "Large", 20],
  ])("%j is %j with amount %j", (opt, label, amount) => {
    expect(optionChildren([opt], null)).toEqual({ children: [{ label, amount }], optionTotal: amount });
  });

  it("puts the note last, without an amount", () => {
    expect(optionChildren([{ name: "Large", quantity: 1, price_delta: 20 }], "No onions").children).toEqual([
      { label: "Large", amount: 20 },
      { label: "Note: No onions", amount: null },
    ]);
  });
});

describe("receiptLineFromStored", () => {
  const snapshot = JSON.stringify({ notes: null, selected_options: [option({ name: "Cheese", quantity: 1, price_delta: 10 })] });

  it("prints the add-on per unit and the rest of quantity x unit price on the line", () => {
    const line = receiptLineFromStored({ item_name: "Burger", unit: "pcs", quantity: 2, unit_price: 110, modifiers_json: snapshot });
    expect(line.display_total).toBe(210);
    expect(line.children).toEqual([{ label: "Cheese", amount: 10 }]);
  });

  it.each([
    [0.5, 0.5],
    [0, 1],
    [-1, 1],
    [undefined, 1],
  ])("quantity %j shows %j", (quantity, shown) => {
    expect(receiptLineFromStored({ item_name: "Rice", unit: "", quantity, unit_price: 10 }).quantity).toBe(shown);
  });

  it("fills missing amounts with 0, an empty unit with pcs, and survives an unreadable snapshot", () => {
    const line = receiptLineFromStored({ item_name: "Tea", unit: "", quantity: 1, modifiers_json: "{broken" });
    expect(line).toMatchObject({ unit: "pcs", unit_price: 0, display_total: 0, line_total: 0, children: [], detail: null });
  });
});

const sale = (payment_reference: string | null): SaleDetail => ({
  transaction: {
    id: 4,
    reference: "TXN-1765950000123",
    subtotal: 200,
    discount_total: 20,
    tax_total: 21.6,
    fee_total: 0,
    total: 201.6,
    payment_method_code: "gcash",
    payment_reference,
    reprint_count: 0,
    last_reprinted_at: null,
    created_at: "2026-12-17 01:02:03",
  },
  lines: [
    { item_name: "A", unit: "pcs", quantity: 1, unit_price: 100, discount_total: 10, tax_total: 10.8, fee_total: 0, line_total: 100.8, modifiers_json: null },
    { item_name: "B", unit: "pcs", quantity: 1, unit_price: 100, discount_total: 10, tax_total: 10.8, fee_total: 0, line_total: 100.8, modifiers_json: null },
  ],
});

describe("receiptFromSale and receiptFromKioskReceipt", () => {
  it.each([
    [null, null],
    ["", null],
    ["REF-1", "REF-1"],
  ])("payment reference %j becomes %j", (given, expected) => {
    const doc = receiptFromSale(sale(given));
    expect(doc.payment_reference).toBe(expected);
    expect(doc).toMatchObject({ title: "Sales Receipt", total: 201.6, receipt_qr_payload: "TXN-1765950000123", reprinted_at: null });
    expect(doc.lines.map((l) => l.item_name)).toEqual(["A", "B"]);
  });

  it("keeps the stored totals and marks a reprint", () => {
    const doc = receiptFromSale(sale(null), "2026-12-17T03:00:00.000Z");
    expect(doc.reprinted_at).toBe("2026-12-17T03:00:00.000Z");
    expect([doc.subtotal, doc.discount_total, doc.tax_total, doc.total]).toEqual([200, 20, 21.6, 201.6]);
  });

  it.each([
    [{}, "TXN-9"],
    [{ receipt_qr_payload: "" }, "TXN-9"],
    [{ receipt_qr_payload: "Q-1" }, "Q-1"],
  ])("a kiosk receipt %j encodes %j", (extra, qr) => {
    const doc = receiptFromKioskReceipt({ reference: "TXN-9", total: 5, lines: [{ item_name: "X", quantity: 1, unit_price: 5 }], ...extra });
    expect(doc.title).toBe("Kiosk Receipt");
    expect(doc.receipt_qr_payload).toBe(qr);
    expect(doc.lines).toHaveLength(1);
  });
});

describe("receiptSettingsFrom", () => {
  it("keeps defaults for missing or mistyped fields and reads null texts as empty", () => {
    const settings = receiptSettingsFrom({ business_name: "Harbor", show_receipt_qr: false, phone: null, qr_style: 3, updated_at: "x" });
    expect(settings).toEqual({ ...DEFAULT_RECEIPT_SETTINGS, business_name: "Harbor", show_receipt_qr: false, phone: "" });
    expect(receiptSettingsFrom(null)).toEqual(DEFAULT_RECEIPT_SETTINGS);
  });
});
