// The one receipt model every screen renders: the sale after checkout, reprints, kiosk receipts, refunds,
// exchanges and the design preview. Totals are always the stored ones; nothing here recomputes a sale.
import type { ReceiptSettingsInput, SaleDetail } from "../api/types";

export interface ReceiptLineChild {
  label: string;
  /** null for a row without an amount (the note). */
  amount: number | null;
}

export interface ReceiptLine {
  item_name: string;
  quantity: number;
  unit: string;
  unit_price: number;
  /** The amount on the line's first row: quantity x unit price less what the option rows show. */
  display_total: number;
  discount_total: number;
  tax_total: number;
  fee_total: number;
  line_total: number;
  detail: string | null;
  children: ReceiptLineChild[];
}

export interface ReceiptDocument {
  title: string;
  reference: string;
  created_at: string;
  reprinted_at: string | null;
  payment_method_code: string;
  payment_reference: string | null;
  subtotal: number;
  discount_total: number;
  tax_total: number;
  fee_total: number;
  total: number;
  receipt_qr_payload: string;
  lines: ReceiptLine[];
}

export type { QrStyle } from "../api/types";

/** The receipt design settings: the record a save sends (`ReceiptSettingsInput`) and every rendering reads. */
export type ReceiptSettingsValues = ReceiptSettingsInput;

export const DEFAULT_RECEIPT_SETTINGS: Readonly<ReceiptSettingsValues> = Object.freeze({
  apply_branding: true,
  brand_color: "#111827",
  logo_url: "",
  show_receipt_qr: true,
  qr_color: "#111827",
  qr_style: "square",
  qr_embed_logo: false,
  show_item_description: true,
  show_total_savings_row: true,
  show_cart_discounts_on_item_level: false,
  business_name: "Korvane POS",
  show_location: true,
  address: "",
  phone: "",
  facebook: "",
  instagram: "",
  twitter: "",
  website: "",
  return_policy: "",
  custom_text: "",
  footer_text: "Thank you for choosing Korvane POS.",
});

const BOOLEAN_KEYS = [
  "apply_branding",
  "show_receipt_qr",
  "qr_embed_logo",
  "show_item_description",
  "show_total_savings_row",
  "show_cart_discounts_on_item_level",
  "show_location",
] as const;

const TEXT_KEYS = [
  "brand_color",
  "qr_color",
  "qr_style",
  "business_name",
  "address",
  "phone",
  "facebook",
  "instagram",
  "twitter",
  "website",
  "return_policy",
  "custom_text",
  "footer_text",
] as const;

/**
 * The settings as the receipt renderers hold them, from the back end's record (the command's answer or the
 * LAN route's `settings`). A field that is missing or of another type keeps its default; a null text is empty.
 */
export function receiptSettingsFrom(record: unknown): ReceiptSettingsValues {
  const out: ReceiptSettingsValues = { ...DEFAULT_RECEIPT_SETTINGS };
  if (record === null || typeof record !== "object") return out;
  const source = record as Record<string, unknown>;
  for (const key of BOOLEAN_KEYS) {
    if (typeof source[key] === "boolean") out[key] = source[key] as boolean;
  }
  for (const key of TEXT_KEYS) {
    if (typeof source[key] === "string") out[key] = source[key] as string;
    else if (source[key] === null) out[key] = "";
  }
  if (typeof source.logo_url === "string" || source.logo_url === null) out.logo_url = source.logo_url;
  return out;
}

export { readStoredSelection, type StoredOption, type StoredSelection } from "../shared/selection";
import { readStoredSelection, type StoredOption } from "../shared/selection";

const num = (value: unknown, fallback: number): number =>
  typeof value === "number" && Number.isFinite(value) ? value : fallback;

/** The option rows of a receipt line (and their sum), then the note row. */
export function optionChildren(
  options: ReadonlyArray<Pick<StoredOption, "name" | "quantity" | "price_delta">>,
  notes: string | null,
): { children: ReceiptLineChild[]; optionTotal: number } {
  const children: ReceiptLineChild[] = [];
  let optionTotal = 0;
  for (const option of options) {
    const amount = Math.max(0, option.price_delta * Math.max(1, option.quantity));
    children.push({ label: option.quantity > 1 ? `${option.quantity} x ${option.name}` : option.name, amount });
    optionTotal += amount;
  }
  if (notes) children.push({ label: `Note: ${notes}`, amount: null });
  return { children, optionTotal };
}

/** The fields of a stored sale line or a kiosk receipt line that a receipt reads. */
export interface StoredLineLike {
  item_name?: unknown;
  unit?: unknown;
  quantity?: unknown;
  unit_price?: unknown;
  discount_total?: unknown;
  tax_total?: unknown;
  fee_total?: unknown;
  line_total?: unknown;
  modifiers_json?: unknown;
}

export function receiptLineFromStored(line: StoredLineLike): ReceiptLine {
  const quantity = typeof line.quantity === "number" && line.quantity > 0 ? line.quantity : 1;
  const unitPrice = num(line.unit_price, 0);
  const selection = readStoredSelection(typeof line.modifiers_json === "string" ? line.modifiers_json : null);
  const { children, optionTotal } = optionChildren(selection.selectedOptions, selection.notes);
  return {
    item_name: typeof line.item_name === "string" ? line.item_name : "",
    quantity,
    unit: typeof line.unit === "string" && line.unit !== "" ? line.unit : "pcs",
    unit_price: unitPrice,
    display_total: Math.max(0, quantity * unitPrice - optionTotal),
    discount_total: num(line.discount_total, 0),
    tax_total: num(line.tax_total, 0),
    fee_total: num(line.fee_total, 0),
    line_total: num(line.line_total, 0),
    detail: null,
    children,
  };
}

const nonEmptyOrNull = (value: unknown): string | null =>
  typeof value === "string" && value !== "" ? value : null;

/** The receipt of a stored sale; `reprintedAt` (ISO 8601 with "Z") marks a reprint. */
export function receiptFromSale(sale: SaleDetail, reprintedAt: string | null = null): ReceiptDocument {
  const t = sale.transaction;
  return {
    title: "Sales Receipt",
    reference: t.reference,
    created_at: t.created_at,
    reprinted_at: reprintedAt,
    payment_method_code: t.payment_method_code,
    payment_reference: nonEmptyOrNull(t.payment_reference),
    subtotal: t.subtotal,
    discount_total: t.discount_total,
    tax_total: t.tax_total,
    fee_total: t.fee_total,
    total: t.total,
    receipt_qr_payload: t.reference,
    lines: sale.lines.map(receiptLineFromStored),
  };
}

/** The receipt of a kiosk session, from the parsed `receipt_json` that the checkout filed for it. */
export function receiptFromKioskReceipt(payload: Record<string, unknown>): ReceiptDocument {
  const reference = typeof payload.reference === "string" ? payload.reference : "";
  const qr = typeof payload.receipt_qr_payload === "string" ? payload.receipt_qr_payload : "";
  const lines = Array.isArray(payload.lines) ? payload.lines : [];
  return {
    title: "Kiosk Receipt",
    reference,
    created_at: typeof payload.created_at === "string" ? payload.created_at : "",
    reprinted_at: null,
    payment_method_code: typeof payload.payment_method_code === "string" ? payload.payment_method_code : "",
    payment_reference: nonEmptyOrNull(payload.payment_reference),
    subtotal: num(payload.subtotal, 0),
    discount_total: num(payload.discount_total, 0),
    tax_total: num(payload.tax_total, 0),
    fee_total: num(payload.fee_total, 0),
    total: num(payload.total, 0),
    receipt_qr_payload: qr !== "" ? qr : reference,
    lines: lines
      .filter((line): line is StoredLineLike => line !== null && typeof line === "object")
      .map(receiptLineFromStored),
  };
}

/** The fixed sample that the receipt design screen previews. */
export function previewReceipt(): ReceiptDocument {
  return {
    title: "Receipt Preview",
    reference: "A264",
    created_at: "2026-03-01 14:46:00",
    reprinted_at: null,
    payment_method_code: "card",
    payment_reference: "AUTH-402981",
    subtotal: 7,
    discount_total: 3,
    tax_total: 0.61,
    fee_total: 0,
    total: 7.61,
    receipt_qr_payload: "A264",
    lines: [
      {
        item_name: "Green Tea",
        quantity: 1,
        unit: "cup",
        unit_price: 3.2,
        display_total: 2.8,
        discount_total: 1,
        tax_total: 0.24,
        fee_total: 0,
        line_total: 2.2,
        detail: null,
        children: [
          { label: "Regular ice", amount: 0 },
          { label: "Note: Less sugar", amount: null },
        ],
      },
      {
        item_name: "Latte",
        quantity: 1,
        unit: "cup",
        unit_price: 6,
        display_total: 4.5,
        discount_total: 2,
        tax_total: 0.37,
        fee_total: 0,
        line_total: 4.8,
        detail: null,
        children: [
          { label: "Large size", amount: 1 },
          { label: "Oat milk", amount: 0.5 },
        ],
      },
    ],
  };
}
