// The kiosk's back end in its two places: commands inside the desktop window, the LAN API in a browser.
import * as api from "../api/commands";
import { errorText, isDesktopRuntime } from "../api/bridge";
import { LanRequestError, fetchLan, loadStoreName, pingLanApi } from "../api/lan";
import { itemModifiersQuery, kioskScreenQueries } from "../api/queries";
import type { CatalogCharge, CatalogDiscount, CreateKioskOrderRequest, InventoryItem, KioskDisplayConfig, KioskOrder, KioskScreensaverConfig, KioskSessionReceipt, ReceiptSettings } from "../api/types";
import { DEFAULT_DISPLAY_CONFIG, DEFAULT_SCREENSAVER_CONFIG, FALLBACK_SESSION_ID, displayConfigFrom, screensaverConfigFrom, catalogEntryOf, kioskPrice, type KioskCatalogEntry } from "./model";
import type { ModifiersQuery } from "./KioskItemDialog";

export const NO_ORDER_ANSWER = "Error: The counter did not confirm the order.";

export interface KioskData {
  catalog: KioskCatalogEntry[];
  charges: CatalogCharge[];
  /** The active discounts (from a counter too old to send them: none). */
  discounts: CatalogDiscount[];
  display: KioskDisplayConfig;
  screensaver: KioskScreensaverConfig;
}

/**
 * The outcome of a PIN check: matched, not matched, or not checked at all because too many checks failed lately
 * (LAN only); then `retryAfterSeconds` says how long to wait when the LAN API tells it.
 */
export type PinCheck = { outcome: "matched" | "wrong" } | { outcome: "throttled"; retryAfterSeconds: number | null };

export interface KioskBackend {
  desktop: boolean;
  storeName(): Promise<string>;
  ping(): Promise<void>;
  receiptSettings(): Promise<Partial<ReceiptSettings> | null>;
  loadData(): Promise<KioskData>;
  /** The read of an item's add-on groups (its answer is normalized by the item dialog). */
  modifiersQuery: ModifiersQuery;
  nextSession(): Promise<string>;
  verifyPin(pin: string, source: string): Promise<PinCheck>;
  /** Places the order; fails with the text the customer is shown. */
  placeOrder(request: CreateKioskOrderRequest): Promise<KioskOrder>;
  receipt(sessionId: string): Promise<KioskSessionReceipt | null>;
  acknowledge(sessionId: string, reference: string): Promise<void>;
}

const fallback = <T,>(promise: Promise<T>, value: T): Promise<T> => promise.catch(() => value);

function entries(items: InventoryItem[], charges: CatalogCharge[], discounts: CatalogDiscount[]): KioskCatalogEntry[] {
  return items.map((item) => catalogEntryOf(item, kioskPrice(item.id, item.price, charges, discounts)));
}

export const desktopBackend: KioskBackend = {
  desktop: true,
  storeName: loadStoreName,
  ping: async () => undefined,
  receiptSettings: () => api.getReceiptSettings(),
  async loadData() {
    const [items, charges, discounts, display, screensaver] = await Promise.all([
      api.listKioskCatalog(),
      fallback(api.listCatalogCharges(false), [] as CatalogCharge[]),
      fallback(api.listCatalogDiscounts(false), [] as CatalogDiscount[]),
      fallback(api.getKioskDisplaySettings(), DEFAULT_DISPLAY_CONFIG),
      fallback(api.getKioskScreensaverSettings(), DEFAULT_SCREENSAVER_CONFIG),
    ]);
    return {
      catalog: entries(items, charges, discounts),
      charges,
      discounts,
      display: displayConfigFrom(display),
      screensaver: screensaverConfigFrom(screensaver),
    };
  },
  modifiersQuery: itemModifiersQuery,
  nextSession: () => api.getNextKioskSessionId(),
  verifyPin: async (pin, source) => ({ outcome: (await api.verifyKioskSecurityPin(pin, source)) === true ? "matched" : "wrong" }),
  async placeOrder(request) {
    try {
      return await api.createKioskOrder(request);
    } catch (error) {
      throw errorText(error);
    }
  },
  receipt: (sessionId) => api.getKioskSessionReceipt(sessionId),
  acknowledge: async (sessionId, reference) => {
    await api.acknowledgeKioskSessionReceipt(sessionId, reference);
  },
};

const seg = (value: string) => encodeURIComponent(value);
const query = (fields: Record<string, string>) => new URLSearchParams(fields).toString();

export const lanBackend: KioskBackend = {
  desktop: false,
  storeName: loadStoreName,
  ping: pingLanApi,
  receiptSettings: async () => (await fetchLan<{ settings?: Partial<ReceiptSettings> | null }>("/api/receipt-settings")).settings ?? null,
  async loadData() {
    const [catalog, charges, display, screensaver] = await Promise.all([
      fetchLan<{ items?: InventoryItem[] }>("/api/kiosk/catalog"),
      // The charges' answer also carries the active discounts.
      fetchLan<{ charges?: CatalogCharge[]; discounts?: CatalogDiscount[] }>("/api/kiosk/charges"),
      fetchLan<{ config?: KioskDisplayConfig }>("/api/kiosk/settings/display"),
      fetchLan<{ config?: KioskScreensaverConfig }>("/api/kiosk/settings/screensaver"),
    ]);
    const chargeList = charges.charges ?? [];
    const discountList = Array.isArray(charges.discounts) ? charges.discounts : [];
    const items = (catalog.items ?? []).map((item) => ({
      ...item,
      base_price: item.price,
      price: kioskPrice(item.id, item.price, chargeList, discountList),
    }));
    return {
      catalog: items,
      charges: chargeList,
      discounts: discountList,
      display: displayConfigFrom(display.config),
      screensaver: screensaverConfigFrom(screensaver.config),
    };
  },
  modifiersQuery: (itemId) =>
    kioskScreenQueries.lanItemModifiers(
      itemId,
      async () => (await fetchLan<{ modifiers?: unknown }>(`/api/kiosk/item/${itemId}/modifiers`)).modifiers ?? [],
    ),
  async nextSession() {
    const answer = await fetchLan<{ session_id?: unknown }>("/api/kiosk/session/next");
    const id = typeof answer.session_id === "string" ? answer.session_id.trim() : "";
    return id === "" ? FALLBACK_SESSION_ID : id;
  },
  async verifyPin(pin, source) {
    const answer = await fetchLan<{ success?: unknown; throttled?: unknown; retry_after_seconds?: unknown }>(
      `/api/kiosk/security/verify?${query({ pin, source })}`,
    );
    if (answer.success === true) return { outcome: "matched" };
    if (answer.throttled !== true) return { outcome: "wrong" };
    const wait = answer.retry_after_seconds;
    return { outcome: "throttled", retryAfterSeconds: typeof wait === "number" && Number.isFinite(wait) && wait > 0 ? wait : null };
  },
  async placeOrder(request) {
    let answer: { order?: KioskOrder | null; error?: string | null };
    try {
      answer = await fetchLan("/api/kiosk/orders", {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify(request),
      });
    } catch (error) {
      // An order refused for one of its lines (the counter's text names the item), or one the counter could not
      // take now (its text says so; a refusal for want of room has been sent again already): the counter's words.
      if (error instanceof LanRequestError && (error.status === 422 || error.status === 503)) throw `Error: ${error.detail}`;
      throw errorText(error);
    }
    if (answer.error) throw `Error: ${answer.error}`;
    // An answer that holds no order did not place one: the customer keeps the cart and may try again.
    if (!answer.order || typeof answer.order !== "object") throw NO_ORDER_ANSWER;
    return answer.order;
  },
  receipt: async (sessionId) =>
    (await fetchLan<{ receipt?: KioskSessionReceipt | null }>(`/api/kiosk/session/${seg(sessionId)}/receipt`)).receipt ?? null,
  acknowledge: async (sessionId, reference) => {
    await fetchLan(`/api/kiosk/session/${seg(sessionId)}/receipt/ack?${query({ reference })}`);
  },
};

export function kioskBackend(): KioskBackend {
  return isDesktopRuntime ? desktopBackend : lanBackend;
}
