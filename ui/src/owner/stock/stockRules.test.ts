import { describe, expect, it } from "vitest";
import { countDecision } from "./stockRules";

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
