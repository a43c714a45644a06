// The storefront's cart: lines as the customer built them, what is sent to the counter, and the estimate.
import type { CatalogCharge, ServiceSelectedOption } from "../api/types";
import { buildSelectionPayload, newLineId, unitTotalOf, type OptionCounts } from "../shared/cart";
import { priceCart, saleUnitPrice, type PricingCharge } from "../shared/pricing";
import type { KioskCatalogEntry } from "./model";

export interface KioskCartLine {
  id: string;
  item: KioskCatalogEntry;
  quantity: number;
  unit_price: number;
  selected_options: ServiceSelectedOption[];
  modifiers_json: string | null;
  notes: string | null;
}

export interface KioskOrderLineInput {
  item_id: number;
  quantity: number;
  modifiers_json: string | null;
}

export function makeKioskCartLine(
  item: KioskCatalogEntry,
  quantity: number,
  options: ServiceSelectedOption[],
  selection: OptionCounts,
  note: string,
): KioskCartLine {
  const trimmed = note.trim();
  return {
    id: newLineId(),
    item,
    quantity: Math.max(1, quantity),
    // The card price with the add-ons as the sale counts them, so the line shows what the total charges.
    unit_price: unitTotalOf(item, options),
    selected_options: options,
    modifiers_json: buildSelectionPayload(selection, trimmed),
    notes: trimmed === "" ? null : trimmed,
  };
}

export function orderLines(cart: readonly KioskCartLine[]): KioskOrderLineInput[] {
  return cart.map((l) => ({ item_id: l.item.id, quantity: l.quantity, modifiers_json: l.modifiers_json }));
}

export function cartCount(cart: readonly KioskCartLine[]): number {
  return cart.reduce((sum, l) => sum + l.quantity, 0);
}

/** The charges that apply to an order: only active ones. */
export function activeCharges(charges: readonly CatalogCharge[]): PricingCharge[] {
  return charges.filter((c) => c.is_active);
}

/**
 * What the counter will charge for the cart: the sale's own pricing of the lines, from each item's own price and
 * the chosen add-ons, with the item and overall taxes and fees. Discounts can only lower it.
 */
export function cartEstimate(cart: readonly KioskCartLine[], charges: readonly PricingCharge[]): number {
  const lines = cart.map((l) => ({
    item_id: l.item.id,
    quantity: l.quantity,
    unit_price: saleUnitPrice(l.item.base_price ?? l.item.price, l.selected_options),
  }));
  return priceCart(lines, [], charges).total;
}
