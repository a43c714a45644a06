import { describe, expect, it } from "vitest";
import { numberOrZero, numberToText, readNumberText } from "./numberText";

describe("number box text", () => {
  it.each([
    ["", { kind: "empty" }],
    ["   ", { kind: "empty" }],
    ["0", { kind: "number", value: 0 }],
    ["12", { kind: "number", value: 12 }],
    [" 12.50 ", { kind: "number", value: 12.5 }],
    ["-3", { kind: "number", value: -3 }],
    ["+4", { kind: "number", value: 4 }],
    [".5", { kind: "number", value: 0.5 }],
    ["7.", { kind: "number", value: 7 }],
    ["1250", { kind: "number", value: 1250 }],
    // Text that is not a number is refused, never read as 0 or as a part of it.
    ["1,250", { kind: "invalid" }],
    ["12,50", { kind: "invalid" }],
    ["1O", { kind: "invalid" }],
    ["abc", { kind: "invalid" }],
    ["1-2", { kind: "invalid" }],
    ["1e3", { kind: "invalid" }],
    ["Infinity", { kind: "invalid" }],
    ["NaN", { kind: "invalid" }],
    ["-", { kind: "invalid" }],
    [".", { kind: "invalid" }],
    ["1.2.3", { kind: "invalid" }],
    ["0x10", { kind: "invalid" }],
    ["٣", { kind: "invalid" }],
  ])("%j reads as %j", (text, reading) => {
    expect(readNumberText(text)).toEqual(reading);
  });

  it.each([
    ["", 0],
    ["2.5", 2.5],
    ["-1", -1],
    ["1,250", null],
    ["abc", null],
  ])("numberOrZero(%j) = %j", (text, value) => {
    expect(numberOrZero(text)).toBe(value);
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
