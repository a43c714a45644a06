// The storefront's cart: lines as the customer built them, what is sent to the counter, and the estimate.
import type { CatalogCharge, CatalogDiscount, ServiceSelectedOption } from "../api/types";
import { buildSelectionPayload, newLineId, unitTotalOf, type OptionCounts } from "../shared/cart";
import { itemLevelLineTotals, priceCart, saleUnitPrice, type PricingCharge, type PricingDiscount } from "../shared/pricing";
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

/** The discounts and charges the storefront prices with: the active ones, as the sale reads them. */
export interface KioskRules {
  discounts: readonly PricingDiscount[];
  charges: readonly PricingCharge[];
}

export const NO_RULES: KioskRules = { discounts: [], charges: [] };

/** The charges that apply to an order: only active ones. */
export function activeCharges(charges: readonly CatalogCharge[]): PricingCharge[] {
  return charges.filter((c) => c.is_active);
}

/** The discounts that apply to an order: only active ones. */
export function activeDiscounts(discounts: readonly CatalogDiscount[]): PricingDiscount[] {
  return discounts.filter((d) => d.is_active);
}

/** A line as the sale's pricing reads it: the item's own price (before its charges) and the chosen add-ons. */
function pricingLine(item: KioskCatalogEntry, quantity: number, options: readonly ServiceSelectedOption[]) {
  return { item_id: item.id, quantity, unit_price: saleUnitPrice(item.base_price ?? item.price, options) };
}

/**
 * What the counter will charge for the cart: the sale's own pricing of the lines, from each item's own price and
 * the chosen add-ons, with the item and cart discounts and the item and overall taxes and fees.
 */
export function cartEstimate(cart: readonly KioskCartLine[], rules: KioskRules): number {
  return priceCart(
    cart.map((l) => pricingLine(l.item, l.quantity, l.selected_options)),
    rules.discounts,
    rules.charges,
  ).total;
}

/** Each line's amount as the sale charges that line: its item discounts and item charges in. */
export function cartLineAmounts(cart: readonly KioskCartLine[], rules: KioskRules): number[] {
  return itemLevelLineTotals(
    cart.map((l) => pricingLine(l.item, l.quantity, l.selected_options)),
    rules.discounts,
    rules.charges,
  );
}

/** The amount of a line still being chosen, as `cartLineAmounts` gives it. */
export function lineAmount(
  item: KioskCatalogEntry,
  quantity: number,
  options: readonly ServiceSelectedOption[],
  rules: KioskRules,
): number {
  return itemLevelLineTotals([pricingLine(item, quantity, options)], rules.discounts, rules.charges)[0];
}
