// The checkout screen's rules that need no React: the amount field, the checks before a sale or a hold (the
// payment and hold forms' schemas), the requests sent, and the hand-over parameters in the address.
import { z } from "zod";
import type { CheckoutRequest, HeldOrderDraftInput, PaymentMethod } from "../api/types";
import { amountCovering, type CartLine } from "../shared/cart";
import { pays, toCentavos } from "../shared/centavos";
import { readNumberText } from "../shared/number";
import { trimmedOrNull } from "../shared/text";

/**
 * The amount text once the field is left or the cart changed: "0" for an empty cart; an amount that does not
 * pay the total as shown (an empty field counting as 0) raised to the shown total; anything else as typed.
 */
export function amountRaisedToTotal(text: string, total: number, cartEmpty: boolean): string {
  if (cartEmpty) return "0";
  const read = readNumberText(text);
  if (read.kind === "invalid") return text;
  const value = read.kind === "number" ? read.value : 0;
  return pays(value, total) ? text : amountCovering(total);
}

/** What the cashier has tendered: the typed amount, 0 when it is not a number. */
export function tenderedOf(text: string): number {
  const read = readNumberText(text);
  return read.kind === "number" ? read.value : 0;
}

/**
 * A line's quantity once its field is left: the typed number, or the removal of the line at 0 or below (an
 * empty field counts as 0). Text that is not a number keeps the quantity the line had.
 */
export function settleLineQuantity(text: string, current: number): { remove: true } | { remove: false; quantity: number } {
  const read = readNumberText(text);
  if (read.kind === "invalid") return { remove: false, quantity: current };
  const value = read.kind === "number" ? read.value : 0;
  return value <= 0 ? { remove: true } : { remove: false, quantity: value };
}

/** The item dialog's quantity once left: at least 1, an empty field as 1; other text keeps the old value. */
export function settleDialogQuantity(text: string, current: number): number {
  const read = readNumberText(text);
  if (read.kind === "invalid") return current;
  return read.kind === "number" ? Math.max(1, read.value) : 1;
}

/** Why an item whose add-ons could not be looked up is not added: its required choices are unknown. */
export function addonLookupFailedText(itemName: string): string {
  return `The add-ons of ${itemName} could not be loaded, so nothing was added. Try again.`;
}

/** The payment as the cashier fills it in: every field holds its text. */
export interface PaymentForm {
  methodCode: string;
  amount: string;
  reference: string;
  session: string;
}

/**
 * The payment form's checks against the sale as the screen shows it: the amount must pay the total (text that
 * is not a number does not), and a method that asks for a reference gets one. The checked payment has the
 * amount as a number and the reference and session trimmed (empty ones as null).
 */
export function paymentSchema(sale: { total: number; methods: readonly Pick<PaymentMethod, "method_code" | "requires_reference">[] }) {
  return z
    .object({
      methodCode: z.string(),
      amount: z.string().transform((text, ctx) => {
        const read = readNumberText(text);
        if (read.kind === "number" && pays(read.value, sale.total)) return read.value;
        ctx.addIssue({ code: "custom", message: "Amount paid is less than total." });
        return z.NEVER;
      }),
      reference: z.string(),
      session: z.string(),
    })
    .superRefine((payment, ctx) => {
      const method = sale.methods.find((m) => m.method_code === payment.methodCode);
      if (method?.requires_reference && payment.reference.trim() === "") {
        ctx.addIssue({ code: "custom", path: ["reference"], message: "Reference number is required for this payment method." });
      }
    })
    .transform((payment) => ({
      ...payment,
      reference: trimmedOrNull(payment.reference),
      session: trimmedOrNull(payment.session),
    }));
}

export type Payment = z.output<ReturnType<typeof paymentSchema>>;

/** Why the cart cannot be sold as it is (no form field shows this); null when it can. */
export function saleRefusal(lines: readonly CartLine[]): string | null {
  return lines.length === 0 ? "Cart is empty." : null;
}

/** A total shown before and the one due now, when they differ to the centavo. */
export interface PriceChange {
  was: number;
  now: number;
  /** What the old total came from: a held order, or the cart as the screen had priced it. */
  source: "held" | "cart";
}

/** The change between a total shown before and the one due now; null when they agree to the centavo. */
export function priceChangeOf(was: number, now: number, source: PriceChange["source"]): PriceChange | null {
  return toCentavos(was) === toCentavos(now) ? null : { was, now, source };
}

/**
 * The cart with the prices of lines priced afresh: each line still in the cart takes its repriced item, options
 * and unit price, and keeps the quantity it has now (the cashier may have changed it meanwhile); lines added
 * since stay as they are.
 */
export function withPricesOf(lines: readonly CartLine[], repriced: readonly CartLine[]): CartLine[] {
  const byId = new Map(repriced.map((line) => [line.id, line]));
  return lines.map((line) => {
    const fresh = byId.get(line.id);
    return fresh ? { ...line, item: fresh.item, selectedOptions: fresh.selectedOptions, unitPrice: fresh.unitPrice } : line;
  });
}

/** The sale request for a checked payment. */
export function checkoutRequestOf(payment: Payment, lines: readonly CartLine[], kioskOrderId: number | null): CheckoutRequest {
  return {
    payment_method_code: payment.methodCode,
    payment_reference: payment.reference,
    kiosk_session_id: payment.session,
    kiosk_order_id: kioskOrderId,
    amount_paid: payment.amount,
    notes: null,
    lines: lines.map((line) => ({
      item_id: line.item.id,
      quantity: line.quantity,
      modifiers_json: line.modifiersJson,
    })),
  };
}

/** The hold dialog's form: the held order's name, trimmed. */
export const holdSchema = z.object({
  name: z
    .string()
    .transform((text) => text.trim())
    .refine((name) => name !== "", "Enter a name for this held order."),
});

/** Why the cart cannot be held as it is (no form field shows this); null when it can. */
export function holdRefusal(lines: readonly CartLine[], kioskOrderLoaded: boolean): string | null {
  if (lines.length === 0) return "Add items first before saving a held order.";
  if (kioskOrderLoaded) return "Queue orders should be completed directly instead of being held.";
  return null;
}

/** The held order saved for a cart: each line whole, with the payment as typed so far (the amount at least 0). */
export function heldOrderDraftOf(
  name: string,
  lines: readonly CartLine[],
  total: number,
  payment: PaymentForm,
): HeldOrderDraftInput {
  return {
    name,
    total,
    amount_paid: Math.max(0, tenderedOf(payment.amount)),
    payment_method_code: payment.methodCode,
    payment_reference: trimmedOrNull(payment.reference),
    kiosk_session_id: trimmedOrNull(payment.session),
    lines: lines.map((line) => ({
      item: line.item,
      quantity: line.quantity,
      unit_price: line.unitPrice,
      modifiers_json: line.modifiersJson,
      selected_options: line.selectedOptions,
      notes: line.notes,
    })),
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

/** Why "Complete Checkout" cannot be pressed yet, shown beside it; null when it can (or while a sale runs). */
export function completeBlockedReason(state: {
  cartEmpty: boolean;
  method: Pick<PaymentMethod, "display_name" | "requires_reference"> | undefined;
  reference: string;
}): string | null {
  if (state.cartEmpty) return "Add an item to the cart to check out.";
  if (state.method?.requires_reference && state.reference.trim() === "") {
    return `Enter the ${state.method.display_name} reference number to check out.`;
  }
  return null;
}
