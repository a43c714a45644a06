// Rules of the stock counting and purchase order screens that do not depend on the page.
import type { InventoryItem } from "../../api/types";
import { AMOUNT_LIMIT, TOO_LARGE } from "../../shared/formChecks";
import { numberOrZero } from "../../shared/numberText";

export const INVALID_COUNT = "Invalid count value.";
export const SELECT_ITEM_FIRST = "Select an item first.";
export const INVALID_LINE = "Invalid quantity or unit cost.";

export type CountDecision = { kind: "skip" } | { kind: "refuse"; message: string } | { kind: "save"; count: number };

/**
 * What "Save Count" does for a row: nothing when its box was never edited; the refusal for text that is not
 * a number or a negative count; otherwise the count to set (an emptied box counts 0).
 */
export function countDecision(entry: string | undefined): CountDecision {
  if (entry === undefined) return { kind: "skip" };
  const count = numberOrZero(entry);
  if (count === null || count < 0) return { kind: "refuse", message: INVALID_COUNT };
  if (count >= AMOUNT_LIMIT) return { kind: "refuse", message: TOO_LARGE };
  return { kind: "save", count };
}

export interface DraftLine {
  /** Unique within the draft, so a line can be removed even when the same item occurs twice. */
  key: number;
  item_id: number;
  item_name: string;
  quantity: number;
  unit_cost: number;
}

export type LineDecision = { kind: "refuse"; message: string } | { kind: "add"; quantity: number; unitCost: number };

/**
 * Checks a receiving line before it joins the draft. An empty quantity is 0 and refused; an empty unit cost
 * is 0 and accepted. A fraction of an item sold in whole units is refused here, since the back end would
 * refuse the whole order for it.
 */
export function lineDecision(
  item: Pick<InventoryItem, "allows_decimal"> | undefined,
  quantityText: string,
  unitCostText: string,
): LineDecision {
  if (!item) return { kind: "refuse", message: SELECT_ITEM_FIRST };
  const quantity = numberOrZero(quantityText);
  const unitCost = numberOrZero(unitCostText);
  if (quantity === null || quantity <= 0 || unitCost === null || unitCost < 0) {
    return { kind: "refuse", message: INVALID_LINE };
  }
  if (!item.allows_decimal && !Number.isInteger(quantity)) return { kind: "refuse", message: INVALID_LINE };
  if (quantity >= AMOUNT_LIMIT || unitCost >= AMOUNT_LIMIT) return { kind: "refuse", message: TOO_LARGE };
  return { kind: "add", quantity, unitCost };
}

export function lineTotal(line: Pick<DraftLine, "quantity" | "unit_cost">): number {
  return line.quantity * line.unit_cost;
}

export function draftTotal(lines: readonly DraftLine[]): number {
  return lines.reduce((sum, line) => sum + lineTotal(line), 0);
}
