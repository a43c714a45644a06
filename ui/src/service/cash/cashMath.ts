// The drawer arithmetic of the cash screens, in whole centavos so that a balanced drawer is exactly 0.
import { z } from "zod";
import type { CashCountBreakdownEntry, CashCountInput, CashMovementInput } from "../../api/types";
import { fromCentavos, toCentavos } from "../../shared/centavos";
import type { DayRange } from "../../shared/dateRange";
import { numberFromText, numberText, readNumberText } from "../../shared/number";
import { trimmedOrNull } from "../../shared/text";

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
  const read = readNumberText(amountText);
  return read.kind === "number" && read.value > 0 ? read.value : 0;
}

export type MovementType = "pay_in" | "pay_out";

const VALID_AMOUNT = "Enter a valid amount.";

/** The movement form: the type chosen by its buttons, the texts as typed; the schema makes the record sent. */
export const cashMovementSchema = z
  .object({
    movementType: z.enum(["pay_in", "pay_out"]),
    amount: numberText({ message: VALID_AMOUNT }).refine((amount) => amount > 0, VALID_AMOUNT),
    reason: z.string().trim().min(1, "Enter a reason for this drawer movement."),
    notes: z.string(),
  })
  .transform((form): CashMovementInput => ({
    movement_type: form.movementType,
    amount: form.amount,
    reason: form.reason,
    notes: trimmedOrNull(form.notes),
  }));

export type CashMovementForm = z.input<typeof cashMovementSchema>;

export const emptyMovementForm = (movementType: MovementType): CashMovementForm => ({ movementType, amount: "", reason: "", notes: "" });

// ---- cash count ----

/** The bill rows' form values: one text per denomination, in the order of CASH_DENOMINATIONS. */
export type BillTexts = string[];

/**
 * The count's fields: text that is not a plain number ("1,250.50", "2,") is refused at its field, never counted
 * as 0; a blank field is 0.
 */
export const cashCountSchema = z.object({
  countedTotal: numberText({ emptyValue: 0, message: VALID_AMOUNT }),
  bills: z.array(numberText({ emptyValue: 0, message: "Enter a valid number." })).length(CASH_DENOMINATIONS.length),
  notes: z.string().transform(trimmedOrNull),
});

export type CashCountForm = z.input<typeof cashCountSchema>;
export type CashCountValues = z.output<typeof cashCountSchema>;

export const EMPTY_COUNT_FORM: CashCountForm = { countedTotal: "", bills: CASH_DENOMINATIONS.map(() => ""), notes: "" };

/** A typed count or amount as the figures read it while typing: blank is 0, text that is not a number is null. */
export function countReading(text: string): number | null {
  return numberFromText(text, { emptyValue: 0 });
}

/** A bill row's count: below 0 (or unreadable) is 0; fractions stay as typed. */
export function billCount(count: number | null): number {
  return count !== null && count > 0 ? count : 0;
}

/** The bill counts by denomination. */
export function billCounts(counts: ReadonlyArray<number | null>): BillCounts {
  return Object.fromEntries(CASH_DENOMINATIONS.map((value, index) => [value, billCount(counts[index] ?? null)]));
}

export type BillCounts = Partial<Record<number, number>>;

/** The counted total when one above 0 was typed, else the value of the bill rows; to the centavo. */
export function actualCount(countedTotal: number | null, counts: BillCounts): number {
  if (countedTotal !== null && countedTotal > 0) return fromCentavos(toCentavos(countedTotal));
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
export function cashCountFigures(expected: number, countedTotal: number | null, counts: BillCounts): CashCountFigures {
  const actual = actualCount(countedTotal, counts);
  return { expected, actual, variance: fromCentavos(toCentavos(actual) - toCentavos(expected)) };
}

/** The record of a checked count, the period's expected cash and its range. */
export function cashCountInput(expected: number, range: DayRange, values: CashCountValues): CashCountInput {
  const counts = billCounts(values.bills);
  const figures = cashCountFigures(expected, values.countedTotal, counts);
  return {
    expected_amount: figures.expected,
    actual_amount: figures.actual,
    variance_amount: figures.variance,
    notes: values.notes,
    date_range_start: range.start === "" ? null : range.start,
    date_range_end: range.end === "" ? null : range.end,
    breakdown: breakdown(counts),
  };
}
