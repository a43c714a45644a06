// Reading what was typed into a number field. The field keeps the typed text; a number is read from it only
// when it is one: "1,250", "12,50", "1O", "1-2" and "abc" are not numbers and are refused, never read as 0.
// An empty field is told apart from text that is not a number.
import { z } from "zod";

export type NumberText = { kind: "empty" } | { kind: "number"; value: number } | { kind: "invalid" };

const DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)$/;
const WHOLE = /^[+-]?\d+$/;

export interface NumberRules {
  /** Only whole numbers ("2.5" is refused). */
  integer?: boolean;
  /** The smallest value; a smaller one is raised to it when the field is left. */
  min?: number;
  /** What an empty field counts as (and shows when left); without it an empty field stays empty. */
  emptyValue?: number;
}

export function readNumberText(text: string, rules: Pick<NumberRules, "integer"> = {}): NumberText {
  const trimmed = text.trim();
  if (trimmed === "") return { kind: "empty" };
  if (!(rules.integer ? WHOLE : DECIMAL).test(trimmed)) return { kind: "invalid" };
  const value = Number(trimmed);
  return Number.isFinite(value) ? { kind: "number", value } : { kind: "invalid" };
}

/**
 * The text a field shows once it is left: an empty field takes emptyValue when there is one, a number below
 * the minimum takes the minimum; anything else (text that is not a number included) stays as typed.
 */
export function settleNumberText(text: string, rules: NumberRules = {}): string {
  const read = readNumberText(text, rules);
  if (read.kind === "empty") return rules.emptyValue !== undefined ? String(rules.emptyValue) : text;
  if (read.kind === "number" && rules.min !== undefined && read.value < rules.min) return String(rules.min);
  return text;
}

/**
 * The number the text stands for at submit: null when it is not a number (or empty with no emptyValue).
 * The minimum is applied as on leaving the field.
 */
export function numberFromText(text: string, rules: NumberRules = {}): number | null {
  const read = readNumberText(settleNumberText(text, rules), rules);
  return read.kind === "number" ? read.value : null;
}

/** What a number field says when its text is refused, and the size every money figure and quantity stays below. */
export const NOT_A_NUMBER = "Enter a number.";
export const NOT_A_WHOLE_NUMBER = "Enter a whole number.";
export const TOO_LARGE = "Enter a number below 1,000,000,000.";
/** Money and quantities stay below this size either way; the back end refuses larger ones as well. */
export const AMOUNT_LIMIT = 1_000_000_000;

export interface NumberCheck extends NumberRules {
  /** The error for text that is not a number. */
  message: string;
  /** The error for an empty field that has no emptyValue (else `message`). */
  requiredMessage?: string;
  /** The error for a number with a fraction where `integer` asks for a whole one (else `message`). */
  integerMessage?: string;
  /** A bound on the size: the number, of either sign, stays below it. */
  below?: { limit: number; message: string };
}

/** The number a field's text stands for under its rules, or the error to show at the field. */
export function checkNumberText(text: string, check: NumberCheck): { ok: true; value: number } | { ok: false; message: string } {
  const settled = settleNumberText(text, check);
  const read = readNumberText(settled, check);
  if (read.kind === "empty") return { ok: false, message: check.requiredMessage ?? check.message };
  if (read.kind === "invalid") {
    const fraction = check.integer && check.integerMessage !== undefined && readNumberText(settled).kind === "number";
    return { ok: false, message: fraction ? check.integerMessage! : check.message };
  }
  if (check.below && Math.abs(read.value) >= check.below.limit) return { ok: false, message: check.below.message };
  return { ok: true, value: read.value };
}

/**
 * The zod schema of a number field in a form: the field's value is its text, the form's submitted value the
 * number. `message` is the field's error when the text is not a number.
 */
export function numberText(check: NumberCheck) {
  return z.string().transform((text, ctx) => {
    const checked = checkNumberText(text, check);
    if (checked.ok) return checked.value;
    ctx.addIssue({ code: "custom", message: checked.message });
    return z.NEVER;
  });
}

/**
 * The rules of the catalog's number boxes (prices, amounts, stock, sort orders): an empty box is 0, a number
 * stays below 1,000,000,000 either way, and `integer` asks for a whole number.
 */
export function amountRules({ integer = false }: { integer?: boolean } = {}): NumberCheck {
  return {
    integer,
    emptyValue: 0,
    message: NOT_A_NUMBER,
    integerMessage: NOT_A_WHOLE_NUMBER,
    below: { limit: AMOUNT_LIMIT, message: TOO_LARGE },
  };
}

/** The text a number field starts with for a stored value. */
export function numberToText(value: number | null | undefined): string {
  return value == null || !Number.isFinite(value) ? "" : String(value);
}
