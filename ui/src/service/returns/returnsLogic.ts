// The rules shared by the refund and exchange screens: which sales are still open, the reasons, the checks.
import { z } from "zod";
import type { ExchangeRequest, ExchangeRequestInput, RefundRequest, RefundRequestInput, SalesTransaction } from "../../api/types";
import { toCentavos } from "../../shared/centavos";
import { parseTimestamp } from "../../shared/format";
import { AMOUNT_LIMIT, numberText, TOO_LARGE } from "../../shared/number";
import { eachOnItsOwn } from "../../shared/search";
import type { ListConfig } from "../../shared/table";
import { trimmedOrNull } from "../../shared/text";

export type ReturnKind = "refund" | "exchange";

export interface ReasonOption {
  key: string;
  label: string;
}

export const REFUND_REASONS: readonly ReasonOption[] = [
  { key: "wrong_item", label: "Wrong item given" },
  { key: "customer_request", label: "Customer changed mind" },
  { key: "damaged", label: "Damaged item" },
  { key: "pricing_issue", label: "Pricing issue" },
  { key: "other", label: "Other reason" },
];

export const EXCHANGE_REASONS: readonly ReasonOption[] = [
  { key: "size_change", label: "Size or fit change" },
  { key: "wrong_item", label: "Wrong item given" },
  { key: "damaged", label: "Damaged item" },
  { key: "customer_preference", label: "Customer preference" },
  { key: "other", label: "Other reason" },
];

/** The stored label of a reason key; "Other reason" when the key names none. */
export function reasonLabel(reasons: readonly ReasonOption[], key: string): string {
  return reasons.find((reason) => reason.key === key)?.label ?? "Other reason";
}

/** The ids of the sales that already have a refund or an exchange. */
export function doneSaleIds(refunds: readonly RefundRequest[], exchanges: readonly ExchangeRequest[]): Set<number> {
  const done = new Set<number>();
  for (const refund of refunds) done.add(refund.transaction_id);
  for (const exchange of exchanges) if (exchange.transaction_id != null) done.add(exchange.transaction_id);
  return done;
}

/** The sales still open for a return. */
export function openSales(sales: readonly SalesTransaction[], done: ReadonlySet<number>): SalesTransaction[] {
  return sales.filter((sale) => !done.has(sale.id));
}

/** The recent sales' search (reference, payment method and payment reference, each on its own), sort and day. */
export const SALE_LIST = {
  searchFields: (sale: SalesTransaction) => [eachOnItsOwn(sale.reference, sale.payment_method_code, sale.payment_reference)],
  sortAccessors: {
    reference: (sale: SalesTransaction) => sale.reference,
    payment_method_code: (sale: SalesTransaction) => sale.payment_method_code,
    created_at: (sale: SalesTransaction) => sale.created_at,
    total: (sale: SalesTransaction) => sale.total,
  },
  dateOf: (sale: SalesTransaction) => sale.created_at,
} satisfies ListConfig<SalesTransaction>;

export type ReturnRequest = RefundRequest | ExchangeRequest;

export function requestAmount(request: ReturnRequest): number {
  return "refund_amount" in request ? request.refund_amount : request.exchange_value;
}

/** The stored requests' search (reference, reason and notes), sort and day. */
export const REQUEST_LIST = {
  searchFields: (row: ReturnRequest) => [row.reference, row.reason, row.notes ?? ""],
  sortAccessors: {
    reference: (row: ReturnRequest) => row.reference,
    reason: (row: ReturnRequest) => row.reason,
    created_at: (row: ReturnRequest) => row.created_at,
    amount: (row: ReturnRequest) => requestAmount(row),
  },
  dateOf: (row: ReturnRequest) => row.created_at,
} satisfies ListConfig<ReturnRequest>;

export type ReturnSale = Pick<SalesTransaction, "id" | "reference" | "total">;

/** The amount's rule: a refund above 0 up to the sale's total; an exchange value from 0 (blank), below the limit. */
function amountSchema(kind: ReturnKind, saleTotal: number) {
  if (kind === "refund") {
    const invalid = "Enter a valid refund amount.";
    return numberText({ message: invalid })
      .refine((amount) => amount > 0, invalid)
      // Compared to the centavo: a taxed total of 111.9888 is refundable as the 111.99 it shows.
      .refine((amount) => toCentavos(amount) <= toCentavos(saleTotal), "Refund amount cannot be higher than the sale total.");
  }
  const invalid = "Enter a valid exchange value.";
  return numberText({ emptyValue: 0, message: invalid, below: { limit: AMOUNT_LIMIT, message: TOO_LARGE } }).refine(
    (amount) => amount >= 0,
    invalid,
  );
}

/** The request form of the sale shown: the amount, the reason's key and the notes; the record is made for the sale. */
export function returnSchema(kind: ReturnKind, sale: ReturnSale) {
  const reasons = kind === "refund" ? REFUND_REASONS : EXCHANGE_REASONS;
  return z
    .object({ amount: amountSchema(kind, sale.total), reasonKey: z.string(), notes: z.string() })
    .transform(
      (form): ReturnInput => ({
        transaction_id: sale.id,
        reference: sale.reference,
        ...(kind === "refund" ? { refund_amount: form.amount } : { exchange_value: form.amount }),
        reason: reasonLabel(reasons, form.reasonKey),
        notes: trimmedOrNull(form.notes),
      }),
    );
}

export type ReturnForm = z.input<ReturnType<typeof returnSchema>>;

/** The request sent: a refund's or an exchange's, by the form's kind. */
export type ReturnInput = RefundRequestInput | ExchangeRequestInput;

/**
 * Whether the back end answered a request stored earlier for this sale (it keeps one per sale) rather than
 * the one just sent: the answer differs from what was sent, or was stored before the call started
 * (stamps have whole seconds, so two seconds of slack).
 */
export function isEarlierRequest(sent: ReturnInput, answer: ReturnRequest, sentAtMs: number): boolean {
  const sentAmount = "refund_amount" in sent ? sent.refund_amount : sent.exchange_value;
  if (answer.reason !== sent.reason || (answer.notes ?? null) !== sent.notes || requestAmount(answer) !== sentAmount) {
    return true;
  }
  const storedAt = parseTimestamp(answer.created_at).getTime();
  return Number.isFinite(storedAt) && storedAt < sentAtMs - 2000;
}
