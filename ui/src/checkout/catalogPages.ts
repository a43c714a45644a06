// What the checkout screen asks the back end for: pages of the sellable items, their category chips, and the
// items a kiosk order names. The web page never holds the whole catalog.
import { getCheckoutItemsByIds } from "../api/commands";
import type { InventoryItem } from "../api/types";
import { parseKioskOrderLines } from "../shared/cart";

/** The most items one answer holds (the back end's page and id bounds). */
export const CATALOG_ANSWER_LIMIT = 500;

/** The sellable items a kiosk order's lines name (asked for in answers of at most CATALOG_ANSWER_LIMIT ids). */
export async function checkoutItemsOfOrder(orderJson: string | null | undefined): Promise<InventoryItem[]> {
  return checkoutItemsByIds(parseKioskOrderLines(orderJson).map((line) => line.item_id));
}

/** The sellable items of these ids as the catalog has them now (archived or unknown ids are absent). */
export async function checkoutItemsByIds(itemIds: readonly number[]): Promise<InventoryItem[]> {
  const ids = [...new Set(itemIds)].filter(Number.isInteger);
  const batches: number[][] = [];
  for (let i = 0; i < ids.length; i += CATALOG_ANSWER_LIMIT) batches.push(ids.slice(i, i + CATALOG_ANSWER_LIMIT));
  return (await Promise.all(batches.map((batch) => getCheckoutItemsByIds(batch)))).flat();
}
