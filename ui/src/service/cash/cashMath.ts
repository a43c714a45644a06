// The drawer arithmetic of the cash screens, in whole centavos so that a balanced drawer is exactly 0.
import type { CashCount, CashCountBreakdownEntry } from "../../api/types";
import { fromCentavos, readAmountText, toCentavos } from "../../shared/centavos";
import type { DayRange } from "../../shared/dateRange";

/** The peso denominations of the bill rows, largest first. */
export const CASH_DENOMINATIONS = [1000, 500, 200, 100, 50, 20, 10, 5, 1] as const;

export type Tone = "negative" | "positive" | "even";

/** Red below 0, amber above, green at 0 (of a centavo-rounded amount). */
export function varianceTone(amount: number): Tone {
  const centavos = toCentavos(amount);
  if (centavos < 0) return "negative";
  if (centavos > 0) return "positive";
  return "even";
}

// ---- cash movements ----

/** The "This Entry" figure: the typed amount, with a negative or unreadable one shown as 0. */
export function entryFigure(amountText: string): number {
  const amount = readAmountText(amountText);
  return Number.isFinite(amount) && amount > 0 ? amount : 0;
}

export type MovementType = "pay_in" | "pay_out";

export interface CashMovementForm {
  movementType: MovementType;
  amount: string;
  reason: string;
  notes: string;
}

export type CashMovementInputRecord = {
  movement_type: MovementType;
  amount: number;
  reason: string;
  notes: string | null;
}

/** The record to send, or the first refusal. */
export function cashMovementInput(form: CashMovementForm): { input: CashMovementInputRecord } | { error: string } {
  const amount = readAmountText(form.amount);
  if (!Number.isFinite(amount) || amount <= 0) return { error: "Enter a valid amount." };
  const reason = form.reason.trim();
  if (reason === "") return { error: "Enter a reason for this drawer movement." };
  const notes = form.notes.trim();
  return { input: { movement_type: form.movementType, amount, reason, notes: notes === "" ? null : notes } };
}

// ---- cash count ----

/** A bill row's typed count: blank is 0, below 0 is raised to 0; fractions stay as typed. */
export function billCount(text: string): number {
  const count = readAmountText(text);
  if (!Number.isFinite(count) || count < 0) return 0;
  return count;
}

export type BillCounts = Partial<Record<number, number>>;

/** The counted total when one above 0 was typed, else the value of the bill rows; to the centavo. */
export function actualCount(countedTotalText: string, counts: BillCounts): number {
  const typed = readAmountText(countedTotalText);
  if (Number.isFinite(typed) && typed > 0) return fromCentavos(toCentavos(typed));
  let centavos = 0;
  for (const value of CASH_DENOMINATIONS) centavos += toCentavos(value * (counts[value] ?? 0));
  return fromCentavos(centavos);
}

/** The bill rows with a count above 0, largest denomination first. */
export function breakdown(counts: BillCounts): CashCountBreakdownEntry[] {
  return CASH_DENOMINATIONS.filter((value) => (counts[value] ?? 0) > 0).map((value) => ({
    value,
    count: counts[value] as number,
  }));
}

export interface CashCountFigures {
  expected: number;
  actual: number;
  variance: number;
}

/** Expected (the back end's sum of the period's cash sales), actual and their difference (actual minus expected), each exact to the centavo. */
export function cashCountFigures(expected: number, countedTotalText: string, counts: BillCounts): CashCountFigures {
  const actual = actualCount(countedTotalText, counts);
  return { expected, actual, variance: fromCentavos(toCentavos(actual) - toCentavos(expected)) };
}

export interface CountFieldErrors {
  total?: string;
  bills: Partial<Record<number, string>>;
}

/**
 * The count's fields read with the shared amount reader: text that is not a plain number ("1,250.50", "2,")
 * is refused at its field, never counted as 0.
 */
export function countFieldErrors(countedTotalText: string, billTexts: Partial<Record<number, string>>): CountFieldErrors {
  const errors: CountFieldErrors = { bills: {} };
  if (!Number.isFinite(readAmountText(countedTotalText))) errors.total = "Enter a valid amount.";
  for (const value of CASH_DENOMINATIONS) {
    if (!Number.isFinite(readAmountText(billTexts[value] ?? ""))) errors.bills[value] = "Enter a valid number.";
  }
  return errors;
}

export function hasCountErrors(errors: CountFieldErrors): boolean {
  return errors.total !== undefined || Object.keys(errors.bills).length > 0;
}

/** A count as it is sent: the stored record without its id and time stamp. */
export type CashCountInputRecord = Omit<CashCount, "id" | "created_at">;

export function cashCountInput(figures: CashCountFigures, range: DayRange, counts: BillCounts, notes: string): CashCountInputRecord {
  const trimmed = notes.trim();
  return {
    expected_amount: figures.expected,
    actual_amount: figures.actual,
    variance_amount: figures.variance,
    notes: trimmed === "" ? null : trimmed,
    date_range_start: range.start === "" ? null : range.start,
    date_range_end: range.end === "" ? null : range.end,
    breakdown: breakdown(counts),
  };
}
