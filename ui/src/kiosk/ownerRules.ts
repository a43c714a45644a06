// Pure rules of the owner's kiosk pages: screensaver media, saved timings, PIN change checks, menu visibility.
import { z } from "zod";
import type { InventoryItem, KioskScreensaverAsset } from "../api/types";
import { readNumberText } from "../shared/number";
import type { KioskCatalogEntry } from "./model";

function randomHex(): string {
  return Math.floor(Math.random() * 0xffffffff).toString(16);
}

/** The asset kind of an uploaded file, by its type. */
export function assetKindOfType(type: string): string {
  const t = type.toLowerCase();
  if (t.startsWith("video/")) return "video";
  if (t.startsWith("audio/")) return "audio";
  if (t === "image/gif") return "gif";
  return "image";
}

export function newAssetId(now = Date.now()): string {
  return `asset-${now}-${randomHex()}`;
}

export function textAsset(text: string, now = Date.now()): KioskScreensaverAsset {
  return { id: newAssetId(now), kind: "text", name: "Text Banner", payload: text.trim() };
}

/**
 * The whole seconds stored for a typed timing: empty or 0 gives the default, then the minimum applies. Text
 * that is not a number is refused (undefined), never read as 0.
 */
export function savedSeconds(typed: string, fallback: number, minimum: number): number | undefined {
  const trimmed = typed.trim();
  if (trimmed === "") return Math.max(minimum, fallback);
  const read = readNumberText(trimmed);
  if (read.kind !== "number") return undefined;
  const whole = Math.round(read.value);
  return Math.max(minimum, whole === 0 ? fallback : whole);
}

/**
 * The PIN change form: the page's own checks, each shown at its field, before the back end checks the current
 * PIN. What is sent is the current and new PIN trimmed.
 */
export const pinChangeSchema = z
  .object({ current: z.string(), next: z.string(), confirm: z.string() })
  .superRefine(({ current, next, confirm }, ctx) => {
    if (current.trim() === "") ctx.addIssue({ code: "custom", path: ["current"], message: "Current PIN is required." });
    const length = next.trim().length;
    if (length < 4 || length > 6) ctx.addIssue({ code: "custom", path: ["next"], message: "New PIN must be 4 to 6 digits." });
    else if (next !== confirm) ctx.addIssue({ code: "custom", path: ["confirm"], message: "PIN confirmation does not match." });
  })
  .transform(({ current, next }) => ({ current: current.trim(), next: next.trim() }));

/** The menu visibility list's search: name, category or SKU. */
export function visibilityMatches(item: InventoryItem, search: string): boolean {
  const needle = search.trim().toLowerCase();
  if (needle === "") return true;
  return [item.name, item.category, item.sku ?? ""].some((v) => v.toLowerCase().includes(needle));
}

/** What a customer would see: active, shown on the kiosk, and not hidden for being out of stock. */
export function previewCatalog(items: readonly InventoryItem[]): KioskCatalogEntry[] {
  return items
    .filter((i) => i.is_active && i.show_on_kiosk && (!i.hide_when_out_of_stock || i.stock_qty > 0))
    .map((i) => ({
      id: i.id,
      name: i.name,
      category: i.category,
      price: i.price,
      unit: i.unit,
      stock_qty: i.stock_qty,
      image_urls_json: i.image_urls_json,
      details_json: null,
    }));
}
