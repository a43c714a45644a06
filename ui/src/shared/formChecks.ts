// Checks of number boxes whose form value stays the typed text (the payload reads it when it is sent).
import { z } from "zod";
import { readNumberText } from "./number";

export const NOT_A_NUMBER = "Enter a number.";
export const NOT_A_WHOLE_NUMBER = "Enter a whole number.";
export const TOO_LARGE = "Enter a number below 1,000,000,000.";

/** Money and quantities stay below this size; the back end refuses larger ones as well. */
export const AMOUNT_LIMIT = 1_000_000_000;

/**
 * The error of a number box, or null when it passes: an empty box (0) or a plain number below the limit, and a
 * whole number where `integer` asks for one.
 */
export function numberBoxError(text: string, { integer = false }: { integer?: boolean } = {}): string | null {
  const reading = readNumberText(text);
  if (reading.kind === "invalid") return NOT_A_NUMBER;
  if (reading.kind === "empty") return null;
  if (integer && !Number.isInteger(reading.value)) return NOT_A_WHOLE_NUMBER;
  if (Math.abs(reading.value) >= AMOUNT_LIMIT) return TOO_LARGE;
  return null;
}

function boxText(rules: { integer?: boolean }) {
  return z.string().superRefine((text, ctx) => {
    const message = numberBoxError(text, rules);
    if (message) ctx.addIssue({ code: "custom", message });
  });
}

/** A number box's text: empty (0) or a plain number below the limit; anything else is an error at the field. */
export const numberOrZeroText = boxText({});
/** The same for a whole-number box (sort orders, counts). */
export const wholeOrZeroText = boxText({ integer: true });
