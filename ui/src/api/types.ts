// Records of the command bridge as the back end answers and reads them (snake_case fields, as on the wire).

// ---- store and owner ----
export interface StoreSummary {
  store_name: string;
  owner_name: string;
  email: string;
  kiosk_show_on_login: boolean;
  notifications_last_synced_at: string | null;
  system_token: string | null;
}

/** The owner home's figures: the day's sales, its month's up to it, the items at or below reorder level. */
export interface OwnerSummary {
  day: string;
  today_sales_total: number;
  today_sales_count: number;
  month_sales_total: number;
  month_sales_count: number;
  low_stock_count: number;
}

export interface StoreProfile {
  store_name: string;
  owner_name: string;
  address: string;
  barangay: string;
  city: string;
  province: string;
  zip_code: string;
  country: string;
  email: string;
  system_token: string;
  notifications_last_synced_at: string | null;
}

export interface StoreProfileUpdateInput {
  store_name: string;
  owner_name: string;
  address: string;
  barangay: string;
  city: string;
  province: string;
  zip_code: string;
  country: string;
  password?: string | null;
}

export interface StoreRegistration {
  storeName: string;
  ownerName: string;
  address: string;
  barangay: string;
  city: string;
  province: string;
  zipCode: string;
  country: string;
  email: string;
  password: string;
  pin: string;
  /** The store's business token; its provisioning lies outside this program, so a new store sends "". */
  systemToken: string;
}

export interface CachedNotification {
  id: string;
  title: string;
  message: string;
  level: string;
  audience: string;
  sent_at: string;
  fetched_at: string;
  is_read: boolean;
  metadata_json: string | null;
  created_at: string;
}

export interface CachedNotificationInput {
  id: string;
  title: string;
  message: string;
  level: string;
  audience: string;
  sent_at: string;
  metadata_json?: string | null;
}

// ---- catalog ----
export interface CatalogCategory {
  id: number;
  name: string;
  description: string | null;
  sort_order: number;
  is_active: boolean;
  show_on_kiosk: boolean;
  created_at: string;
  updated_at: string;
}

export interface CatalogCategoryInput {
  id: number | null;
  name: string;
  description: string | null;
  sort_order: number;
  is_active: boolean;
  show_on_kiosk: boolean;
}

export interface CatalogModifierOption {
  id: number;
  modifier_id: number;
  name: string;
  price_delta: number;
  is_default: boolean;
  sort_order: number;
  image_urls_json: string | null;
  inventory_item_id: number | null;
  linked_item_name: string | null;
  linked_item_stock_qty: number | null;
  linked_item_image_urls_json: string | null;
  is_active: boolean;
  created_at: string;
  updated_at: string;
}

export interface CatalogModifier {
  id: number;
  name: string;
  description: string | null;
  modifier_kind: string;
  selection_type: string;
  min_select: number;
  max_select: number;
  is_required: boolean;
  is_active: boolean;
  image_urls_json: string | null;
  options: CatalogModifierOption[];
  item_ids: number[];
  created_at: string;
  updated_at: string;
}

export interface CatalogModifierOptionInput {
  id: number | null;
  name: string;
  price_delta: number;
  is_default: boolean;
  sort_order: number;
  image_urls_json: string | null;
  inventory_item_id: number | null;
  is_active: boolean;
}

export interface CatalogModifierInput {
  id: number | null;
  name: string;
  description: string | null;
  modifier_kind: string;
  selection_type: string;
  min_select: number;
  max_select: number;
  is_required: boolean;
  is_active: boolean;
  image_urls_json: string | null;
  options: CatalogModifierOptionInput[];
  item_ids: number[];
}

export interface CatalogDiscount {
  id: number;
  name: string;
  scope: string;
  target_item_id: number | null;
  discount_type: string;
  value: number;
  min_purchase: number;
  is_active: boolean;
  starts_at: string | null;
  ends_at: string | null;
  notes: string | null;
  created_at: string;
  updated_at: string;
}

export type CatalogDiscountInput = Omit<CatalogDiscount, "id" | "created_at" | "updated_at"> & { id: number | null };

export interface CatalogCharge {
  id: number;
  name: string;
  charge_type: string;
  scope: string;
  target_item_id: number | null;
  rate_percent: number;
  fixed_amount: number;
  is_active: boolean;
  sort_order: number;
  notes: string | null;
  created_at: string;
  updated_at: string;
}

export type CatalogChargeInput = Omit<CatalogCharge, "id" | "created_at" | "updated_at"> & { id: number | null };

// ---- inventory and purchasing ----
export interface InventoryItem {
  id: number;
  name: string;
  category: string;
  item_type: string;
  sku: string | null;
  barcode: string | null;
  machine_part_id: string | null;
  unit: string;
  allows_decimal: boolean;
  stock_qty: number;
  reorder_level: number;
  cost_price: number;
  price: number;
  allergens: string | null;
  details_json: string | null;
  image_urls_json: string | null;
  show_on_kiosk: boolean;
  hide_when_out_of_stock: boolean;
  is_active: boolean;
  created_at: string;
  updated_at: string;
}

export type InventoryItemInput = Omit<InventoryItem, "id" | "created_at" | "updated_at">;
/**
 * A kiosk filter of the item list: "shown" keeps the items switched on for the kiosk (active or not),
 * "listed" the items the kiosk lists (active, switched on, not hidden for being out of stock).
 */
export type KioskItemFilter = "shown" | "listed";
/** A page of a kiosk filter's items (in the list's own order). */
export interface InventoryKioskPageArgs {
  search?: string;
  includeInactive?: boolean;
  offset?: number;
  /** 1 to 500 items. */
  limit: number;
}

/** The columns an item page sorts by. */
export type InventorySortKey = "name" | "category" | "unit" | "stock_qty" | "cost_price" | "price" | "status";
/** A page of the item list, sorted by `sort` (its own order without one). */
export interface InventoryPageArgs {
  sort?: InventorySortKey;
  descending?: boolean;
  offset?: number;
  /** 1 to 500 items. */
  limit: number;
}
/** A page of items and the count of the whole list (search and archive filter applied). */
export interface InventoryItemPage {
  items: InventoryItem[];
  /** How many items the whole list holds (search and archive filter applied). */
  total: number;
}

/** A page of the sellable list: searched (the category too) and narrowed to a shown category. */
export interface CheckoutCatalogPageArgs {
  search?: string;
  /** A shown category ("General" for items without one). */
  category?: string;
  offset?: number;
  /** 1 to 500 items. */
  limit: number;
}

export interface StockMovement {
  id: number;
  item_id: number;
  item_name: string;
  movement_type: string;
  quantity: number;
  unit_cost: number | null;
  note: string | null;
  created_at: string;
}

export interface LowStockAlert {
  item_id: number;
  name: string;
  stock_qty: number;
  reorder_level: number;
  unit: string;
}

export interface Supplier {
  id: number;
  name: string;
  contact_person: string | null;
  phone: string | null;
  email: string | null;
  address: string | null;
  notes: string | null;
  is_active: boolean;
  created_at: string;
}

export type SupplierInput = Omit<Supplier, "id" | "created_at">;

export interface PurchaseOrder {
  id: number;
  reference_no: string;
  supplier_id: number | null;
  supplier_name: string | null;
  status: string;
  notes: string | null;
  total_cost: number;
  created_at: string;
}

export interface PurchaseOrderLineInput {
  item_id: number;
  quantity: number;
  unit_cost: number;
}

// ---- payments and receipt settings ----
export interface PaymentMethod {
  id: number;
  method_code: string;
  display_name: string;
  is_enabled: boolean;
  requires_reference: boolean;
  sort_order: number;
  metadata_json: string | null;
  created_at: string;
  updated_at: string;
}

export interface PaymentMethodInput {
  method_code: string;
  display_name: string;
  is_enabled: boolean;
  requires_reference: boolean;
  sort_order: number;
  metadata_json?: string | null;
}

export interface PaymentQrSetting {
  id: number;
  method_code: string;
  display_name: string;
  qr_payload_url: string | null;
  is_enabled: boolean;
  created_at: string;
  updated_at: string;
}

export interface PaymentQrSettingInput {
  method_code: string;
  display_name: string;
  qr_payload_url: string | null;
  is_enabled: boolean;
}

/** The receipt design row: its settings fields and `updated_at`, as the receipt screens read them. */
export interface ReceiptSettings {
  updated_at: string;
  [field: string]: unknown;
}

export type QrStyle = "square" | "rounded" | "dots" | (string & {});

/** The receipt design settings sent by a save (the record's settings fields). */
export interface ReceiptSettingsInput {
  apply_branding: boolean;
  brand_color: string;
  logo_url: string | null;
  show_receipt_qr: boolean;
  qr_color: string;
  qr_style: QrStyle;
  qr_embed_logo: boolean;
  show_item_description: boolean;
  show_total_savings_row: boolean;
  show_cart_discounts_on_item_level: boolean;
  business_name: string;
  show_location: boolean;
  address: string;
  phone: string;
  facebook: string;
  instagram: string;
  twitter: string;
  website: string;
  return_policy: string;
  custom_text: string;
  footer_text: string;
}

// ---- checkout and sales ----
export interface CheckoutLineInput {
  item_id: number;
  quantity: number;
  modifiers_json?: string | null;
}

/** The checkout request (lines, payment and the optional kiosk link), by its snake_case fields. */
export interface CheckoutRequest {
  lines: CheckoutLineInput[];
  [field: string]: unknown;
}

export interface SalesTransaction {
  id: number;
  reference: string;
  subtotal: number;
  discount_total: number;
  tax_total: number;
  fee_total: number;
  total: number;
  payment_method_code: string;
  payment_reference: string | null;
  reprint_count: number;
  last_reprinted_at: string | null;
  created_at: string;
  [field: string]: unknown;
}

/** A look through the whole sales history: the beginning of a reference, created_at bounds (UTC texts). */
export interface SaleSearch {
  search?: string;
  createdFrom?: string;
  createdBefore?: string;
}

export interface SalesTransactionLine {
  item_name: string;
  unit: string;
  quantity: number;
  unit_price: number;
  discount_total: number;
  tax_total: number;
  fee_total: number;
  line_total: number;
  modifiers_json: string | null;
  [field: string]: unknown;
}

export interface SaleDetail {
  transaction: SalesTransaction;
  lines: SalesTransactionLine[];
}

// ---- service terminal ----
export interface ServiceSelectedOption {
  id: number;
  modifier_id: number;
  modifier_name: string | null;
  modifier_kind: string;
  name: string;
  quantity: number;
  price_delta: number;
  image_urls_json: string | null;
  inventory_item_id: number | null;
  inventory_item_name: string | null;
}

export interface HeldOrderDraftLineSnapshot {
  item: InventoryItem;
  quantity: number;
  unit_price: number;
  modifiers_json: string | null;
  selected_options: ServiceSelectedOption[];
  notes: string | null;
}

export interface HeldOrderDraft {
  id: number;
  name: string;
  total: number;
  amount_paid: number;
  payment_method_code: string | null;
  payment_reference: string | null;
  kiosk_session_id: string | null;
  lines: HeldOrderDraftLineSnapshot[];
  created_at: string;
  updated_at: string;
}

/** A cart set aside: its name, total, the payment typed so far and its lines as the cart held them. */
export interface HeldOrderDraftInput {
  name: string;
  total: number;
  amount_paid: number;
  payment_method_code: string;
  payment_reference: string | null;
  kiosk_session_id: string | null;
  lines: HeldOrderDraftLineSnapshot[];
}

export interface PickupOrder {
  id: number;
  customer_name: string;
  reference_no: string;
  contact_number: string | null;
  pickup_time: string | null;
  status: string;
  notes: string | null;
  items_summary: string | null;
  created_at: string;
  updated_at: string;
}

export interface PickupOrderInput {
  customer_name: string;
  reference_no: string;
  contact_number: string | null;
  pickup_time: string | null;
  notes: string | null;
  items_summary: string | null;
}

export interface RefundRequest {
  id: number;
  transaction_id: number;
  reference: string;
  refund_amount: number;
  reason: string;
  notes: string | null;
  status: string;
  created_at: string;
}

/** A refund or exchange request of a sale: which sale, why, and the notes. */
interface ReturnRequestInput {
  transaction_id: number;
  reference: string;
  reason: string;
  notes: string | null;
}

export interface RefundRequestInput extends ReturnRequestInput {
  refund_amount: number;
}

export interface ExchangeRequest {
  id: number;
  transaction_id: number | null;
  reference: string;
  exchange_value: number;
  reason: string;
  notes: string | null;
  status: string;
  created_at: string;
}

export interface ExchangeRequestInput extends ReturnRequestInput {
  exchange_value: number;
}

export interface CashMovement {
  id: number;
  movement_type: string;
  amount: number;
  reason: string;
  notes: string | null;
  created_at: string;
}

export interface CashMovementInput {
  movement_type: "pay_in" | "pay_out";
  amount: number;
  reason: string;
  notes: string | null;
}

export interface CashCountBreakdownEntry {
  value: number;
  count: number;
}

export interface CashCount {
  id: number;
  expected_amount: number;
  actual_amount: number;
  variance_amount: number;
  notes: string | null;
  date_range_start: string | null;
  date_range_end: string | null;
  breakdown: CashCountBreakdownEntry[];
  created_at: string;
}

/** A count as it is sent: the stored record without its id and time stamp. */
export type CashCountInput = Omit<CashCount, "id" | "created_at">;

/** The drawer figures of a range of Manila days, summed by the back end over every sale and movement of it. */
export interface CashPeriodTotals {
  /** Cash taken for the sales paid in cash: paid less change. */
  cash_sales_total: number;
  cash_sales_count: number;
  pay_in_total: number;
  pay_out_total: number;
  /** Refunds of sales paid in cash. */
  cash_refunds_total: number;
  /** Exchange values of sales paid in cash. */
  exchange_cash_total: number;
  /** Sales - refunds - exchanges + pay-ins - pay-outs. */
  expected_cash: number;
}

// ---- kiosk ----
export interface KioskDisplayConfig {
  text_case: string;
  theme: string;
  item_layout: string;
  accent_color: string;
  hero_message: string;
  hero_subtitle: string;
  promo_banner_text: string;
  category_shape: string;
  card_style: string;
  show_stock_badges: boolean;
}

export interface KioskScreensaverAsset {
  id: string;
  kind: string;
  name: string;
  payload: string;
}

export interface KioskScreensaverConfig {
  enabled: boolean;
  idle_seconds: number;
  rotation_seconds: number;
  assets: KioskScreensaverAsset[];
}

export interface KioskSettings {
  enabled: boolean;
  show_on_login: boolean;
  display_config: KioskDisplayConfig;
  screensaver_config: KioskScreensaverConfig;
}

export interface LanApiStatus {
  online: boolean;
  port: number;
  error: string | null;
}

export interface KioskSecurityLog {
  id: number;
  action_type: string;
  success: boolean;
  detail: string | null;
  source: string;
  created_at: string;
}

export interface KioskSessionReceipt {
  id: number;
  session_id: string;
  transaction_id: number;
  reference: string;
  receipt_json: string;
  delivered_at: string | null;
  created_at: string;
}

export interface CreateKioskOrderRequest {
  session_id: string;
  lines: CheckoutLineInput[];
  source?: string | null;
  notes?: string | null;
}

export type KioskOrderStatus = "queued" | "accepted" | "preparing" | "ready" | "served" | "cancelled";

export interface KioskOrder {
  id: number;
  queue_number: string;
  session_id: string;
  status: string;
  source: string;
  notes: string | null;
  order_json: string;
  /** null when the stored figure is not a finite number (an order of an older build). */
  subtotal: number | null;
  item_count: number;
  transaction_id: number | null;
  accepted_at: string | null;
  preparing_at: string | null;
  ready_at: string | null;
  served_at: string | null;
  cancelled_at: string | null;
  created_at: string;
  updated_at: string;
}

// ---- backups ----
export interface BackupFileInfo {
  file_name: string;
  file_path: string;
  size_bytes: number;
  modified_unix_ms: number;
}

/** A running export or import (none: `active` false). */
export interface BackupProgress {
  active: boolean;
  operation: "export" | "import" | null;
  phase: "writing" | "checking" | "restoring" | null;
  done: number;
  total: number;
}

export interface BackupImportResult {
  file_path: string;
  imported_tables: number;
  imported_rows: number;
}
