// The records the kiosk storefront works with, their defaults, and the readers that turn back-end and LAN
// answers into them.
import type { InventoryItem, KioskDisplayConfig, KioskScreensaverConfig } from "../api/types";
import { roundToCentavo } from "../shared/centavos";
import { priceCart } from "../shared/pricing";
import { textOrNull } from "../shared/text";

/** One sellable item as the storefront sees it; `price` is what the customer pays before add-ons. */
export interface KioskCatalogEntry {
  id: number;
  name: string;
  category: string;
  price: number;
  unit: string;
  stock_qty: number;
  image_urls_json: string | null;
  details_json: string | null;
  /** The item's own price before its item charges, where the host knows it; the estimate starts from it. */
  base_price?: number;
}

export interface KioskModifierOption {
  id: number;
  modifier_id: number;
  name: string;
  price_delta: number;
  is_default: boolean;
  is_active: boolean;
  image_urls_json: string | null;
  inventory_item_id: number | null;
  linked_item_name: string | null;
  linked_item_stock_qty: number | null;
  linked_item_image_urls_json: string | null;
}

export interface KioskModifierGroup {
  id: number;
  name: string;
  description: string | null;
  modifier_kind: "addon" | "variant";
  selection_type: "single" | "multiple";
  min_select: number;
  max_select: number;
  is_required: boolean;
  options: KioskModifierOption[];
}

export const DEFAULT_DISPLAY_CONFIG: KioskDisplayConfig = {
  text_case: "original",
  theme: "classic",
  item_layout: "grid",
  accent_color: "#DC2626",
  hero_message: "Tap to start your order",
  hero_subtitle: "Order here. Pay at counter.",
  promo_banner_text: "Build your order and pay when your queue number is called.",
  category_shape: "rounded",
  card_style: "poster",
  show_stock_badges: true,
};

export const DEFAULT_SCREENSAVER_CONFIG: KioskScreensaverConfig = {
  enabled: false,
  idle_seconds: 30,
  rotation_seconds: 8,
  assets: [],
};

/**
 * Shown while the real catalog is empty (the kiosk switched off, or nothing to sell yet). These entries are for
 * display only: their ids are not the shop's items, so an order of them is never sent.
 */
export const DEMO_CATALOG: KioskCatalogEntry[] = [
  { id: 1, name: "House Blend Coffee", category: "Drinks", price: 120, unit: "cup", stock_qty: 100, image_urls_json: null, details_json: null },
  { id: 2, name: "Classic Burger", category: "Best Sellers", price: 199, unit: "pcs", stock_qty: 80, image_urls_json: null, details_json: null },
  { id: 3, name: "French Fries", category: "Sides", price: 79, unit: "pcs", stock_qty: 140, image_urls_json: null, details_json: null },
];

/** The fallback session id when the LAN API answers none. */
export const FALLBACK_SESSION_ID = "00000000-0001";

/** The catalog the storefront shows, and whether it is the display-only demo. */
export function shownCatalog(catalog: readonly KioskCatalogEntry[] | undefined): {
  items: readonly KioskCatalogEntry[];
  demo: boolean;
} {
  if (!catalog || catalog.length === 0) return { items: DEMO_CATALOG, demo: true };
  return { items: catalog, demo: false };
}

type Loose = Record<string, unknown>;
const isObject = (v: unknown): v is Loose => typeof v === "object" && v !== null && !Array.isArray(v);
const num = (v: unknown, fallback = 0): number => (typeof v === "number" && Number.isFinite(v) ? v : fallback);
const text = (v: unknown): string => (typeof v === "string" ? v : "");

function normalizeOption(raw: Loose): KioskModifierOption {
  const linked = num(raw.inventory_item_id);
  return {
    id: num(raw.id),
    modifier_id: num(raw.modifier_id),
    name: text(raw.name),
    price_delta: num(raw.price_delta),
    is_default: Boolean(raw.is_default),
    is_active: Boolean(raw.is_active),
    image_urls_json: textOrNull(raw.image_urls_json),
    inventory_item_id: linked === 0 ? null : linked,
    linked_item_name: textOrNull(raw.linked_item_name),
    linked_item_stock_qty:
      typeof raw.linked_item_stock_qty === "number" && Number.isFinite(raw.linked_item_stock_qty)
        ? raw.linked_item_stock_qty
        : null,
    linked_item_image_urls_json: textOrNull(raw.linked_item_image_urls_json),
  };
}

/** Add-on groups as either transport answers them, read leniently; groups without a real id are dropped. */
export function normalizeModifierGroups(raw: unknown): KioskModifierGroup[] {
  if (!Array.isArray(raw)) return [];
  const groups: KioskModifierGroup[] = [];
  for (const entry of raw) {
    if (!isObject(entry)) continue;
    const group: KioskModifierGroup = {
      id: num(entry.id),
      name: text(entry.name),
      description: textOrNull(entry.description),
      modifier_kind: entry.modifier_kind === "variant" ? "variant" : "addon",
      selection_type: entry.selection_type === "multiple" ? "multiple" : "single",
      min_select: num(entry.min_select),
      max_select: num(entry.max_select),
      is_required: Boolean(entry.is_required),
      options: Array.isArray(entry.options) ? entry.options.filter(isObject).map(normalizeOption) : [],
    };
    if (group.id > 0) groups.push(group);
  }
  return groups;
}

/** The eight storefront fields of an inventory item, with the given kiosk price. */
export function catalogEntryOf(item: InventoryItem, price: number): KioskCatalogEntry {
  return {
    id: item.id,
    name: item.name,
    category: item.category,
    price,
    unit: item.unit,
    stock_qty: item.stock_qty,
    image_urls_json: item.image_urls_json,
    details_json: item.details_json,
    base_price: item.price,
  };
}

/** Item charges that apply to one item on the kiosk card: active, scope "item", aimed at that item. */
export interface ChargeLike {
  is_active: boolean;
  scope: string;
  target_item_id: number | null;
  rate_percent: number;
  fixed_amount: number;
}

/** Item discounts that apply to one item on the kiosk card: scope "item", aimed at that item. */
export interface DiscountLike {
  is_active?: boolean;
  scope: string;
  target_item_id: number | null;
  discount_type: string;
  value: number;
  min_purchase: number;
}

/**
 * The card price: what the sale charges for one unit of the item alone with its own rules, its active item
 * discounts and item charges (the sale's own pricing, `priceCart`), to the centavo. Cart discounts and overall
 * charges are not in it; the order's estimate adds them.
 */
export function kioskPrice(
  itemId: number,
  price: number,
  charges: readonly ChargeLike[],
  discounts: readonly DiscountLike[] = [],
): number {
  const ownCharges = charges.filter(
    (c) => c.is_active && String(c.scope).toLowerCase() === "item" && c.target_item_id === itemId,
  );
  const ownDiscounts = discounts.filter(
    (d) => d.is_active !== false && String(d.scope).toLowerCase() === "item" && d.target_item_id === itemId,
  );
  if (ownCharges.length === 0 && ownDiscounts.length === 0) return price;
  const itemCharges = ownCharges.map((c) => ({
    scope: "item",
    target_item_id: itemId,
    charge_type: "tax",
    rate_percent: c.rate_percent,
    fixed_amount: c.fixed_amount,
  }));
  return roundToCentavo(priceCart([{ item_id: itemId, quantity: 1, unit_price: price }], ownDiscounts, itemCharges).total);
}

/** A display configuration as answered, each field of the wrong type (or missing) taking its default. */
export function displayConfigFrom(raw: unknown): KioskDisplayConfig {
  const r = isObject(raw) ? raw : {};
  const out = { ...DEFAULT_DISPLAY_CONFIG };
  for (const key of Object.keys(out) as Array<keyof KioskDisplayConfig>) {
    if (typeof r[key] === typeof out[key]) (out as Record<string, unknown>)[key] = r[key];
  }
  return out;
}

/** A screensaver configuration as answered, with the defaults for what is missing or of the wrong type. */
export function screensaverConfigFrom(raw: unknown): KioskScreensaverConfig {
  const r = isObject(raw) ? raw : {};
  const assets = Array.isArray(r.assets)
    ? r.assets.filter(isObject).map((a) => ({ id: text(a.id), kind: text(a.kind), name: text(a.name), payload: text(a.payload) }))
    : [];
  return {
    enabled: typeof r.enabled === "boolean" ? r.enabled : DEFAULT_SCREENSAVER_CONFIG.enabled,
    idle_seconds: num(r.idle_seconds, DEFAULT_SCREENSAVER_CONFIG.idle_seconds),
    rotation_seconds: num(r.rotation_seconds, DEFAULT_SCREENSAVER_CONFIG.rotation_seconds),
    assets,
  };
}
