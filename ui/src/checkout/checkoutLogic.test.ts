import { describe, expect, it } from "vitest";
import type { InventoryItem } from "../api/types";
import { makeCartLine } from "../shared/cart";
import { fieldErrors } from "../shared/schemaIssues";
import {
  completeBlockedReason,
  amountRaisedToTotal,
  checkoutRequestOf,
  defaultHoldName,
  handoverOf,
  heldOrderDraftOf,
  holdRefusal,
  holdSchema,
  paymentSchema,
  saleRefusal,
  settleDialogQuantity,
  settleLineQuantity,
  tenderedOf,
} from "./checkoutLogic";

const item = { id: 7, name: "Latte", price: 100 } as InventoryItem;
const line = makeCartLine(item, 2, 110, '{"notes":null,"groups":[]}', [], "hot");

describe("the amount field", () => {
  it.each([
    // typed, priced total, cart empty, settled
    ["100", 112, false, "112.00"],
    ["112", 112, false, "112"],
    ["500", 112, false, "500"],
    ["", 112, false, "112.00"],
    ["1,250", 112, false, "1,250"],
    ["1e3", 112, false, "1e3"],
    ["abc", 112, false, "abc"],
    ["112.00", 112.0000001, false, "112.00"],
    ["395.66", 395.665, false, "395.67"],
    ["395.67", 395.665, false, "395.67"],
    ["300", 112, true, "0"],
  ])("%j against %j (empty cart: %s) settles to %j", (typed, total, empty, settled) => {
    expect(amountRaisedToTotal(typed, total, empty)).toBe(settled);
  });

  it.each([
    ["112.5", 112.5],
    ["", 0],
    ["1,250", 0],
    ["-5", -5],
  ])("%j tenders %j", (typed, value) => {
    expect(tenderedOf(typed)).toBe(value);
  });
});

describe("quantity fields", () => {
  it.each([
    ["0.5", 2, { remove: false, quantity: 0.5 }],
    ["3", 2, { remove: false, quantity: 3 }],
    ["", 2, { remove: true }],
    ["0", 2, { remove: true }],
    ["-1", 2, { remove: true }],
    ["2x", 2, { remove: false, quantity: 2 }],
  ])("a line's %j (was %j) settles to %j", (typed, current, settled) => {
    expect(settleLineQuantity(typed, current)).toEqual(settled);
  });

  it.each([
    ["0.5", 3, 1],
    ["", 3, 1],
    ["4", 3, 4],
    ["x", 3, 3],
  ])("the dialog's %j (was %j) settles to %j", (typed, current, settled) => {
    expect(settleDialogQuantity(typed, current)).toBe(settled);
  });
});

describe("the payment form", () => {
  const methods = [
    { method_code: "cash", requires_reference: false },
    { method_code: "gcash", requires_reference: true },
  ];
  const schema = paymentSchema({ total: 246.4, methods });
  const base = { methodCode: "cash", amount: "250", reference: "", session: "" };
  const errorsOf = (values: typeof base) => fieldErrors(schema, values);

  it.each([
    [{ amount: "abc" }, { amount: "Amount paid is less than total." }],
    [{ amount: "" }, { amount: "Amount paid is less than total." }],
    [{ amount: "1e3" }, { amount: "Amount paid is less than total." }],
    [{ amount: "246.39" }, { amount: "Amount paid is less than total." }],
    [{ amount: "246.395" }, {}],
    [{ methodCode: "gcash", reference: "  " }, { reference: "Reference number is required for this payment method." }],
    [{ methodCode: "gcash", reference: "GC-1" }, {}],
    [{ methodCode: "cash", reference: "  " }, {}],
  ])("%j is answered at the fields with %j", (change, errors) => {
    expect(errorsOf({ ...base, ...change })).toEqual(errors);
  });

  it("sends the lines' ids, quantities and payloads with the payment as typed", () => {
    const payment = schema.parse({ ...base, reference: " R-1 ", session: " 20261217-0004 " });
    expect(checkoutRequestOf(payment, [line], 9)).toEqual({
      payment_method_code: "cash",
      payment_reference: "R-1",
      kiosk_session_id: "20261217-0004",
      kiosk_order_id: 9,
      amount_paid: 250,
      notes: null,
      lines: [{ item_id: 7, quantity: 2, modifiers_json: '{"notes":null,"groups":[]}' }],
    });
  });

  it("refuses an empty cart before the form", () => {
    expect(saleRefusal([])).toBe("Cart is empty.");
    expect(saleRefusal([line])).toBeNull();
  });
});

describe("holding the cart", () => {
  it.each([
    [[], false, "Add items first before saving a held order."],
    [[line], true, "Queue orders should be completed directly instead of being held."],
    [[line], false, null],
  ])("a cart of %# is refused with %j", (lines, kiosk, refusal) => {
    expect(holdRefusal(lines, kiosk as boolean)).toBe(refusal);
  });

  it.each([
    ["   ", { success: false, message: "Enter a name for this held order." }],
    [" Counter 2 ", { success: true, name: "Counter 2" }],
  ])("the name %j", (name, outcome) => {
    const result = holdSchema.safeParse({ name });
    expect(result.success ? { success: true, name: result.data.name } : { success: false, message: result.error.issues[0].message }).toEqual(outcome);
  });

  it("saves each line whole with the payment typed so far, the amount at least 0", () => {
    const draft = heldOrderDraftOf("Counter 2", [line], 220, { methodCode: "gcash", amount: "-3", reference: " R-9 ", session: "" });
    expect(draft).toEqual({
      name: "Counter 2",
      total: 220,
      amount_paid: 0,
      payment_method_code: "gcash",
      payment_reference: "R-9",
      kiosk_session_id: null,
      lines: [{ item, quantity: 2, unit_price: 110, modifiers_json: '{"notes":null,"groups":[]}', selected_options: [], notes: "hot" }],
    });
  });
});

describe("handoverOf", () => {
  it.each<[string, unknown, ReturnType<typeof handoverOf>]>([
    ["?kioskOrderId=5&kioskLoadToken=5-1700", null, { kiosk: { orderId: 5, token: "5-1700" }, heldOrderId: null }],
    ["?kioskOrderId=5", null, { kiosk: { orderId: 5, token: "legacy-5" }, heldOrderId: null }],
    ["", { kioskOrderId: 6, kioskLoadToken: "6-1" }, { kiosk: { orderId: 6, token: "6-1" }, heldOrderId: null }],
    ["?heldOrderId=12", null, { kiosk: null, heldOrderId: 12 }],
    ["?heldOrderId=0&kioskOrderId=-1", null, { kiosk: null, heldOrderId: null }],
    ["?heldOrderId=abc", { heldOrderId: 3 }, { kiosk: null, heldOrderId: null }],
    ["", { heldOrderId: 3 }, { kiosk: null, heldOrderId: 3 }],
  ])("%j with state %j", (search, state, handover) => {
    expect(handoverOf(new URLSearchParams(search), state)).toEqual(handover);
  });
});

it("suggests a hold name from the local hour and minute", () => {
  expect(defaultHoldName(new Date(2026, 11, 17, 9, 5))).toBe("Held Order 09:05");
});

describe("why Complete Checkout waits", () => {
  const gcash = { display_name: "GCash", requires_reference: true };
  const cash = { display_name: "Cash", requires_reference: false };
  it.each([
    ["an empty cart", { cartEmpty: true, method: gcash, reference: "" }, "Add an item to the cart to check out."],
    ["a method that needs a reference, none typed", { cartEmpty: false, method: gcash, reference: "  " }, "Enter the GCash reference number to check out."],
    ["a method that needs a reference, typed", { cartEmpty: false, method: gcash, reference: "GC-991" }, null],
    ["cash", { cartEmpty: false, method: cash, reference: "" }, null],
  ])("%s", (_case, state, reason) => {
    expect(completeBlockedReason(state)).toBe(reason);
  });
});
