import { describe, expect, it } from "vitest";
import { schemaAnswer } from "../../shared/schemaIssues";
import {
  actualCount,
  billCount,
  breakdown,
  cashCountFigures,
  cashCountInput,
  cashCountSchema,
  cashMovementSchema,
  countReading,
  EMPTY_COUNT_FORM,
  emptyMovementForm,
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
    ["an exponent is not a number and falls back to the bill rows", "1e3", { 50: 1 }, 50],
    ["a fractional bill count is used as typed", "", { 20: 1.5 }, 30],
    ["nothing counted", "", {}, 0],
  ])("%s", (_name, typed, counts, actual) => {
    expect(actualCount(countReading(typed), counts)).toBe(actual);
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
    ["1e2", 0],
  ])("bill count %j is %s", (text, count) => {
    expect(billCount(countReading(text))).toBe(count);
  });
});

describe("count fields", () => {
  const bills = (typed: Record<number, string>) => [1000, 500, 200, 100, 50, 20, 10, 5, 1].map((value) => typed[value] ?? "");

  it.each<[string, string, Record<number, string>, Record<string, string>]>([
    ["a thousands separator in the total", "1,250.50", {}, { countedTotal: "Enter a valid amount." }],
    ["an exponent in the total", "1e3", {}, { countedTotal: "Enter a valid amount." }],
    ["a trailing comma in a bill row", "", { 20: "2," }, { "bills.5": "Enter a valid number." }],
    ["words", "abc", { 1000: "two" }, { countedTotal: "Enter a valid amount.", "bills.0": "Enter a valid number." }],
  ])("refuses %s at its field", (_name, countedTotal, typed, errors) => {
    expect(schemaAnswer(cashCountSchema, { countedTotal, bills: bills(typed), notes: "" })).toEqual({ errors });
  });

  it("reads plain numbers, blanks as 0 and negatives as typed; the record counts the rows above 0", () => {
    const answer = schemaAnswer(cashCountSchema, { countedTotal: "", bills: bills({ 20: "3", 5: "-1", 1: "2.5" }), notes: " late " });
    expect(answer).toEqual({ input: { countedTotal: 0, bills: [0, 0, 0, 0, 0, 3, 0, -1, 2.5], notes: "late" } });
    if (!("input" in answer)) return;
    expect(cashCountInput(60, { start: "", end: "" }, answer.input)).toEqual({
      expected_amount: 60,
      actual_amount: 62.5,
      variance_amount: 2.5,
      notes: "late",
      date_range_start: null,
      date_range_end: null,
      breakdown: [
        { value: 20, count: 3 },
        { value: 1, count: 2.5 },
      ],
    });
  });
});

describe("variance", () => {
  it("a balanced drawer is exactly 0, not a float crumb, and its record carries centavo values", () => {
    const figures = cashCountFigures(52.4, countReading("52.40"), {});
    expect(figures).toEqual({ expected: 52.4, actual: 52.4, variance: 0 });
    expect(Object.is(figures.variance, 0)).toBe(true);
    expect(varianceTone(figures.variance)).toBe("even");
    expect(cashCountInput(52.4, JAN_5, { countedTotal: 52.4, bills: EMPTY_COUNT_FORM.bills.map(() => 0), notes: null })).toEqual({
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
    const figures = cashCountFigures(52.4, countReading(typed), {});
    expect(figures.variance).toBe(variance);
    expect(varianceTone(figures.variance)).toBe(tone);
  });
});

describe("cash movements", () => {
  it.each([
    ["", 0],
    ["12.5", 12.5],
    ["-4", 0],
    ["abc", 0],
    ["1e3", 0],
  ])("entry figure of %j is %s", (text, figure) => {
    expect(entryFigure(text)).toBe(figure);
  });

  const check = (amount: string, reason: string, notes = "", type: "pay_in" | "pay_out" = "pay_out") =>
    schemaAnswer(cashMovementSchema, { ...emptyMovementForm(type), amount, reason, notes });

  it.each([
    ["empty amount", "", "Petty cash", { amount: "Enter a valid amount." }],
    ["zero amount", "0", "Petty cash", { amount: "Enter a valid amount." }],
    ["negative amount", "-5", "Petty cash", { amount: "Enter a valid amount." }],
    ["text amount", "1,250", "Petty cash", { amount: "Enter a valid amount." }],
    ["an exponent", "1e3", "Petty cash", { amount: "Enter a valid amount." }],
    ["blank reason", "25", "   ", { reason: "Enter a reason for this drawer movement." }],
    ["both, each at its field", "", "", { amount: "Enter a valid amount.", reason: "Enter a reason for this drawer movement." }],
  ])("refuses %s", (_name, amount, reason, errors) => {
    expect(check(amount, reason)).toEqual({ errors });
  });

  it("sends the reason and notes trimmed, blank notes as null", () => {
    expect(check(" 150.25 ", " Change fund ", "  ", "pay_in")).toEqual({
      input: { movement_type: "pay_in", amount: 150.25, reason: "Change fund", notes: null },
    });
    expect(check("20", "Ice", " for the cooler ")).toEqual({
      input: { movement_type: "pay_out", amount: 20, reason: "Ice", notes: "for the cooler" },
    });
  });
});
