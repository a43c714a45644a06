import { describe, expect, it } from "vitest";
import { countDecision, draftTotal, lineDecision } from "./stockRules";

describe("saving a stock count", () => {
  it.each([
    [undefined, { kind: "skip" }],
    ["", { kind: "save", count: 0 }],
    ["12", { kind: "save", count: 12 }],
    ["2.5", { kind: "save", count: 2.5 }],
    ["0", { kind: "save", count: 0 }],
    ["-1", { kind: "refuse", message: "Invalid count value." }],
    ["1,250", { kind: "refuse", message: "Invalid count value." }],
    ["12,50", { kind: "refuse", message: "Invalid count value." }],
    ["1O", { kind: "refuse", message: "Invalid count value." }],
    ["abc", { kind: "refuse", message: "Invalid count value." }],
    ["999999999", { kind: "save", count: 999999999 }],
    ["12345678901234567890", { kind: "refuse", message: "Enter a number below 1,000,000,000." }],
  ])("entry %j: %j", (entry, decision) => {
    expect(countDecision(entry)).toEqual(decision);
  });
});

describe("adding a receiving line", () => {
  const whole = { allows_decimal: false };
  const decimal = { allows_decimal: true };
  it.each([
    [undefined, "1", "0", { kind: "refuse", message: "Select an item first." }],
    [whole, "3", "12.5", { kind: "add", quantity: 3, unitCost: 12.5 }],
    [whole, "3", "", { kind: "add", quantity: 3, unitCost: 0 }],
    [whole, "", "5", { kind: "refuse", message: "Invalid quantity or unit cost." }],
    [whole, "0", "5", { kind: "refuse", message: "Invalid quantity or unit cost." }],
    [whole, "-2", "5", { kind: "refuse", message: "Invalid quantity or unit cost." }],
    [whole, "2", "-1", { kind: "refuse", message: "Invalid quantity or unit cost." }],
    [whole, "1,250", "5", { kind: "refuse", message: "Invalid quantity or unit cost." }],
    [whole, "2", "12,50", { kind: "refuse", message: "Invalid quantity or unit cost." }],
    [whole, "2", "abc", { kind: "refuse", message: "Invalid quantity or unit cost." }],
    // A fraction of an item sold in whole units would make the back end refuse the whole order.
    [whole, "1.5", "5", { kind: "refuse", message: "Invalid quantity or unit cost." }],
    [decimal, "1.5", "5", { kind: "add", quantity: 1.5, unitCost: 5 }],
    [whole, "1000000000", "5", { kind: "refuse", message: "Enter a number below 1,000,000,000." }],
    [whole, "2", "12345678901234567890", { kind: "refuse", message: "Enter a number below 1,000,000,000." }],
  ])("item %j, quantity %j, unit cost %j: %j", (item, quantity, cost, decision) => {
    expect(lineDecision(item, quantity, cost)).toEqual(decision);
  });

  it("sums the line totals", () => {
    const lines = [
      { key: 1, item_id: 1, item_name: "A", quantity: 2, unit_cost: 12.5 },
      { key: 2, item_id: 1, item_name: "A", quantity: 1.5, unit_cost: 4 },
    ];
    expect(draftTotal(lines)).toBe(31);
  });
});
