// Reading what the owner typed into a number box. The box keeps the typed text (a number input of the
// webview reports "1,250" or "1O" as an empty value), so an empty box and text that is not a number are
// told apart here: empty counts as 0 where the screens say so, anything unreadable is refused.

export type NumberReading = { kind: "empty" } | { kind: "number"; value: number } | { kind: "invalid" };

// Plain decimal notation only: an optional sign, digits with at most one decimal point. No digit grouping,
// no decimal comma, no exponent: "1,250" and "12,50" are ambiguous and are refused rather than guessed.
const DECIMAL = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)$/;

export function readNumberText(text: string): NumberReading {
  const trimmed = text.trim();
  if (trimmed === "") return { kind: "empty" };
  if (!DECIMAL.test(trimmed)) return { kind: "invalid" };
  const value = Number(trimmed);
  return Number.isFinite(value) ? { kind: "number", value } : { kind: "invalid" };
}

/** The number of a box where an empty box means 0; null when the text is not a number. */
export function numberOrZero(text: string): number | null {
  const reading = readNumberText(text);
  if (reading.kind === "invalid") return null;
  return reading.kind === "empty" ? 0 : reading.value;
}

/** The text a number box starts with for a stored value. */
export function numberToText(value: number | null | undefined): string {
  return value == null || !Number.isFinite(value) ? "" : String(value);
}
