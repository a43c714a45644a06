// A lone number box's value where an empty box means 0, by the rules of ./number.
import { numberFromText } from "./number";

export { numberToText, readNumberText } from "./number";
export type { NumberText as NumberReading } from "./number";

/** The number of a box where an empty box means 0; null when the text is not a number. */
export function numberOrZero(text: string): number | null {
  return numberFromText(text, { emptyValue: 0 });
}
