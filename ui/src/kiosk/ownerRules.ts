// Pure rules of the owner's kiosk pages: screensaver media, saved timings, PIN change checks, menu visibility.
import { z } from "zod";
import type { InventoryItem, KioskScreensaverAsset, KioskScreensaverConfig } from "../api/types";
import { NOT_A_WHOLE_NUMBER, numberText } from "../shared/number";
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

export const NOT_SECONDS = "Enter a whole number of seconds.";

/**
 * A timing box of the screensaver: whole seconds, refused like every whole-number box when it is not one
 * ("7.0", "7.5", "1e2", "abc"); empty or 0 gives the default, then the minimum applies.
 */
export function secondsText(fallback: number, minimum: number) {
  return numberText({ integer: true, emptyValue: fallback, message: NOT_SECONDS, integerMessage: NOT_A_WHOLE_NUMBER }).transform(
    (seconds) => Math.max(minimum, seconds === 0 ? fallback : seconds),
  );
}

export const IDLE_SECONDS = { fallback: 30, minimum: 5 };
export const ROTATION_SECONDS = { fallback: 8, minimum: 3 };

/** The screensaver page: the switch and the ads as they are, the two timings checked; the config saved. */
export const screensaverSchema = z.object({
  enabled: z.boolean(),
  idle_seconds: secondsText(IDLE_SECONDS.fallback, IDLE_SECONDS.minimum),
  rotation_seconds: secondsText(ROTATION_SECONDS.fallback, ROTATION_SECONDS.minimum),
  assets: z.array(z.custom<KioskScreensaverAsset>()),
}) satisfies z.ZodType<KioskScreensaverConfig, unknown>;

export type ScreensaverForm = z.input<typeof screensaverSchema>;

/** The stored config as the page's form holds it. */
export function screensaverFormFrom(config: KioskScreensaverConfig): ScreensaverForm {
  return {
    enabled: config.enabled,
    idle_seconds: String(config.idle_seconds),
    rotation_seconds: String(config.rotation_seconds),
    assets: config.assets,
  };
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

/** Whether the kiosk lists an item: active, shown on the kiosk, and not hidden for being out of stock. */
export function kioskLists(item: InventoryItem): boolean {
  return item.is_active && item.show_on_kiosk && (!item.hide_when_out_of_stock || item.stock_qty > 0);
}

/** What a customer would see of these items. */
export function previewCatalog(items: readonly InventoryItem[]): KioskCatalogEntry[] {
  return items.filter(kioskLists).map((i) => ({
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

/** The back end's order of item names (their UTF-8 bytes, i.e. their code points), then ids. */
export function itemListOrder(a: Pick<InventoryItem, "id" | "name">, b: Pick<InventoryItem, "id" | "name">): number {
  if (a.name !== b.name) {
    const x = a.name;
    const y = b.name;
    for (let i = 0, j = 0; i < x.length && j < y.length; ) {
      const cx = x.codePointAt(i)!;
      const cy = y.codePointAt(j)!;
      if (cx !== cy) return cx - cy;
      i += cx > 0xffff ? 2 : 1;
      j += cy > 0xffff ? 2 : 1;
    }
    return x.length - y.length;
  }
  return a.id - b.id;
}

/**
 * The items the kiosk lists (in the back end's name order) after an item's flags were saved: the item leaves
 * the list, and comes back at its place when the kiosk lists it.
 */
export function withSavedItem(listed: readonly InventoryItem[], saved: InventoryItem): InventoryItem[] {
  const rest = listed.filter((i) => i.id !== saved.id);
  if (!kioskLists(saved)) return rest;
  let low = 0;
  let high = rest.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (itemListOrder(rest[middle], saved) < 0) low = middle + 1;
    else high = middle;
  }
  rest.splice(low, 0, saved);
  return rest;
}
