import { describe, expect, it } from "vitest";
import { numberBoxError } from "./formChecks";

describe("a number box's error", () => {
  it.each([
    ["", {}, null],
    ["12.5", {}, null],
    ["-3", {}, null],
    ["999999999.99", {}, null],
    ["1000000000", {}, "Enter a number below 1,000,000,000."],
    ["-1000000000", {}, "Enter a number below 1,000,000,000."],
    ["12345678901234567890", {}, "Enter a number below 1,000,000,000."],
    ["1,250", {}, "Enter a number."],
    ["1e5", {}, "Enter a number."],
    ["7", { integer: true }, null],
    ["1.5", { integer: true }, "Enter a whole number."],
    ["abc", { integer: true }, "Enter a number."],
    ["1000000000", { integer: true }, "Enter a number below 1,000,000,000."],
  ] as const)("%j with %j: %j", (text, rules, error) => {
    expect(numberBoxError(text, rules)).toBe(error);
  });
});
