// The checkout screen's rules that need no React: the amount field, the checks before a sale or a hold, the
// requests sent, and the hand-over parameters in the address.
import type { CheckoutRequest, HeldOrderDraftInput, PaymentMethod } from "../api/types";
import { amountCovering, type CartLine } from "../shared/cart";
import { pays } from "../shared/centavos";
import { trimmedOrNull } from "../shared/text";

/** A typed amount or quantity: a number, empty, or text that is not a number (never read as 0). */
export function readTyped(text: string): { kind: "empty" } | { kind: "number"; value: number } | { kind: "invalid" } {
  const trimmed = text.trim();
  if (trimmed === "") return { kind: "empty" };
  if (!/^[+-]?(\d+\.?\d*|\.\d+)$/.test(trimmed)) return { kind: "invalid" };
  const value = Number(trimmed);
  return Number.isFinite(value) ? { kind: "number", value } : { kind: "invalid" };
}

/**
 * The amount text once the field is left or the cart changed: "0" for an empty cart; an amount that does not
 * pay the total as shown (an empty field counting as 0) raised to the shown total; anything else as typed.
 */
export function settleAmountText(text: string, total: number, cartEmpty: boolean): string {
  if (cartEmpty) return "0";
  const read = readTyped(text);
  if (read.kind === "invalid") return text;
  const value = read.kind === "number" ? read.value : 0;
  return pays(value, total) ? text : amountCovering(total);
}

/** What the cashier has tendered: the typed amount, 0 when it is not a number. */
export function tenderedOf(text: string): number {
  const read = readTyped(text);
  return read.kind === "number" ? read.value : 0;
}

/**
 * A line's quantity once its field is left: the typed number, or the removal of the line at 0 or below (an
 * empty field counts as 0). Text that is not a number keeps the quantity the line had.
 */
export function settleLineQuantity(text: string, current: number): { remove: true } | { remove: false; quantity: number } {
  const read = readTyped(text);
  if (read.kind === "invalid") return { remove: false, quantity: current };
  const value = read.kind === "number" ? read.value : 0;
  return value <= 0 ? { remove: true } : { remove: false, quantity: value };
}

/** The item dialog's quantity once left: at least 1, an empty field as 1; other text keeps the old value. */
export function settleDialogQuantity(text: string, current: number): number {
  const read = readTyped(text);
  if (read.kind === "invalid") return current;
  return read.kind === "number" ? Math.max(1, read.value) : 1;
}

export interface SaleInput {
  lines: CartLine[];
  amountText: string;
  total: number;
  method: Pick<PaymentMethod, "method_code" | "requires_reference"> | undefined;
  methodCode: string;
  reference: string;
  sessionText: string;
  kioskOrderId: number | null;
}

/** The checks before a sale, in order; the request when they pass. */
export function checkoutRequestOf(input: SaleInput): { error: string } | { request: CheckoutRequest } {
  if (input.lines.length === 0) return { error: "Cart is empty." };
  const amount = readTyped(input.amountText);
  if (amount.kind !== "number" || !pays(amount.value, input.total)) return { error: "Amount paid is less than total." };
  if (input.method?.requires_reference && input.reference.trim() === "") {
    return { error: "Reference number is required for this payment method." };
  }
  return {
    request: {
      payment_method_code: input.methodCode,
      payment_reference: trimmedOrNull(input.reference),
      kiosk_session_id: trimmedOrNull(input.sessionText),
      kiosk_order_id: input.kioskOrderId,
      amount_paid: amount.value,
      notes: null,
      lines: input.lines.map((line) => ({
        item_id: line.item.id,
        quantity: line.quantity,
        modifiers_json: line.modifiersJson,
      })),
    },
  };
}

export interface HoldInput {
  name: string;
  lines: CartLine[];
  total: number;
  amountText: string;
  methodCode: string;
  reference: string;
  sessionText: string;
  kioskOrderLoaded: boolean;
}

/** The checks before a hold, in order; the draft input when they pass. */
export function heldOrderInputOf(input: HoldInput): { error: string } | { draft: HeldOrderDraftInput } {
  if (input.lines.length === 0) return { error: "Add items first before saving a held order." };
  if (input.kioskOrderLoaded) return { error: "Queue orders should be completed directly instead of being held." };
  if (input.name.trim() === "") return { error: "Enter a name for this held order." };
  return {
    draft: {
      name: input.name.trim(),
      total: input.total,
      amount_paid: Math.max(0, tenderedOf(input.amountText)),
      payment_method_code: input.methodCode,
      payment_reference: trimmedOrNull(input.reference),
      kiosk_session_id: trimmedOrNull(input.sessionText),
      lines: input.lines.map((line) => ({
        item: line.item,
        quantity: line.quantity,
        unit_price: line.unitPrice,
        modifiers_json: line.modifiersJson,
        selected_options: line.selectedOptions,
        notes: line.notes,
      })),
    },
  };
}

/** The hold dialog's suggested name: "Held Order HH:MM" in local time. */
export function defaultHoldName(now: Date): string {
  const two = (n: number) => String(n).padStart(2, "0");
  return `Held Order ${two(now.getHours())}:${two(now.getMinutes())}`;
}

export interface Handover {
  kiosk: { orderId: number; token: string } | null;
  heldOrderId: number | null;
}

function positiveId(value: unknown): number | null {
  const number = typeof value === "number" ? value : typeof value === "string" && /^\d+$/.test(value.trim()) ? Number(value) : NaN;
  return Number.isSafeInteger(number) && number > 0 ? number : null;
}

/** The hand-over named by the address: query parameters first, then the navigation state. */
export function handoverOf(search: URLSearchParams, state: unknown): Handover {
  const fromState = (key: string): unknown =>
    state !== null && typeof state === "object" ? (state as Record<string, unknown>)[key] : undefined;
  const param = (key: string): unknown => search.get(key) ?? fromState(key);
  const orderId = positiveId(param("kioskOrderId"));
  const rawToken = param("kioskLoadToken");
  const token = typeof rawToken === "string" && rawToken !== "" ? rawToken : orderId !== null ? `legacy-${orderId}` : "";
  return {
    kiosk: orderId !== null ? { orderId, token } : null,
    heldOrderId: positiveId(param("heldOrderId")),
  };
}

/** The payment method choice's search words: the code and "reference" or "cash". */
export function methodKeywords(method: Pick<PaymentMethod, "method_code" | "requires_reference">): string {
  return `${method.method_code} ${method.requires_reference ? "reference" : "cash"}`;
}
