// The payment side of checkout: method, tendered amount, change, reference, the sale's total and the buttons.
import { useEffect } from "react";
import { Controller, useWatch, type UseFormReturn } from "react-hook-form";
import type { PaymentMethod } from "../api/types";
import { quickTenderAmounts } from "../shared/cart";
import { changeDue, remainingBalance, toCentavos } from "../shared/centavos";
import { FormField, NumberInput, TextField } from "../shared/form";
import { formatMoney, twoDecimals } from "../shared/format";
import type { CartPricing } from "../shared/pricing";
import { SearchableSelect } from "../shared/ui/SearchableSelect";
import { Button } from "../shared/ui/primitives";
import { completeBlockedReason, methodKeywords, tenderedOf, type Payment, type PaymentForm } from "./checkoutLogic";

const REFERENCE_FIELD_ID = "checkout-reference";
const BLOCKED_ID = "checkout-complete-blocked";

export interface PaymentProps {
  form: UseFormReturn<PaymentForm, unknown, Payment>;
  methods: PaymentMethod[];
  onMethodChange: (code: string) => void;
  /** Puts an amount into the amount field (the quick amounts). */
  onAmountChange: (text: string) => void;
  onAmountLeave: () => void;
  pricing: CartPricing;
  cartEmpty: boolean;
  kioskQueue: string | null;
  processing: boolean;
  onHold: () => void;
  onComplete: () => void;
}

/** The payment fields: method, queue / session, quick amounts, reference and the total's make-up. */
export function PaymentFields({ form, methods, onMethodChange, onAmountChange, pricing, kioskQueue }: PaymentProps) {
  const [methodCode, amountText] = useWatch({ control: form.control, name: ["methodCode", "amount"] });
  const method = methods.find((m) => m.method_code === methodCode);
  const requiresReference = method?.requires_reference ?? false;
  const cash = methodCode === "cash";
  const total = pricing.total;
  const tendered = tenderedOf(amountText);
  const quick = quickTenderAmounts(total);

  return (
    <section className="space-y-2" aria-label="Payment">
      {kioskQueue ? (
        <div className="rounded-lg border border-primary/40 bg-primary/5 p-3 text-sm" role="status">
          <div className="font-semibold">Serving queue {kioskQueue}</div>
          <div className="text-muted-foreground">Completing this payment will mark the kiosk order as served.</div>
        </div>
      ) : null}

      <div className="grid grid-cols-2 items-start gap-2">
        <FormField label="Payment Method">
          {(ids) => (
            <SearchableSelect
              id={ids.id}
              value={methodCode}
              onChange={onMethodChange}
              placeholder="Select payment method"
              searchPlaceholder="Type payment method..."
              options={methods.map((m) => ({ value: m.method_code, label: m.display_name, keywords: methodKeywords(m) }))}
            />
          )}
        </FormField>
        <TextField form={form} name="session" label="Queue / Session No." />
      </div>

      {requiresReference ? (
        <TextField form={form} name="reference" id={REFERENCE_FIELD_ID} label="Reference Number" placeholder="Reference number" />
      ) : null}

      {cash ? (
        <div>
          <div className="text-sm font-semibold">Cash Tender</div>
          <div className="text-xs text-muted-foreground">Enter the cash received, then confirm the change before checkout.</div>
        </div>
      ) : null}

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

      <dl className="space-y-0.5 rounded-lg bg-muted/50 px-3 py-1.5 text-sm">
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
  form,
  methods,
  onAmountLeave,
  pricing,
  cartEmpty,
  kioskQueue,
  processing,
  onHold,
  onComplete,
}: PaymentProps) {
  const [methodCode, amountText, reference] = useWatch({ control: form.control, name: ["methodCode", "amount", "reference"] });
  const method = methods.find((m) => m.method_code === methodCode);
  const blocked = completeBlockedReason({ cartEmpty, method, reference });
  const referenceMissing = !cartEmpty && blocked !== null;
  // The field the sale waits for comes into view (a method kept from the last sale may need it).
  useEffect(() => {
    if (referenceMissing) document.getElementById(REFERENCE_FIELD_ID)?.scrollIntoView({ block: "nearest" });
  }, [referenceMissing, methodCode]);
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
        <Controller
          control={form.control}
          name="amount"
          render={({ field, fieldState }) => (
            <FormField label={cash ? "Cash Received" : "Tender Amount"} error={fieldState.error?.message} className="gap-1">
              {(ids) => (
                <NumberInput
                  {...ids}
                  ref={field.ref}
                  name={field.name}
                  placeholder={cash ? undefined : "Amount paid"}
                  className="h-8"
                  value={field.value}
                  onValueChange={field.onChange}
                  onBlur={() => {
                    field.onBlur();
                    onAmountLeave();
                  }}
                />
              )}
            </FormField>
          )}
        />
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
        <Button disabled={processing || blocked !== null} aria-describedby={blocked && !processing ? BLOCKED_ID : undefined} onClick={onComplete}>
          {processing ? "Processing..." : "Complete Checkout"}
        </Button>
      </div>
      {/* While the sale cannot be completed, the reason takes the place of the note on held orders. */}
      {blocked && !processing ? (
        <p id={BLOCKED_ID} className="text-xs font-medium text-amber-700 dark:text-amber-300" data-testid="complete-blocked">
          {blocked}
        </p>
      ) : (
        <p className="text-xs text-muted-foreground">
          {kioskQueue
            ? "Held orders are only for direct POS carts. Queue orders should be completed from the active kiosk handoff."
            : "Held orders stay saved until the cashier loads them or deletes them."}
        </p>
      )}
    </div>
  );
}
