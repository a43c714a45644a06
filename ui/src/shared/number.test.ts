import { describe, expect, it } from "vitest";
import { amountRules, checkNumberText, numberFromText, numberText, numberToText, readNumberText, settleNumberText } from "./number";

describe("number text", () => {
  it.each([
    ["", false, { kind: "empty" }],
    ["   ", false, { kind: "empty" }],
    ["12", false, { kind: "number", value: 12 }],
    [" 12.50 ", false, { kind: "number", value: 12.5 }],
    ["-3", false, { kind: "number", value: -3 }],
    [".5", false, { kind: "number", value: 0.5 }],
    ["5.", false, { kind: "number", value: 5 }],
    ["1,250", false, { kind: "invalid" }],
    ["12,50", false, { kind: "invalid" }],
    ["1O", false, { kind: "invalid" }],
    ["1-2", false, { kind: "invalid" }],
    ["abc", false, { kind: "invalid" }],
    ["1e3", false, { kind: "invalid" }],
    ["Infinity", false, { kind: "invalid" }],
    ["NaN", false, { kind: "invalid" }],
    ["+4", false, { kind: "number", value: 4 }],
    ["-", false, { kind: "invalid" }],
    [".", false, { kind: "invalid" }],
    ["1.2.3", false, { kind: "invalid" }],
    ["0x10", false, { kind: "invalid" }],
    ["٣", false, { kind: "invalid" }],
    ["2.5", true, { kind: "invalid" }],
    ["7", true, { kind: "number", value: 7 }],
  ])("%j (whole only: %s)", (text, integer, expected) => {
    expect(readNumberText(text, { integer })).toEqual(expected);
  });

  it.each([
    // text, rules, shown after leaving the field, number at submit
    ["", { emptyValue: 0 }, "0", 0],
    ["", {}, "", null],
    ["-2", { min: 0 }, "0", 0],
    ["0.25", { min: 1 }, "1", 1],
    ["1.50", { min: 0 }, "1.50", 1.5],
    ["abc", { min: 0, emptyValue: 0 }, "abc", null],
    ["1,250", { emptyValue: 0 }, "1,250", null],
  ])("%j with %j leaves %j and submits %j", (text, rules, settled, value) => {
    expect(settleNumberText(text, rules)).toBe(settled);
    expect(numberFromText(text, rules)).toBe(value);
  });

  it("as a form schema answers the number or the field's error", () => {
    const schema = numberText({ min: 0, emptyValue: 0, message: "Invalid count value." });
    expect(schema.parse("12")).toBe(12);
    expect(schema.parse("")).toBe(0);
    const failed = schema.safeParse("1,250");
    expect(failed.success).toBe(false);
    expect(failed.error?.issues[0].message).toBe("Invalid count value.");
    const required = numberText({ message: "Invalid price.", requiredMessage: "Price is required." });
    expect(required.safeParse("").error?.issues[0].message).toBe("Price is required.");
  });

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
  ] as const)("a catalog box %j with %j: %j", (text, rules, error) => {
    const checked = checkNumberText(text, amountRules(rules));
    expect(checked.ok ? null : checked.message).toBe(error);
  });

  it.each([
    [0, "0"],
    [12.5, "12.5"],
    [null, ""],
    [undefined, ""],
    [Number.NaN, ""],
  ])("numberToText(%j) = %j", (value, text) => {
    expect(numberToText(value as number | null | undefined)).toBe(text);
  });
});
