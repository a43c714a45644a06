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

/**
 * The zod schema of a number field in a form: the field's value is its text, the form's submitted value the
 * number. `message` is the field's error when the text is not a number.
 */
export function numberText(rules: NumberRules & { message: string; requiredMessage?: string }) {
  return z.string().transform((text, ctx) => {
    const read = readNumberText(settleNumberText(text, rules), rules);
    if (read.kind === "number") return read.value;
    ctx.addIssue({ code: "custom", message: read.kind === "empty" && rules.requiredMessage ? rules.requiredMessage : rules.message });
    return z.NEVER;
  });
}

/** Money and quantities stay below this size; the back end refuses larger ones as well. */
export const AMOUNT_LIMIT = 1_000_000_000;
export const TOO_LARGE = "Enter a number below 1,000,000,000.";
