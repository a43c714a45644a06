import { describe, expect, it } from "vitest";
import {
  actualCount,
  billCount,
  breakdown,
  cashCountFigures,
  cashCountInput,
  cashMovementInput,
  countFieldErrors,
  hasCountErrors,
  entryFigure,
  varianceTone,
} from "./cashMath";

const JAN_5 = { start: "2026-01-05", end: "2026-01-05" };

describe("actual count and breakdown", () => {
  it.each([
    ["the bill rows when no total is typed", "", { 1000: 2, 20: 3 }, 2060],
    ["a typed total above 0 wins over the bill rows", "1500.5", { 1000: 2 }, 1500.5],
    ["a typed 0 falls back to the bill rows", "0", { 5: 3, 1: 4 }, 19],
    ["a typed negative falls back to the bill rows", "-20", { 100: 1 }, 100],
    ["unreadable text falls back to the bill rows", "12abc", { 50: 1 }, 50],
    ["a fractional bill count is used as typed", "", { 20: 1.5 }, 30],
    ["nothing counted", "", {}, 0],
  ])("%s", (_name, typed, counts, actual) => {
    expect(actualCount(typed, counts)).toBe(actual);
  });

  it("sends only the rows above 0, largest first", () => {
    expect(breakdown({ 20: 3, 1000: 2, 5: 0 })).toEqual([
      { value: 1000, count: 2 },
      { value: 20, count: 3 },
    ]);
  });

  it.each([
    ["", 0],
    ["4", 4],
    ["-2", 0],
    ["2.5", 2.5],
    ["x", 0],
  ])("bill count %j is %s", (text, count) => {
    expect(billCount(text)).toBe(count);
  });
});

describe("count fields", () => {
  it.each<[string, string, Record<number, string>, string | undefined, Record<number, string>]>([
    ["a thousands separator in the total", "1,250.50", {}, "Enter a valid amount.", {}],
    ["a trailing comma in a bill row", "", { 20: "2," }, undefined, { 20: "Enter a valid number." }],
    ["words", "abc", { 1000: "two" }, "Enter a valid amount.", { 1000: "Enter a valid number." }],
    ["plain numbers, blanks and negatives are read", "1250.50", { 20: "", 5: "-1", 1: "2.5" }, undefined, {}],
  ])("%s", (_name, total, bills, totalError, billErrors) => {
    const errors = countFieldErrors(total, bills);
    expect(errors).toEqual({ total: totalError, bills: billErrors });
    expect(hasCountErrors(errors)).toBe(totalError !== undefined || Object.keys(billErrors).length > 0);
  });
});

describe("variance", () => {
  it("a balanced drawer is exactly 0, not a float crumb, and its record carries centavo values", () => {
    const figures = cashCountFigures(52.4, "52.40", {});
    expect(figures).toEqual({ expected: 52.4, actual: 52.4, variance: 0 });
    expect(Object.is(figures.variance, 0)).toBe(true);
    expect(varianceTone(figures.variance)).toBe("even");
    expect(cashCountInput(figures, JAN_5, {}, "  ")).toEqual({
      expected_amount: 52.4,
      actual_amount: 52.4,
      variance_amount: 0,
      notes: null,
      date_range_start: "2026-01-05",
      date_range_end: "2026-01-05",
      breakdown: [],
    });
  });

  it.each([
    ["short", "50", -2.4, "negative"],
    ["over", "53.1", 0.7, "positive"],
    ["even", "52.4", 0, "even"],
  ])("%s drawer", (_name, typed, variance, tone) => {
    const figures = cashCountFigures(52.4, typed, {});
    expect(figures.variance).toBe(variance);
    expect(varianceTone(figures.variance)).toBe(tone);
  });

  it("an open range sends null bounds and trimmed notes", () => {
    const input = cashCountInput({ expected: 0, actual: 0, variance: 0 }, { start: "", end: "" }, { 1: 2 }, " late ");
    expect(input.date_range_start).toBeNull();
    expect(input.date_range_end).toBeNull();
    expect(input.notes).toBe("late");
    expect(input.breakdown).toEqual([{ value: 1, count: 2 }]);
  });
});

describe("cash movements", () => {
  it.each([
    ["", 0],
    ["12.5", 12.5],
    ["-4", 0],
    ["abc", 0],
  ])("entry figure of %j is %s", (text, figure) => {
    expect(entryFigure(text)).toBe(figure);
  });

  it.each([
    ["empty amount", "", "Petty cash", "Enter a valid amount."],
    ["zero amount", "0", "Petty cash", "Enter a valid amount."],
    ["negative amount", "-5", "Petty cash", "Enter a valid amount."],
    ["text amount", "1,250", "Petty cash", "Enter a valid amount."],
    ["blank reason", "25", "   ", "Enter a reason for this drawer movement."],
  ])("refuses %s", (_name, amount, reason, error) => {
    expect(cashMovementInput({ movementType: "pay_out", amount, reason, notes: "" })).toEqual({ error });
  });

  it("sends the reason and notes trimmed, blank notes as null", () => {
    expect(cashMovementInput({ movementType: "pay_in", amount: " 150.25 ", reason: " Change fund ", notes: "  " })).toEqual({
      input: { movement_type: "pay_in", amount: 150.25, reason: "Change fund", notes: null },
    });
    expect(cashMovementInput({ movementType: "pay_out", amount: "20", reason: "Ice", notes: " for the cooler " })).toEqual({
      input: { movement_type: "pay_out", amount: 20, reason: "Ice", notes: "for the cooler" },
    });
  });
});
