// The number boxes of the catalog forms, read with the shared rule of ./number: an empty box counts as 0 where
// the screens say so, text that is not a number is refused.
import { readNumberText } from "./number";

export { readNumberText } from "./number";
export type { NumberText as NumberReading } from "./number";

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
