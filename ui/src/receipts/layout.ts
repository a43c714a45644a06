// What both receipt drawings (HTML and PNG) derive from the settings and the document: the same blocks, in
// the same order, under the same show/hide rules.
import { formatDateTime, formatReceiptMoney } from "../shared/format";
import type { ReceiptDocument, ReceiptLine, ReceiptSettingsValues } from "./document";

export const FALLBACK_COLOR = "#111827";
export const FALLBACK_BUSINESS_NAME = "Korvane POS";

/** A "#rgb" or "#rrggbb" colour, trimmed; anything else is the fallback colour. */
export function accentColor(value: string | null | undefined): string {
  const text = (value ?? "").trim();
  return /^#(?:[0-9a-f]{3}|[0-9a-f]{6})$/i.test(text) ? text : FALLBACK_COLOR;
}

/** The colour of the band along the top of the card. */
export function bandColor(settings: ReceiptSettingsValues): string {
  return settings.apply_branding ? accentColor(settings.brand_color) : FALLBACK_COLOR;
}

export function businessName(settings: ReceiptSettingsValues): string {
  const name = (settings.business_name ?? "").trim();
  return name === "" ? FALLBACK_BUSINESS_NAME : name;
}

export function contactLines(settings: ReceiptSettingsValues): string[] {
  const t = (value: string | null | undefined) => (value ?? "").trim();
  const lines: string[] = [];
  if (settings.show_location && t(settings.address) !== "") lines.push(t(settings.address));
  if (t(settings.phone) !== "") lines.push(`Phone: ${t(settings.phone)}`);
  if (t(settings.website) !== "") lines.push(t(settings.website));
  if (t(settings.facebook) !== "") lines.push(`Facebook: ${t(settings.facebook)}`);
  if (t(settings.instagram) !== "") lines.push(`Instagram: ${t(settings.instagram)}`);
  if (t(settings.twitter) !== "") lines.push(`X: ${t(settings.twitter)}`);
  return lines;
}

export function metaLines(doc: ReceiptDocument): string[] {
  const lines = [`Payment: ${doc.payment_method_code.toUpperCase()}`];
  if (doc.payment_reference) lines.push(`Ref: ${doc.payment_reference}`);
  lines.push(`Date: ${formatDateTime(doc.created_at)}`);
  lines.push(`Receipt No: ${doc.reference}`);
  return lines;
}

export function quantityRow(line: ReceiptLine): string {
  const base = `${line.quantity} ${line.unit}`;
  return line.unit_price > 0 ? `${base} x ${formatReceiptMoney(line.unit_price)}` : base;
}

export function footerLines(settings: ReceiptSettingsValues): string[] {
  const t = (value: string | null | undefined) => (value ?? "").trim();
  const lines: string[] = [];
  if (t(settings.return_policy) !== "") lines.push(`Return Policy: ${t(settings.return_policy)}`);
  if (t(settings.custom_text) !== "") lines.push(t(settings.custom_text));
  if (t(settings.footer_text) !== "") lines.push(t(settings.footer_text));
  return lines;
}

export function qrShown(settings: ReceiptSettingsValues, doc: ReceiptDocument): boolean {
  return settings.show_receipt_qr && doc.receipt_qr_payload.trim() !== "";
}

/** The QR colour: `qr_color`, or the brand colour when that is empty, whatever the branding switch says. */
export function qrColor(settings: ReceiptSettingsValues): string {
  return accentColor(settings.qr_color !== "" ? settings.qr_color : settings.brand_color);
}

export function qrStyle(settings: ReceiptSettingsValues): string {
  return settings.qr_style === "" ? "square" : settings.qr_style;
}

/** The discounts as the receipt prints them: a minus sign before the currency code. */
export function discountMoney(amount: number): string {
  return `-${formatReceiptMoney(amount)}`;
}

export interface TotalRow {
  label: string;
  value: string;
  kind: "plain" | "total" | "saved" | "reprint";
}

export function totalRows(settings: ReceiptSettingsValues, doc: ReceiptDocument): TotalRow[] {
  const rows: TotalRow[] = [
    { label: "Subtotal", value: formatReceiptMoney(doc.subtotal), kind: "plain" },
    { label: "Discounts", value: discountMoney(doc.discount_total), kind: "plain" },
    { label: "Tax", value: formatReceiptMoney(doc.tax_total), kind: "plain" },
    { label: "Fees", value: formatReceiptMoney(doc.fee_total), kind: "plain" },
    { label: "Total", value: formatReceiptMoney(doc.total), kind: "total" },
  ];
  if (settings.show_total_savings_row && doc.discount_total > 0) {
    rows.push({ label: "You Saved", value: formatReceiptMoney(doc.discount_total), kind: "saved" });
  }
  if (doc.reprinted_at) {
    rows.push({ label: "Reprint Date", value: formatDateTime(doc.reprinted_at), kind: "reprint" });
  }
  return rows;
}

/** Whether a line prints its "Discount: -..." row. */
export function lineDiscountShown(settings: ReceiptSettingsValues, line: ReceiptLine): boolean {
  return settings.show_cart_discounts_on_item_level && line.discount_total > 0;
}

export function lineDetailShown(settings: ReceiptSettingsValues, line: ReceiptLine): boolean {
  return settings.show_item_description && line.detail != null && line.detail !== "";
}

// Characters that file systems refuse or treat specially, and the control characters.
// eslint-disable-next-line no-control-regex -- the control characters are refused on purpose
const UNSAFE_FILE_CHARS = /[<>:"/\\|?*\u0000-\u001f]+/g;

/** A file name base: trimmed, each run of unsafe characters replaced by "-", "receipt" when nothing is left. */
export function receiptFileName(text: string | null | undefined): string {
  const cleaned = (text ?? "").trim().replace(UNSAFE_FILE_CHARS, "-");
  return cleaned === "" ? "receipt" : cleaned;
}
