import { describe, expect, it } from "vitest";
import { draftTotal, newPurchaseLineForm, purchaseLineSchema } from "./purchaseDraft";
import { fieldErrors } from "../../shared/schemaIssues";

describe("adding a receiving line", () => {
  const whole = { allows_decimal: false };
  const decimal = { allows_decimal: true };
  const INVALID = "Invalid quantity or unit cost.";
  const TOO_LARGE = "Enter a number below 1,000,000,000.";
  it.each([
    [undefined, "1", "0", { item_id: "Select an item first." }],
    [whole, "3", "12.5", { quantity: 3, unitCost: 12.5 }],
    [whole, "3", "", { quantity: 3, unitCost: 0 }],
    [whole, "", "5", { quantity: INVALID }],
    [whole, "0", "5", { quantity: INVALID }],
    [whole, "-2", "5", { quantity: INVALID }],
    [whole, "2", "-1", { unit_cost: INVALID }],
    [whole, "1,250", "5", { quantity: INVALID }],
    [whole, "2", "12,50", { unit_cost: INVALID }],
    [whole, "2", "abc", { unit_cost: INVALID }],
    [whole, "1e3", "0x10", { quantity: INVALID, unit_cost: INVALID }],
    // A fraction of an item sold in whole units would make the back end refuse the whole order.
    [whole, "1.5", "5", { quantity: INVALID }],
    [decimal, "1.5", "5", { quantity: 1.5, unitCost: 5 }],
    [whole, "1000000000", "5", { quantity: TOO_LARGE }],
    [whole, "2", "12345678901234567890", { unit_cost: TOO_LARGE }],
  ])("item %j, quantity %j, unit cost %j: %j", (item, quantity, cost, expected) => {
    const schema = purchaseLineSchema((id) => (id === "7" ? item : undefined));
    const form = { ...newPurchaseLineForm(), item_id: "7", quantity, unit_cost: cost };
    const parsed = schema.safeParse(form);
    if (parsed.success) expect({ quantity: parsed.data.quantity, unitCost: parsed.data.unitCost }).toEqual(expected);
    else expect(fieldErrors(schema, form)).toEqual(expected);
  });

  it("sums the line totals", () => {
    const lines = [
      { key: 1, item_id: 1, item_name: "A", quantity: 2, unit_cost: 12.5 },
      { key: 2, item_id: 1, item_name: "A", quantity: 1.5, unit_cost: 4 },
    ];
    expect(draftTotal(lines)).toBe(31);
  });
});
