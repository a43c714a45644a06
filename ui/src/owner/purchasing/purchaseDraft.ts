// The draft of a purchase order: the line being written, its checks, and the lines and totals of the draft.
import { z } from "zod";
import type { InventoryItem } from "../../api/types";
import { AMOUNT_LIMIT, checkNumberText, TOO_LARGE } from "../../shared/number";

export const SELECT_ITEM_FIRST = "Select an item first.";
export const INVALID_LINE = "Invalid quantity or unit cost.";

export interface DraftLine {
  /** Unique within the draft, so a line can be removed even when the same item occurs twice. */
  key: number;
  item_id: number;
  item_name: string;
  quantity: number;
  unit_cost: number;
}

/** The receiving line being written: the chosen supplier and item, the quantity and unit cost as typed, the notes. */
export interface PurchaseLineForm {
  supplier_id: string;
  item_id: string;
  quantity: string;
  unit_cost: string;
  notes: string;
}

export function newPurchaseLineForm(): PurchaseLineForm {
  return { supplier_id: "", item_id: "", quantity: "1", unit_cost: "0", notes: "" };
}

/**
 * The checks of a receiving line before it joins the draft. An empty quantity is 0 and refused; an empty unit
 * cost is 0 and accepted. A fraction of an item sold in whole units is refused here, since the back end would
 * refuse the whole order for it. The submitted line carries the item found and the two numbers.
 */
export function purchaseLineSchema<Item extends Pick<InventoryItem, "allows_decimal">>(itemOf: (id: string) => Item | undefined) {
  const amount = (text: string) =>
    checkNumberText(text, { emptyValue: 0, message: INVALID_LINE, below: { limit: AMOUNT_LIMIT, message: TOO_LARGE } });
  return z
    .object({ supplier_id: z.string(), item_id: z.string(), quantity: z.string(), unit_cost: z.string(), notes: z.string() })
    .transform((form, ctx) => {
      const item = itemOf(form.item_id);
      if (!item) {
        ctx.addIssue({ code: "custom", path: ["item_id"], message: SELECT_ITEM_FIRST });
        return z.NEVER;
      }
      const quantity = amount(form.quantity);
      const unitCost = amount(form.unit_cost);
      let failed = false;
      const refuse = (path: "quantity" | "unit_cost", message: string) => {
        ctx.addIssue({ code: "custom", path: [path], message });
        failed = true;
      };
      if (!quantity.ok) refuse("quantity", quantity.message);
      else if (quantity.value <= 0 || (!item.allows_decimal && !Number.isInteger(quantity.value))) refuse("quantity", INVALID_LINE);
      if (!unitCost.ok) refuse("unit_cost", unitCost.message);
      else if (unitCost.value < 0) refuse("unit_cost", INVALID_LINE);
      if (failed || !quantity.ok || !unitCost.ok) return z.NEVER;
      return { ...form, item, quantity: quantity.value, unitCost: unitCost.value };
    });
}

export function lineTotal(line: Pick<DraftLine, "quantity" | "unit_cost">): number {
  return line.quantity * line.unit_cost;
}

export function draftTotal(lines: readonly DraftLine[]): number {
  return lines.reduce((sum, line) => sum + lineTotal(line), 0);
}
