// Every read a screen keeps in the query cache: one factory per command, its key and its fetcher together.
// Screens load through these factories and invalidate, set or fetch through the same factories' `queryKey` (a
// factory called with fewer arguments, or a prefix below, is the key of all its variants), so a key can never
// name a call it does not make.
import { infiniteQueryOptions, queryOptions, type QueryKey } from "@tanstack/react-query";
import * as api from "./commands";
import type * as T from "./types";

/** The key of a command's answer: the command name and its arguments (a prefix of it matches every variant). */
function commandKey(cmd: string, args: Record<string, unknown> = {}): QueryKey {
  return ["command", cmd, args];
}

/** The offset of a list's next page: the items loaded so far, until the count is reached or a page comes back empty. */
function nextPageOffset(last: T.InventoryItemPage, pages: T.InventoryItemPage[]): number | undefined {
  const loaded = pages.reduce((count, page) => count + page.items.length, 0);
  return last.items.length > 0 && loaded < last.total ? loaded : undefined;
}

// ---- store and owner ----
export const storeQuery = () => queryOptions({ queryKey: commandKey("check_has_store"), queryFn: () => api.checkHasStore() });
export const storeProfileQuery = () =>
  queryOptions({ queryKey: commandKey("get_store_profile"), queryFn: () => api.getStoreProfile() });
export const ownerSummaryQuery = (day: string) =>
  queryOptions({ queryKey: commandKey("get_owner_summary", { day }), queryFn: () => api.getOwnerSummary(day) });
export const cachedNotificationsQuery = () =>
  queryOptions({ queryKey: commandKey("list_cached_notifications"), queryFn: () => api.listCachedNotifications() });

// ---- catalog ----
export const catalogCategoriesQuery = (includeInactive = true) =>
  queryOptions({
    queryKey: commandKey("list_catalog_categories", { includeInactive }),
    queryFn: () => api.listCatalogCategories(includeInactive),
  });
export const catalogModifiersQuery = (includeInactive = true) =>
  queryOptions({
    queryKey: commandKey("list_catalog_modifiers", { includeInactive }),
    queryFn: () => api.listCatalogModifiers(includeInactive),
  });
/** An item's active variant and add-on groups, keyed by the item (checkout's dialog and prices, the kiosk in the window). */
export const itemModifiersQuery = (itemId: number) =>
  queryOptions({
    queryKey: commandKey("list_item_modifiers", { itemId, includeInactive: false }),
    queryFn: () => api.listItemModifiers(itemId, false),
  });
export const catalogDiscountsQuery = (includeInactive = true) =>
  queryOptions({
    queryKey: commandKey("list_catalog_discounts", { includeInactive }),
    queryFn: () => api.listCatalogDiscounts(includeInactive),
  });
export const catalogChargesQuery = (includeInactive = true) =>
  queryOptions({
    queryKey: commandKey("list_catalog_charges", { includeInactive }),
    queryFn: () => api.listCatalogCharges(includeInactive),
  });

// ---- inventory and purchasing ----
/** The key of every page of the item list with this archive filter. */
export const inventoryPagesKey = (includeInactive: boolean) => commandKey("page_inventory_items", { includeInactive });
/** A page of the item list (searched, sorted, cut) and the count of the whole list. */
export const inventoryPageQuery = (includeInactive: boolean, { search, ...page }: T.InventoryPageArgs & { search?: string }) =>
  queryOptions({
    queryKey: commandKey("page_inventory_items", { includeInactive, search, ...page }),
    queryFn: () => api.pageInventoryItems(search, includeInactive, page),
  });
/** The pages of the item list that a "Show more" list reveals, `limit` items at a time. */
export const inventoryPagesQuery = (includeInactive: boolean, search: string, limit: number) =>
  infiniteQueryOptions({
    queryKey: [...commandKey("page_inventory_items", { includeInactive, search, limit }), "pages"],
    queryFn: ({ pageParam }) => api.pageInventoryItems(search, includeInactive, { offset: pageParam, limit }),
    initialPageParam: 0,
    getNextPageParam: nextPageOffset,
  });
/** The items of these ids in the list's order, however many (`lookUp` asks for them in batches the back end takes). */
export const inventoryItemsByIdsQuery = (
  ids: number[],
  includeInactive: boolean,
  lookUp: (ids: number[], includeInactive: boolean) => Promise<T.InventoryItem[]>,
) =>
  queryOptions({
    queryKey: commandKey("get_inventory_items_by_ids", { ids, includeInactive }),
    queryFn: () => lookUp(ids, includeInactive),
  });
/** The key of every page of a kiosk filter's items. */
export const kioskFilteredPagesKey = (kiosk: T.KioskItemFilter) => commandKey("page_kiosk_filtered_items", { kiosk });
/** A page of a kiosk filter's items and the count of the whole filtered list. */
export const kioskFilteredPageQuery = (kiosk: T.KioskItemFilter, page: T.InventoryKioskPageArgs) =>
  queryOptions({
    queryKey: commandKey("page_kiosk_filtered_items", { kiosk, ...page }),
    queryFn: () => api.pageKioskFilteredItems(kiosk, page),
  });
export const lowStockAlertsQuery = () =>
  queryOptions({ queryKey: commandKey("list_low_stock_alerts"), queryFn: () => api.listLowStockAlerts() });
export const purchaseOrdersQuery = (limit = 100) =>
  queryOptions({ queryKey: commandKey("list_purchase_orders", { limit }), queryFn: () => api.listPurchaseOrders(limit) });
export const suppliersQuery = (search?: string) =>
  queryOptions({ queryKey: commandKey("list_suppliers", { search }), queryFn: () => api.listSuppliers(search) });

// ---- checkout catalog ----
/** The key of every read of the checkout catalog (its pages and category chips): invalidating these loads them again. */
export const CHECKOUT_CATALOG_KEYS: QueryKey[] = [commandKey("page_checkout_catalog"), commandKey("list_checkout_categories")];
/** The pages of the sellable list that checkout's cards reveal, `limit` items at a time. */
export const checkoutCatalogPagesQuery = (page: Omit<T.CheckoutCatalogPageArgs, "offset">) =>
  infiniteQueryOptions({
    queryKey: [...commandKey("page_checkout_catalog", { ...page }), "pages"],
    queryFn: ({ pageParam }) => api.pageCheckoutCatalog({ ...page, offset: pageParam }),
    initialPageParam: 0,
    getNextPageParam: nextPageOffset,
  });
export const checkoutCategoriesQuery = () =>
  queryOptions({ queryKey: commandKey("list_checkout_categories"), queryFn: () => api.listCheckoutCategories() });

// ---- payments and receipts ----
export const paymentMethodsQuery = (includeDisabled = true) =>
  queryOptions({
    queryKey: commandKey("list_payment_methods", { includeDisabled }),
    queryFn: () => api.listPaymentMethods(includeDisabled),
  });
export const enabledPaymentMethodsQuery = () =>
  queryOptions({ queryKey: commandKey("list_enabled_payment_methods"), queryFn: () => api.listEnabledPaymentMethods() });
export const paymentQrSettingsQuery = () =>
  queryOptions({ queryKey: commandKey("list_payment_qr_settings"), queryFn: () => api.listPaymentQrSettings() });
/**
 * The stored receipt settings. The kiosk in a browser reads them over the shop's network (`lanRead`), an answer
 * kept apart from the window's.
 */
export const receiptSettingsQuery = (lanRead?: () => Promise<Partial<T.ReceiptSettings> | null>) =>
  queryOptions<Partial<T.ReceiptSettings> | null>({
    queryKey: commandKey("get_receipt_settings", lanRead ? { via: "lan" } : {}),
    queryFn: lanRead ?? (() => api.getReceiptSettings()),
  });

// ---- sales and the service desk ----
/** The key of every list of sales (the newest ones, what a search finds). */
export const RECENT_SALES_KEY = commandKey("list_recent_sales");
/** The newest sales, or with `filter` what the back end finds. */
export const recentSalesQuery = (limit: number, filter: T.SaleSearch = {}) =>
  queryOptions({
    queryKey: commandKey("list_recent_sales", { limit, ...filter }),
    queryFn: () => api.listRecentSales(limit, filter),
  });
export const saleQuery = (transactionId: number | null) =>
  queryOptions({
    queryKey: commandKey("get_sale_transaction", { transactionId }),
    queryFn: () => api.getSaleTransaction(transactionId as number),
  });
export const heldOrderDraftsQuery = () =>
  queryOptions({ queryKey: commandKey("list_held_order_drafts"), queryFn: () => api.listHeldOrderDrafts() });
export const refundRequestsQuery = (limit = 100) =>
  queryOptions({ queryKey: commandKey("list_refund_requests", { limit }), queryFn: () => api.listRefundRequests(limit) });
export const exchangeRequestsQuery = (limit = 100) =>
  queryOptions({ queryKey: commandKey("list_exchange_requests", { limit }), queryFn: () => api.listExchangeRequests(limit) });
export const cashCountsQuery = (limit = 100) =>
  queryOptions({ queryKey: commandKey("list_cash_counts", { limit }), queryFn: () => api.listCashCounts(limit) });
export const cashMovementsQuery = (limit = 100) =>
  queryOptions({ queryKey: commandKey("list_cash_movements", { limit }), queryFn: () => api.listCashMovements(limit) });
/** The key of the drawer figures of every day range. */
export const CASH_PERIOD_TOTALS_KEY = commandKey("get_cash_period_totals");
/** The drawer figures of a day range. */
export const cashPeriodTotalsQuery = (range: { start: string; end: string }) =>
  queryOptions({
    queryKey: commandKey("get_cash_period_totals", { start: range.start, end: range.end }),
    queryFn: () => api.getCashPeriodTotals(range.start, range.end),
  });
export const pickupOrdersQuery = (limit = 100) =>
  queryOptions({ queryKey: commandKey("list_pickup_orders", { limit }), queryFn: () => api.listPickupOrders(limit) });

// ---- kiosk ----
export const kioskSettingsQuery = () =>
  queryOptions({ queryKey: commandKey("get_kiosk_settings"), queryFn: () => api.getKioskSettings() });
/** The LAN status the back end reports joined by a probe of `probedHost`'s ports from this window (`read`). */
export const kioskLanStatusQuery = <S>(probedHost: string, read: () => Promise<S>) =>
  queryOptions({ queryKey: commandKey("get_kiosk_lan_status", { probedHost }), queryFn: read });
export const connectedKiosksQuery = () =>
  queryOptions({ queryKey: commandKey("get_connected_kiosks"), queryFn: () => api.getConnectedKiosks() });
export const localIpQuery = () => queryOptions({ queryKey: commandKey("get_local_ip"), queryFn: () => api.getLocalIp() });
export const kioskDisplaySettingsQuery = () =>
  queryOptions({ queryKey: commandKey("get_kiosk_display_settings"), queryFn: () => api.getKioskDisplaySettings() });
export const kioskScreensaverSettingsQuery = () =>
  queryOptions({
    queryKey: commandKey("get_kiosk_screensaver_settings"),
    queryFn: () => api.getKioskScreensaverSettings(),
  });
export const kioskPinIsDefaultQuery = () =>
  queryOptions({ queryKey: commandKey("get_kiosk_pin_is_default"), queryFn: () => api.getKioskPinIsDefault() });
export const kioskSecurityLogsQuery = (limit = 200) =>
  queryOptions({
    queryKey: commandKey("list_kiosk_security_logs", { limit }),
    queryFn: () => api.listKioskSecurityLogs(limit),
  });
export const kioskOrdersQuery = (statuses: string[], limit = 120) =>
  queryOptions({
    queryKey: commandKey("list_kiosk_orders", { statuses, limit }),
    queryFn: () => api.listKioskOrders(statuses, limit),
  });
export const systemBackupsQuery = () =>
  queryOptions({ queryKey: commandKey("list_system_backups"), queryFn: () => api.listSystemBackups() });
export const backupProgressQuery = () =>
  queryOptions({ queryKey: commandKey("get_backup_progress"), queryFn: () => api.getBackupProgress() });

/**
 * The kiosk screen's reads, through the window's bridge or, in a browser on the shop's network, the LAN routes
 * (`via`): each `read` is the kiosk back end's, and the two ways never share an answer.
 */
export const kioskScreenQueries = {
  storeName: (via: string, read: () => Promise<string>) =>
    queryOptions({ queryKey: commandKey("check_has_store", { via }), queryFn: read }),
  /** The kiosk's catalog with the rules and looks it is shown with. */
  data: <D>(via: string, read: () => Promise<D>) =>
    queryOptions({ queryKey: commandKey("list_kiosk_catalog", { via }), queryFn: read }),
  session: (via: string, fixedSession: string, read: () => Promise<string>) =>
    queryOptions({ queryKey: commandKey("get_next_kiosk_session_id", { via, fixedSession }), queryFn: read }),
  receipt: <R>(via: string, sessionId: string, read: () => Promise<R>) =>
    queryOptions({ queryKey: commandKey("get_kiosk_session_receipt", { via, sessionId }), queryFn: read }),
  /** An item's add-on groups over the shop's network (in the window: itemModifiersQuery). */
  lanItemModifiers: (itemId: number, read: () => Promise<unknown>) =>
    queryOptions({ queryKey: commandKey("list_item_modifiers", { itemId, via: "lan" }), queryFn: read }),
};
