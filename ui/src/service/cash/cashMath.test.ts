import { describe, expect, it } from "vitest";
import type { CashMovement, SalesTransaction } from "../../api/types";
import {
  actualCount,
  billCount,
  breakdown,
  cashCountFigures,
  cashCountInput,
  cashMovementInput,
  entryFigure,
  expectedCash,
  movementTotals,
  varianceTone,
} from "./cashMath";

function sale(id: number, method: string, total: number, created_at: string): SalesTransaction {
  return {
    id,
    reference: `TXN-${id}`,
    subtotal: total,
    discount_total: 0,
    tax_total: 0,
    fee_total: 0,
    total,
    payment_method_code: method,
    payment_reference: null,
    reprint_count: 0,
    last_reprinted_at: null,
    created_at,
  };
}

// Stamps are UTC; 2026-01-05 16:30 UTC is already 2026-01-06 in Manila.
const SALES = [
  sale(1, "cash", 40.1, "2026-01-05 02:00:00"),
  sale(2, "Cash", 12.3, "2026-01-05 09:00:00"),
  sale(3, "gcash", 500, "2026-01-05 03:00:00"),
  sale(4, "cash", 99.5, "2026-01-05 16:30:00"),
  sale(5, "cash ", 7, "2026-01-05 04:00:00"),
];
const JAN_5 = { start: "2026-01-05", end: "2026-01-05" };

describe("expected cash", () => {
  it.each([
    ["cash sales of the Manila day, any letter case", JAN_5, 52.4],
    ["the next Manila day holds the late UTC sale", { start: "2026-01-06", end: "2026-01-06" }, 99.5],
    ["an open range sums every cash sale", { start: "", end: "" }, 151.9],
    ["an open start", { start: "", end: "2026-01-05" }, 52.4],
    ["a day without sales", { start: "2026-02-01", end: "2026-02-01" }, 0],
  ])("%s", (_name, range, expected) => {
    expect(expectedCash(SALES, range)).toBe(expected);
  });
});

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

describe("variance", () => {
  it("a balanced drawer is exactly 0, not a float crumb, and its record carries centavo values", () => {
    const figures = cashCountFigures(SALES, JAN_5, "52.40", {});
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
    const figures = cashCountFigures(SALES, JAN_5, typed, {});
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
  const movement = (id: number, movement_type: string, amount: number): CashMovement => ({
    id,
    movement_type,
    amount,
    reason: "r",
    notes: null,
    created_at: "2026-01-05 01:00:00",
  });

  it("totals pay-ins and everything else to the centavo", () => {
    expect(
      movementTotals([movement(1, "pay_in", 0.1), movement(2, "pay_in", 0.2), movement(3, "pay_out", 5), movement(4, "other", 1.25)]),
    ).toEqual({ payIn: 0.3, payOut: 6.25 });
    expect(movementTotals([])).toEqual({ payIn: 0, payOut: 0 });
  });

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
