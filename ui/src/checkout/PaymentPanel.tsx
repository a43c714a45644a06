// The payment side of checkout: method, tendered amount, change, reference, the sale's total and the buttons.
import { useId } from "react";
import type { PaymentMethod } from "../api/types";
import { quickTenderAmounts } from "../shared/cart";
import { changeDue, remainingBalance, toCentavos } from "../shared/centavos";
import { formatMoney, twoDecimals } from "../shared/format";
import type { CartPricing } from "../shared/pricing";
import { SearchableSelect } from "../shared/ui/SearchableSelect";
import { Button, Input, Label } from "../shared/ui/primitives";
import { methodKeywords, tenderedOf } from "./checkoutLogic";

export interface PaymentProps {
  methods: PaymentMethod[];
  methodCode: string;
  onMethodChange: (code: string) => void;
  amountText: string;
  onAmountChange: (text: string) => void;
  onAmountLeave: () => void;
  reference: string;
  onReferenceChange: (text: string) => void;
  sessionText: string;
  onSessionChange: (text: string) => void;
  pricing: CartPricing;
  cartEmpty: boolean;
  kioskQueue: string | null;
  processing: boolean;
  onHold: () => void;
  onComplete: () => void;
}

/** The payment fields: method, amount, queue / session, quick amounts, reference and the total's make-up. */
export function PaymentFields({
  methods,
  methodCode,
  onMethodChange,
  amountText,
  onAmountChange,
  reference,
  onReferenceChange,
  sessionText,
  onSessionChange,
  pricing,
  kioskQueue,
}: PaymentProps) {
  const ids = useId();
  const method = methods.find((m) => m.method_code === methodCode);
  const requiresReference = method?.requires_reference ?? false;
  const cash = methodCode === "cash";
  const total = pricing.total;
  const tendered = tenderedOf(amountText);
  const quick = quickTenderAmounts(total);

  return (
    <section className="space-y-3" aria-label="Payment">
      {kioskQueue ? (
        <div className="rounded-lg border border-primary/40 bg-primary/5 p-3 text-sm" role="status">
          <div className="font-semibold">Serving queue {kioskQueue}</div>
          <div className="text-muted-foreground">Completing this payment will mark the kiosk order as served.</div>
        </div>
      ) : null}

      <div className="space-y-1.5">
        <Label id={`${ids}-method-label`} htmlFor={`${ids}-method`}>
          Payment Method
        </Label>
        <SearchableSelect
          id={`${ids}-method`}
          value={methodCode}
          onChange={onMethodChange}
          placeholder="Select payment method"
          searchPlaceholder="Type payment method..."
          options={methods.map((m) => ({ value: m.method_code, label: m.display_name, keywords: methodKeywords(m) }))}
        />
      </div>

      {cash ? (
        <div>
          <div className="text-sm font-semibold">Cash Tender</div>
          <div className="text-xs text-muted-foreground">Enter the cash received, then confirm the change before checkout.</div>
        </div>
      ) : null}

      <div className="space-y-1.5">
        <Label htmlFor={`${ids}-session`}>Queue / Session No.</Label>
        <Input id={`${ids}-session`} value={sessionText} onChange={(event) => onSessionChange(event.target.value)} />
      </div>

      {cash && quick.length > 0 ? (
        <div className="flex flex-wrap gap-1.5" role="group" aria-label="Quick amounts">
          {quick.map((amount) => (
            <Button key={amount} size="sm" variant="outline" onClick={() => onAmountChange(twoDecimals(amount))}>
              {toCentavos(amount) === toCentavos(total) ? "Exact" : twoDecimals(amount)}
            </Button>
          ))}
        </div>
      ) : null}
      {cash ? (
        <div className="flex justify-between text-sm">
          <span className="text-muted-foreground">Remaining balance</span>
          <span className="tabular-nums" data-testid="remaining-balance">
            {formatMoney(remainingBalance(tendered, total))}
          </span>
        </div>
      ) : null}

      {requiresReference ? (
        <div className="space-y-1.5">
          <Label htmlFor={`${ids}-reference`}>Reference Number</Label>
          <Input
            id={`${ids}-reference`}
            placeholder="Reference number"
            value={reference}
            onChange={(event) => onReferenceChange(event.target.value)}
          />
        </div>
      ) : null}

      <dl className="space-y-1 rounded-lg bg-muted/50 p-3 text-sm">
        <div className="flex justify-between">
          <dt className="text-muted-foreground">Subtotal</dt>
          <dd className="tabular-nums">{formatMoney(pricing.subtotal)}</dd>
        </div>
        <div className="flex justify-between">
          <dt className="text-muted-foreground">Discounts</dt>
          <dd className="tabular-nums">- {formatMoney(pricing.discount_total)}</dd>
        </div>
        <div className="flex justify-between">
          <dt className="text-muted-foreground">Taxes</dt>
          <dd className="tabular-nums">{formatMoney(pricing.tax_total)}</dd>
        </div>
        <div className="flex justify-between">
          <dt className="text-muted-foreground">Fees</dt>
          <dd className="tabular-nums">{formatMoney(pricing.fee_total)}</dd>
        </div>
        <div className="flex justify-between">
          <dt className="text-muted-foreground">Tendered</dt>
          <dd className="tabular-nums">{formatMoney(Math.max(0, tendered))}</dd>
        </div>
        <p className="pt-1 text-xs text-muted-foreground">
          The cart total already carries the discounts, taxes and service fees that the sale will record.
        </p>
      </dl>
    </section>
  );
}

/** Always in view: the total, what was tendered, the change, and the two buttons. */
export function CheckoutFooter({
  methods,
  methodCode,
  amountText,
  onAmountChange,
  onAmountLeave,
  reference,
  pricing,
  cartEmpty,
  kioskQueue,
  processing,
  onHold,
  onComplete,
}: PaymentProps) {
  const id = useId();
  const requiresReference = methods.find((m) => m.method_code === methodCode)?.requires_reference ?? false;
  const cash = methodCode === "cash";
  const total = pricing.total;
  const tendered = tenderedOf(amountText);
  return (
    <div className="space-y-2 border-t bg-card p-3">
      <div className="grid grid-cols-[auto_minmax(0,1fr)_auto] items-end gap-3 text-sm">
        <div>
          <div className="text-xs text-muted-foreground">Cart Total</div>
          <div className="text-base font-bold whitespace-nowrap tabular-nums" data-testid="cart-total">
            {formatMoney(total)}
          </div>
        </div>
        <div className="space-y-1">
          <Label htmlFor={`${id}-amount`} className="text-xs">
            {cash ? "Cash Received" : "Tender Amount"}
          </Label>
          <Input
            id={`${id}-amount`}
            inputMode="decimal"
            autoComplete="off"
            placeholder={cash ? undefined : "Amount paid"}
            className="h-8 tabular-nums"
            value={amountText}
            onChange={(event) => onAmountChange(event.target.value)}
            onBlur={onAmountLeave}
          />
        </div>
        {cash ? (
          <div className="text-right">
            <div className="text-xs text-muted-foreground">Change Due</div>
            <div className="font-semibold whitespace-nowrap tabular-nums" data-testid="change-due">
              {formatMoney(changeDue(tendered, total))}
            </div>
          </div>
        ) : (
          <div />
        )}
      </div>
      <div className="grid grid-cols-2 gap-2">
        <Button variant="outline" disabled={cartEmpty || kioskQueue !== null} onClick={onHold}>
          Hold Current Cart
        </Button>
        <Button disabled={processing || cartEmpty || (requiresReference && reference.trim() === "")} onClick={onComplete}>
          {processing ? "Processing..." : "Complete Checkout"}
        </Button>
      </div>
      <p className="text-xs text-muted-foreground">
        {kioskQueue
          ? "Held orders are only for direct POS carts. Queue orders should be completed from the active kiosk handoff."
          : "Held orders stay saved until the cashier loads them or deletes them."}
      </p>
    </div>
  );
}
