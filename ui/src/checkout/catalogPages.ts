// What the checkout screen asks the back end for: pages of the sellable items, their category chips, and the
// items a kiosk order names. The web page never holds the whole catalog.
import { listCheckoutCatalog, type InventoryItem, type InventoryItemPage } from "../api";
import { parseKioskOrderLines } from "../shared/cart";
import { commandKey } from "../shared/query";

/** The most items one answer holds (the back end's page and id bounds). */
export const CATALOG_ANSWER_LIMIT = 500;

/** Every query of the checkout catalog (pages, chips): invalidating it loads what the screen shows again. */
export const CATALOG_KEY = commandKey("list_checkout_catalog");
export const CATEGORIES_KEY = commandKey("list_checkout_catalog", { categories: true });

/** One page of the sellable items whose name, category, SKU, barcode or part id holds `search`. */
export async function checkoutCatalogPage(page: {
  search: string;
  category: string | undefined;
  offset: number;
  limit: number;
}): Promise<InventoryItemPage> {
  const { search, ...narrow } = page;
  // With a limit the command answers the page form.
  return (await listCheckoutCatalog(search, narrow)) as unknown as InventoryItemPage;
}

/** The categories the sellable items show under, in the catalog's order. */
export async function checkoutCategories(): Promise<string[]> {
  return (await listCheckoutCatalog(undefined, { categories: true })) as unknown as string[];
}

/** The sellable items a kiosk order's lines name (asked for in answers of at most CATALOG_ANSWER_LIMIT ids). */
export async function checkoutItemsOfOrder(orderJson: string | null | undefined): Promise<InventoryItem[]> {
  return checkoutItemsByIds(parseKioskOrderLines(orderJson).map((line) => line.item_id));
}

/** The sellable items of these ids as the catalog has them now (archived or unknown ids are absent). */
export async function checkoutItemsByIds(itemIds: readonly number[]): Promise<InventoryItem[]> {
  const ids = [...new Set(itemIds)].filter(Number.isInteger);
  const batches: number[][] = [];
  for (let i = 0; i < ids.length; i += CATALOG_ANSWER_LIMIT) batches.push(ids.slice(i, i + CATALOG_ANSWER_LIMIT));
  return (await Promise.all(batches.map((batch) => listCheckoutCatalog(undefined, { ids: batch })))).flat();
}
