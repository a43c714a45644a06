// One wrapper per back-end command: screens never spell a command name or an argument key themselves.
// Arguments left undefined are not sent (the back end applies its default); null is sent as null.
import { callCommand, invokeBridge } from "./bridge";
import type * as T from "./types";

// ---- core ----
export const getLocalIp = () => invokeBridge<string>("get_local_ip", {});

// ---- store and owner ----
export const checkHasStore = () => callCommand<T.StoreSummary | null>("check_has_store", {});
/** The chooser's direct check: the PIN goes as typed. */
export const verifyPin = (pin: string) => invokeBridge<boolean>("verify_pin", { pin });
export const registerStore = (store: T.StoreRegistration) =>
  callCommand<string>("register_store", { ...store });
export const getStoreProfile = () => callCommand<T.StoreProfile | null>("get_store_profile", {});
export const updateStoreProfile = (input: T.StoreProfileUpdateInput) =>
  callCommand<T.StoreProfile>("update_store_profile", { input });
/** The owner home's figures for a Manila day ("YYYY-MM-DD"). */
export const getOwnerSummary = (day: string) => callCommand<T.OwnerSummary>("get_owner_summary", { day });
export const listCachedNotifications = () =>
  callCommand<T.CachedNotification[]>("list_cached_notifications", {});
export const upsertCachedNotifications = (notifications: T.CachedNotificationInput[]) =>
  callCommand<T.CachedNotification[]>("upsert_cached_notifications", { notifications });
export const markNotificationRead = (notificationId: string, isRead: boolean) =>
  callCommand<null>("mark_notification_read", { notificationId, isRead });

// ---- catalog ----
export const listCatalogCategories = (includeInactive = true) =>
  callCommand<T.CatalogCategory[]>("list_catalog_categories", { includeInactive });
export const saveCatalogCategory = (input: T.CatalogCategoryInput) =>
  callCommand<T.CatalogCategory>("save_catalog_category", { input });
export const deleteCatalogCategory = (categoryId: number) =>
  callCommand<null>("delete_catalog_category", { categoryId });
export const listCatalogModifiers = (includeInactive = true) =>
  callCommand<T.CatalogModifier[]>("list_catalog_modifiers", { includeInactive });
export const listItemModifiers = (itemId: number, includeInactive = false) =>
  callCommand<T.CatalogModifier[]>("list_item_modifiers", { itemId, includeInactive });
export const saveCatalogModifier = (input: T.CatalogModifierInput) =>
  callCommand<T.CatalogModifier>("save_catalog_modifier", { input });
export const deleteCatalogModifier = (modifierId: number) =>
  callCommand<null>("delete_catalog_modifier", { modifierId });
export const listCatalogDiscounts = (includeInactive = true) =>
  callCommand<T.CatalogDiscount[]>("list_catalog_discounts", { includeInactive });
export const saveCatalogDiscount = (input: T.CatalogDiscountInput) =>
  callCommand<T.CatalogDiscount>("save_catalog_discount", { input });
export const deleteCatalogDiscount = (discountId: number) =>
  callCommand<null>("delete_catalog_discount", { discountId });
export const listCatalogCharges = (includeInactive = true) =>
  callCommand<T.CatalogCharge[]>("list_catalog_charges", { includeInactive });
export const saveCatalogCharge = (input: T.CatalogChargeInput) =>
  callCommand<T.CatalogCharge>("save_catalog_charge", { input });
export const deleteCatalogCharge = (chargeId: number) => callCommand<null>("delete_catalog_charge", { chargeId });

// ---- inventory and purchasing ----
/** The whole list (archived items too unless `includeInactive` is false). */
export const listInventoryItems = (search?: string, includeInactive = true) =>
  callCommand<T.InventoryItem[]>("list_inventory_items", { search, includeInactive });
/** One page of the list, sorted by `sort` (the list's own order without one), and the count of the whole list. */
export const pageInventoryItems = (search: string | undefined, includeInactive: boolean, page: T.InventoryPageArgs) =>
  callCommand<T.InventoryItemPage>("page_inventory_items", { search, includeInactive, ...page });
/** The items of these ids (at most 500) in the page form (its typed use: shared/itemPages). */
export const getInventoryItemsByIds = (ids: number[], includeInactive = true) =>
  callCommand<T.InventoryItemPage>("get_inventory_items_by_ids", { ids, includeInactive });
/** The items of a kiosk filter, the whole filtered list in the list's own order. */
export const listKioskFilteredItems = (kiosk: T.KioskItemFilter, search?: string, includeInactive = true) =>
  callCommand<T.InventoryItem[]>("list_kiosk_filtered_items", { kiosk, search, includeInactive });
/** A page of a kiosk filter's items in the list's own order, and the count of the whole filtered list. */
export const pageKioskFilteredItems = (kiosk: T.KioskItemFilter, page: T.InventoryKioskPageArgs) =>
  callCommand<T.InventoryItemPage>("page_kiosk_filtered_items", { kiosk, ...page });
/** The whole sellable list. */
export const listCheckoutCatalog = (search?: string) =>
  callCommand<T.InventoryItem[]>("list_checkout_catalog", { search });
/** A page of the sellable list (its typed use: checkout/catalogPages). */
export const pageCheckoutCatalog = (page: T.CheckoutCatalogPageArgs) =>
  callCommand<T.InventoryItemPage>("page_checkout_catalog", { ...page });
/** The sellable items of these ids (at most 500); archived or unknown ids are absent. */
export const getCheckoutItemsByIds = (ids: number[]) =>
  callCommand<T.InventoryItem[]>("get_checkout_items_by_ids", { ids });
/** The shown categories of the sellable items, in the catalog's order. */
export const listCheckoutCategories = () => callCommand<string[]>("list_checkout_categories", {});
export const listKioskCatalog = () => callCommand<T.InventoryItem[]>("list_kiosk_catalog", {});
export const createInventoryItem = (input: T.InventoryItemInput) =>
  callCommand<T.InventoryItem>("create_inventory_item", { input });
export const updateInventoryItem = (itemId: number, input: T.InventoryItemInput) =>
  callCommand<T.InventoryItem>("update_inventory_item", { itemId, input });
export const deleteInventoryItem = (itemId: number) => callCommand<null>("delete_inventory_item", { itemId });
export const setInventoryItemVisibility = (itemId: number, showOnKiosk: boolean, hideWhenOutOfStock: boolean) =>
  callCommand<null>("set_inventory_item_visibility", { itemId, showOnKiosk, hideWhenOutOfStock });
export const setInventoryItemActive = (itemId: number, isActive: boolean) =>
  callCommand<null>("set_inventory_item_active", { itemId, isActive });
export const adjustInventoryStock = (
  itemId: number,
  movementType: string,
  quantity: number,
  unitCost?: number | null,
  note?: string | null,
) => callCommand<T.StockMovement>("adjust_inventory_stock", { itemId, movementType, quantity, unitCost, note });
export const setInventoryStock = (itemId: number, newStockQty: number, note?: string | null) =>
  callCommand<T.StockMovement>("set_inventory_stock", { itemId, newStockQty, note });
export const listInventoryMovements = (itemId?: number | null, limit?: number | null) =>
  callCommand<T.StockMovement[]>("list_inventory_movements", { itemId, limit });
export const listLowStockAlerts = () => callCommand<T.LowStockAlert[]>("list_low_stock_alerts", {});
export const createReceivedPurchaseOrder = (
  supplierId: number | null | undefined,
  notes: string | null | undefined,
  lines: T.PurchaseOrderLineInput[],
) => callCommand<T.PurchaseOrder>("create_received_purchase_order", { supplierId, notes, lines });
export const listPurchaseOrders = (limit = 100) => callCommand<T.PurchaseOrder[]>("list_purchase_orders", { limit });
export const listSuppliers = (search?: string) => callCommand<T.Supplier[]>("list_suppliers", { search });
export const createSupplier = (input: T.SupplierInput) => callCommand<T.Supplier>("create_supplier", { input });
export const updateSupplier = (supplierId: number, input: T.SupplierInput) =>
  callCommand<T.Supplier>("update_supplier", { supplierId, input });
export const deleteSupplier = (supplierId: number) => callCommand<null>("delete_supplier", { supplierId });

// ---- payments and receipt settings ----
export const listPaymentMethods = (includeDisabled = true) =>
  callCommand<T.PaymentMethod[]>("list_payment_methods", { includeDisabled });
export const listEnabledPaymentMethods = () => callCommand<T.PaymentMethod[]>("list_enabled_payment_methods", {});
export const savePaymentMethods = (methods: T.PaymentMethodInput[]) =>
  callCommand<T.PaymentMethod[]>("save_payment_methods", { methods });
export const listPaymentQrSettings = () => callCommand<T.PaymentQrSetting[]>("list_payment_qr_settings", {});
export const savePaymentQrSettings = (settings: T.PaymentQrSettingInput[]) =>
  callCommand<T.PaymentQrSetting[]>("save_payment_qr_settings", { settings });
export const getReceiptSettings = () => callCommand<T.ReceiptSettings>("get_receipt_settings", {});
export const saveReceiptSettings = (input: T.ReceiptSettingsInput) =>
  callCommand<T.ReceiptSettings>("save_receipt_settings", { input });

// ---- checkout and sales ----
/**
 * Rings up the sale. `expectedTotal` is the total the screen showed: the back end refuses the sale, storing
 * nothing, when the total due differs from it (a price changed since the cart was priced).
 */
export const processCheckout = (request: T.CheckoutRequest, expectedTotal?: number) =>
  callCommand<T.SaleDetail>("process_checkout", { request, expectedTotal });
/**
 * The newest sales; with a search (the beginning of a reference) or created_at bounds (UTC texts, from
 * inclusive, before exclusive) the back end looks through every sale, whatever its age.
 */
export const listRecentSales = (limit = 30, filter: T.SaleSearch = {}) =>
  callCommand<T.SalesTransaction[]>("list_recent_sales", { limit, ...filter });
export const getSaleTransaction = (transactionId: number) =>
  callCommand<T.SaleDetail>("get_sale_transaction", { transactionId });
export const recordSaleReprint = (transactionId: number) =>
  callCommand<T.SalesTransaction>("record_sale_reprint", { transactionId });

// ---- service terminal ----
export const createHeldOrderDraft = (input: T.HeldOrderDraftInput) =>
  callCommand<T.HeldOrderDraft>("create_held_order_draft", { input });
export const listHeldOrderDrafts = () => callCommand<T.HeldOrderDraft[]>("list_held_order_drafts", {});
export const getHeldOrderDraft = (draftId: number) =>
  callCommand<T.HeldOrderDraft | null>("get_held_order_draft", { draftId });
export const deleteHeldOrderDraft = (draftId: number) => callCommand<null>("delete_held_order_draft", { draftId });
export const createRefundRequest = (input: T.RefundRequestInput) =>
  callCommand<T.RefundRequest>("create_refund_request", { input });
export const listRefundRequests = (limit = 100) =>
  callCommand<T.RefundRequest[]>("list_refund_requests", { limit });
export const createExchangeRequest = (input: T.ExchangeRequestInput) =>
  callCommand<T.ExchangeRequest>("create_exchange_request", { input });
export const listExchangeRequests = (limit = 100) =>
  callCommand<T.ExchangeRequest[]>("list_exchange_requests", { limit });
export const createCashCount = (input: T.CashCountInput) => callCommand<T.CashCount>("create_cash_count", { input });
export const listCashCounts = (limit = 100) => callCommand<T.CashCount[]>("list_cash_counts", { limit });
export const createCashMovement = (input: T.CashMovementInput) =>
  callCommand<T.CashMovement>("create_cash_movement", { input });
export const listCashMovements = (limit = 100) => callCommand<T.CashMovement[]>("list_cash_movements", { limit });
/** The cash sales and the pay-ins and pay-outs of a range of Manila days ("YYYY-MM-DD"; empty or null: open). */
export const getCashPeriodTotals = (start: string | null, end: string | null) =>
  callCommand<T.CashPeriodTotals>("get_cash_period_totals", { start: start || null, end: end || null });
export const createPickupOrder = (input: T.PickupOrderInput) =>
  callCommand<T.PickupOrder>("create_pickup_order", { input });
export const listPickupOrders = (limit = 100) => callCommand<T.PickupOrder[]>("list_pickup_orders", { limit });
export const updatePickupOrderStatus = (orderId: number, status: string) =>
  callCommand<unknown>("update_pickup_order_status", { orderId, status });

// ---- kiosk ----
export const getKioskSettings = () => callCommand<T.KioskSettings>("get_kiosk_settings", {});
export const updateKioskSettings = (enabled: boolean, showOnLogin: boolean, pin?: string | null) =>
  callCommand<null>("update_kiosk_settings", { enabled, showOnLogin, pin });
export const getKioskLanStatus = () => callCommand<T.LanApiStatus>("get_kiosk_lan_status", {});
export const getConnectedKiosks = () => invokeBridge<string[]>("get_connected_kiosks", {});
export const registerKioskDevice = (ip: string) => callCommand<null>("register_kiosk_device", { ip });
export const getKioskDisplaySettings = () => callCommand<T.KioskDisplayConfig>("get_kiosk_display_settings", {});
export const updateKioskDisplaySettings = (config: T.KioskDisplayConfig) =>
  callCommand<T.KioskDisplayConfig>("update_kiosk_display_settings", { config });
export const getKioskScreensaverSettings = () =>
  callCommand<T.KioskScreensaverConfig>("get_kiosk_screensaver_settings", {});
export const updateKioskScreensaverSettings = (config: T.KioskScreensaverConfig) =>
  callCommand<T.KioskScreensaverConfig>("update_kiosk_screensaver_settings", { config });
export const updateKioskSecurityPin = (currentPin: string, newPin: string, source?: string | null) =>
  callCommand<null>("update_kiosk_security_pin", { currentPin, newPin, source });
export const verifyKioskSecurityPin = (pin: string, source?: string | null) =>
  callCommand<boolean>("verify_kiosk_security_pin", { pin, source });
/** Whether the kiosk PIN is still the one every new store starts with. */
export const getKioskPinIsDefault = () => callCommand<boolean>("get_kiosk_pin_is_default", {});
export const listKioskSecurityLogs = (limit = 200) =>
  callCommand<T.KioskSecurityLog[]>("list_kiosk_security_logs", { limit });
export const getKioskSessionReceipt = (sessionId: string) =>
  callCommand<T.KioskSessionReceipt | null>("get_kiosk_session_receipt", { sessionId });
export const acknowledgeKioskSessionReceipt = (sessionId: string, reference?: string | null) =>
  callCommand<null>("acknowledge_kiosk_session_receipt", { sessionId, reference });
export const createKioskOrder = (request: T.CreateKioskOrderRequest) =>
  callCommand<T.KioskOrder>("create_kiosk_order", { request });
export const listKioskOrders = (statuses?: string[] | null, limit = 120) =>
  callCommand<T.KioskOrder[]>("list_kiosk_orders", { statuses, limit });
export const getKioskOrder = (orderId: number) => callCommand<T.KioskOrder | null>("get_kiosk_order", { orderId });
export const updateKioskOrderStatus = (orderId: number, status: string) =>
  callCommand<T.KioskOrder>("update_kiosk_order_status", { orderId, status });
export const getNextKioskSessionId = () => callCommand<string>("get_next_kiosk_session_id", {});

// ---- backups ----
export const createSystemBackup = (secure = false) =>
  callCommand<T.BackupFileInfo>("create_system_backup", { secure });
export const importSystemBackup = (filePath: string) =>
  callCommand<T.BackupImportResult>("import_system_backup", { filePath });
export const listSystemBackups = () => callCommand<T.BackupFileInfo[]>("list_system_backups", {});
export const getBackupProgress = () => callCommand<T.BackupProgress>("get_backup_progress", {});
