// Rules of the stock counting screen that do not depend on the page.
import { AMOUNT_LIMIT, numberFromText, TOO_LARGE } from "../../shared/number";

export const INVALID_COUNT = "Invalid count value.";

export type CountDecision = { kind: "skip" } | { kind: "refuse"; message: string } | { kind: "save"; count: number };

/**
 * What "Save Count" does for a row: nothing when its box was never edited; the refusal for text that is not
 * a number or a negative count; otherwise the count to set (an emptied box counts 0).
 */
export function countDecision(entry: string | undefined): CountDecision {
  if (entry === undefined) return { kind: "skip" };
  const count = numberFromText(entry, { emptyValue: 0 });
  if (count === null || count < 0) return { kind: "refuse", message: INVALID_COUNT };
  if (count >= AMOUNT_LIMIT) return { kind: "refuse", message: TOO_LARGE };
  return { kind: "save", count };
}
