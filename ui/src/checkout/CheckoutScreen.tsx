// The service terminal's checkout: the catalog, the cart, the payment and the receipt, and the hand-overs of
// kiosk orders and held orders into the cart.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { Link, useLocation, useNavigate, useSearchParams } from "react-router";
import { useQueries, useQueryClient } from "@tanstack/react-query";
import { toast } from "sonner";
import {
  createHeldOrderDraft,
  deleteHeldOrderDraft,
  errorText,
  getHeldOrderDraft,
  getKioskOrder,
  processCheckout,
} from "../api";
import {
  catalogChargesQuery,
  catalogDiscountsQuery,
  CHECKOUT_CATALOG_KEYS,
  enabledPaymentMethodsQuery,
  itemModifiersQuery,
} from "../api/queries";
import type { CatalogModifier, HeldOrderDraft, HeldOrderDraftInput, InventoryItem, KioskOrder, SaleDetail } from "../api/types";
import { useReceiptSettings } from "../receipts/useReceiptSettings";
import {
  amountCovering,
  cartLinesFromHeldOrder,
  cartLinesFromKioskOrder,
  checkRequiredGroups,
  buildSelectionPayload,
  makeCartLine,
  pricingLines,
  selectedOptionsOf,
  unitTotalOf,
  type CartLine,
} from "../shared/cart";
import { useZodForm } from "../shared/form";
import { useGuardedMutation } from "../shared/mutation";
import { useFailureToast } from "../shared/query";
import { formatMoney, twoDecimals } from "../shared/format";
import { itemLevelLineTotals, priceCart } from "../shared/pricing";
import { useRowPress } from "../shared/rowPress";
import type { ScreenProps } from "../shared/screens";
import { CartPanel } from "./CartPanel";
import { CatalogPanel, type CatalogHandle } from "./CatalogPanel";
import { checkoutItemsOfOrder } from "./catalogPages";
import {
  amountRaisedToTotal,
  checkoutRequestOf,
  handoverOf,
  heldOrderDraftOf,
  holdRefusal,
  paymentSchema,
  saleRefusal,
  type PaymentForm,
} from "./checkoutLogic";
import { HoldDialog } from "./HoldDialog";
import { ItemDetailDialog, type ItemChoice, type ItemDialogState } from "./ItemDetailDialog";
import { CheckoutFooter, PaymentFields, type PaymentProps } from "./PaymentPanel";
import { cn } from "../shared/ui/cn";
import { Card, Separator } from "../shared/ui/primitives";
import { SaleReceiptDialog } from "./SaleReceiptDialog";
import { useHandover } from "./useHandover";
import { PriceChangeNotice } from "./PriceChangeNotice";
import { addonLookupFailedText, priceChangeOf, withPricesOf, type PriceChange } from "./checkoutLogic";
import { useCurrentPrices, type CurrentCart } from "./useCurrentPrices";

interface LoadedKioskOrder {
  id: number;
  queueNumber: string;
}

export function CheckoutScreen(_props: ScreenProps<"Checkout">) {
  // What the sale needs beside the catalog (which CatalogPanel pages on its own): the payment methods, and the
  // sale's own discounts and charges, so that the screen shows what the sale will ask for. The receipt settings
  // fall back to the defaults without a message.
  const [methodsQuery, discountsQuery, chargesQuery] = useQueries({
    queries: [enabledPaymentMethodsQuery(), catalogDiscountsQuery(false), catalogChargesQuery(false)],
  });
  const startUp = [methodsQuery, discountsQuery, chargesQuery];
  useFailureToast(
    {
      error: (startUp.find((query) => query.error) ?? methodsQuery).error,
      errorUpdatedAt: Math.max(...startUp.map((query) => query.errorUpdatedAt)),
    },
    "Failed to load checkout data.",
  );
  const methodsData = methodsQuery.data;
  const methods = useMemo(() => methodsData ?? [], [methodsData]);
  const discounts = discountsQuery.data;
  const charges = chargesQuery.data;
  const settings = useReceiptSettings();

  const [lines, setLines] = useState<CartLine[]>([]);
  const [kioskOrder, setKioskOrder] = useState<LoadedKioskOrder | null>(null);
  const [heldOrderId, setHeldOrderId] = useState<number | null>(null);
  const [lastSale, setLastSale] = useState<SaleDetail | null>(null);
  const [receiptOpen, setReceiptOpen] = useState(false);
  const [holdOpen, setHoldOpen] = useState(false);
  const [dialog, setDialog] = useState<ItemDialogState | null>(null);
  const [priceChange, setPriceChange] = useState<PriceChange | null>(null);

  const pricing = useMemo(
    () => priceCart(pricingLines(lines), discounts ?? [], charges ?? []),
    [lines, discounts, charges],
  );
  const total = pricing.total;
  const lineAmounts = useMemo(
    () => itemLevelLineTotals(pricingLines(lines), discounts ?? [], charges ?? []),
    [lines, discounts, charges],
  );

  // ---- the payment form, checked against the sale as shown ----
  const schema = useMemo(() => paymentSchema({ total, methods }), [total, methods]);
  const form = useZodForm(schema, { defaultValues: { methodCode: "cash", amount: "0", reference: "", session: "" } });
  const methodCode = form.watch("methodCode");

  /** Fills a payment field for the cashier; once a check has failed, the field is checked again. */
  const setPayment = useCallback(
    (name: keyof PaymentForm, value: string) => {
      if (form.getValues(name) === value) return;
      form.setValue(name, value, { shouldValidate: form.formState.isSubmitted });
    },
    [form],
  );

  // The selected method stays when it is still offered, else the first one.
  useEffect(() => {
    if (methods.length > 0 && !methods.some((m) => m.method_code === methodCode)) setPayment("methodCode", methods[0].method_code);
  }, [methods, methodCode, setPayment]);

  // The amount follows the cart: "0" for an empty cart, raised to what the sale will ask for when below it.
  const cartEmpty = lines.length === 0;
  const settleAmount = useCallback(
    () => setPayment("amount", amountRaisedToTotal(form.getValues("amount"), total, cartEmpty)),
    [form, setPayment, total, cartEmpty],
  );
  useEffect(() => settleAmount(), [settleAmount, lines.length]);

  const linesRef = useRef(lines);
  linesRef.current = lines;

  /** Every change of the cart by the cashier; a cart emptied forgets the order it was loaded from. */
  const changeLines = useCallback(
    (change: (lines: CartLine[]) => CartLine[]) => {
      const current = linesRef.current;
      const next = change(current);
      linesRef.current = next;
      setLines(next);
      if (next.length === 0 && current.length > 0) {
        setKioskOrder(null);
        setHeldOrderId(null);
        setPriceChange(null);
        setPayment("session", "");
      }
    },
    [setPayment],
  );

  // The cart priced from the items, options, discounts and charges as they are now.
  const currentPrices = useCurrentPrices();
  /** Prices the cart's lines afresh (their quantities as they are by then); answers the new total. */
  const reprice = useCallback(async (): Promise<number> => {
    const fresh = await currentPrices(linesRef.current);
    const next = withPricesOf(linesRef.current, fresh.lines);
    linesRef.current = next;
    setLines(next);
    return fresh.pricing.total;
  }, [currentPrices]);

  // A new sale starts from the catalog's current prices, discounts and charges: the cards may have been read
  // before the owner changed a price, so the first line is priced again from the item as it is now.
  const queryClient = useQueryClient();
  const appendLine = useCallback(
    (line: CartLine) => {
      const first = linesRef.current.length === 0;
      changeLines((current) => [...current, line]);
      if (first) {
        for (const queryKey of CHECKOUT_CATALOG_KEYS) void queryClient.invalidateQueries({ queryKey });
        reprice().catch((error: unknown) => toast.error(errorText(error)));
      }
    },
    [changeLines, reprice, queryClient],
  );

  // ---- the item dialog and the quick add ----
  const [, pressAdd] = useRowPress<number>();
  // One press adds one line, also when the add-on lookup is slow; an item with add-ons opens its dialog.
  const quickAdd = (item: InventoryItem) =>
    pressAdd(item.id, async () => {
      let groups: CatalogModifier[];
      try {
        groups = await queryClient.fetchQuery(itemModifiersQuery(item.id));
      } catch {
        // Its required add-ons are unknown: a line without them would be refused at the sale.
        toast.error(addonLookupFailedText(item.name));
        return;
      }
      if (groups.length > 0) setDialog({ item, groups });
      else appendLine(makeCartLine(item));
    });

  const addFromDialog = (choice: ItemChoice): string | null => {
    if (!dialog) return null;
    const problem = checkRequiredGroups(choice.groups, choice.counts);
    if (problem) {
      toast.error(problem);
      return problem;
    }
    const options = selectedOptionsOf(choice.groups, choice.counts);
    const notes = choice.notes.trim();
    appendLine(
      makeCartLine(
        dialog.item,
        Math.max(1, choice.quantity),
        unitTotalOf(dialog.item, options),
        buildSelectionPayload(choice.counts, notes),
        options,
        notes === "" ? null : notes,
      ),
    );
    setDialog(null);
    return null;
  };

  // ---- completing the sale ----
  /** A new, empty sale: the cart, the reference and the session go, the method stays. */
  const catalog = useRef<CatalogHandle>(null);
  const clearAfterSale = () => {
    // The next sale starts in the empty search box.
    catalog.current?.focusSearch({ clear: true });
    setLines([]);
    setKioskOrder(null);
    setHeldOrderId(null);
    setPriceChange(null);
    form.reset({ methodCode: form.getValues("methodCode"), amount: "0", reference: "", session: "" });
  };

  const checkout = useGuardedMutation({
    mutationFn: (vars: {
      request: Parameters<typeof processCheckout>[0];
      expectedTotal: number;
      heldOrderId: number | null;
      queue: string | null;
    }) => processCheckout(vars.request, vars.expectedTotal),
    // The cart stays; it is priced again, so that a total changed since it was shown is what the screen shows.
    onError: (error, vars) => {
      toast.error(errorText(error));
      reprice().then(
        (now) => {
          const change = priceChangeOf(vars.expectedTotal, now, "cart");
          if (change) setPriceChange(change);
        },
        (failure: unknown) => toast.error(errorText(failure)),
      );
    },
    onSuccess: async (sale, vars) => {
      if (vars.heldOrderId !== null) {
        try {
          await deleteHeldOrderDraft(vars.heldOrderId);
        } catch {
          toast.error("Sale finished, but the old held order could not be cleared.");
        }
      }
      clearAfterSale();
      setLastSale(sale);
      setReceiptOpen(true);
      toast.success(vars.queue ? `Checkout complete for ${vars.queue}.` : "Checkout complete.");
    },
  });

  const completeCheckout = () => {
    if (checkout.busy) return;
    const refusal = saleRefusal(lines);
    if (refusal) {
      toast.error(refusal);
      return;
    }
    const sold = lines;
    const kiosk = kioskOrder;
    const held = heldOrderId;
    void form.handleSubmit((payment) =>
      checkout.run({
        request: checkoutRequestOf(payment, sold, kiosk?.id ?? null),
        // The total the cashier saw: the sale is refused when the back end's differs from it.
        expectedTotal: total,
        heldOrderId: held,
        queue: kiosk?.queueNumber ?? null,
      }),
    )();
  };

  // ---- holding the cart ----
  const hold = useGuardedMutation({
    mutationFn: async (vars: { input: HeldOrderDraftInput; replaces: number | null }) => {
      const saved = await createHeldOrderDraft(vars.input);
      // The draft this cart was loaded from is replaced by the new one, never left as a second copy.
      let oldCleared = true;
      if (vars.replaces !== null) {
        try {
          await deleteHeldOrderDraft(vars.replaces);
        } catch {
          oldCleared = false;
        }
      }
      return { saved, oldCleared };
    },
    onSuccess: ({ saved, oldCleared }) => {
      clearAfterSale();
      setHoldOpen(false);
      toast.success(`${saved.name} saved to Held Orders.`);
      if (!oldCleared) toast.error("The cart was held, but its earlier held order could not be cleared.");
    },
  });

  const saveHold = (name: string) => {
    if (hold.busy) return;
    const refusal = holdRefusal(lines, kioskOrder !== null);
    if (refusal) {
      toast.error(refusal);
      return;
    }
    void hold.run({ input: heldOrderDraftOf(name, lines, total, form.getValues()), replaces: heldOrderId });
  };

  // ---- hand-overs from the kiosk queue and the held orders screen ----
  const [searchParams] = useSearchParams();
  const location = useLocation();
  const navigate = useNavigate();
  const handover = useMemo(() => handoverOf(searchParams, location.state), [searchParams, location.state]);
  const ready = methodsData !== undefined && discounts !== undefined && charges !== undefined;
  const dropAddress = () => navigate("/service-terminal", { replace: true, state: null });

  const kioskHandover = handover.kiosk;
  useHandover(
    ready && kioskHandover ? kioskHandover.token : null,
    // The order with its lines priced from the items and options as the catalog has them now.
    async () => {
      const order = await getKioskOrder(kioskHandover!.orderId);
      if (!order) return { order, cart: null };
      const cart = cartLinesFromKioskOrder(order.order_json, await checkoutItemsOfOrder(order.order_json));
      return { order, cart: cart.length > 0 ? await currentPrices(cart) : null };
    },
    ({ order, cart }: { order: KioskOrder | null; cart: CurrentCart | null }) => {
      if (!order) throw new Error("Kiosk order not found.");
      if (order.status === "served" || order.status === "cancelled") throw new Error("That kiosk order is already closed.");
      if (!cart) throw new Error("This kiosk order has no valid lines.");
      linesRef.current = cart.lines;
      setLines(cart.lines);
      setKioskOrder({ id: order.id, queueNumber: order.queue_number });
      setHeldOrderId(null);
      setPriceChange(null);
      setPayment("session", order.session_id);
      // The amount starts at the total the screen shows for these lines, discounts and charges included.
      setPayment("amount", amountCovering(cart.pricing.total));
      toast.success(`Loaded queue ${order.queue_number} into checkout.`);
    },
    dropAddress,
  );

  const heldHandover = handover.heldOrderId;
  useHandover(
    ready && heldHandover !== null ? String(heldHandover) : null,
    // The draft with its lines priced from the items and options as they are now, not as they were held.
    async () => {
      const draft = await getHeldOrderDraft(heldHandover!);
      const lines = draft ? cartLinesFromHeldOrder(draft) : [];
      return { draft, cart: lines.length > 0 ? await currentPrices(lines) : null };
    },
    ({ draft, cart }: { draft: HeldOrderDraft | null; cart: CurrentCart | null }) => {
      if (!draft) throw new Error("Held order not found.");
      if (!cart) throw new Error("This held order does not have any lines.");
      linesRef.current = cart.lines;
      setLines(cart.lines);
      setKioskOrder(null);
      setHeldOrderId(draft.id);
      // A held order whose prices changed says so, with the total it was held at and the one due now.
      const change = priceChangeOf(draft.total, cart.pricing.total, "held");
      setPriceChange(change);
      if (change) toast.warning(`Prices changed since ${draft.name} was held: the total is now ${formatMoney(change.now)}.`);
      setPayment("methodCode", draft.payment_method_code || "cash");
      setPayment("amount", twoDecimals(Math.max(draft.amount_paid, cart.pricing.total)));
      setPayment("reference", draft.payment_reference ?? "");
      setPayment("session", draft.kiosk_session_id ?? "");
      toast.success(`Loaded ${draft.name} into checkout.`);
    },
    dropAddress,
  );

  const paymentProps: PaymentProps = {
    form,
    methods,
    onMethodChange: (code) => {
      setPayment("methodCode", code);
      if (!methods.find((m) => m.method_code === code)?.requires_reference) setPayment("reference", "");
    },
    onAmountChange: (text) => setPayment("amount", text),
    onAmountLeave: settleAmount,
    pricing,
    cartEmpty,
    kioskQueue: kioskOrder?.queueNumber ?? null,
    processing: checkout.busy,
    onHold: () => setHoldOpen(true),
    onComplete: completeCheckout,
  };

  return (
    // Wide windows: the header and the catalog on the left, the cart and the payment the whole height on the right.
    <div className="flex flex-col gap-3 lg:grid lg:h-full lg:grid-cols-[minmax(0,1fr)_minmax(20rem,23rem)] lg:grid-rows-[auto_minmax(0,1fr)] lg:gap-x-4">
      {/* The header shares the catalog's column: the title and its link on one row, the description below. */}
      <div className="flex flex-col gap-2 pb-1">
        <div className="flex flex-wrap items-center justify-between gap-x-3 gap-y-2">
          <h1 className="text-2xl font-bold tracking-tight">Checkout (POS)</h1>
          <Link
            to="/service-terminal/09-settings/01-appearance"
            className="inline-flex h-9 items-center rounded-md border px-4 text-sm font-medium whitespace-nowrap shadow-sm hover:bg-accent focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
          >
            Appearance &amp; Theme
          </Link>
        </div>
        <p className="text-sm text-muted-foreground">
          Search the live catalog, build the cart, and complete counter payments without leaving the terminal.
        </p>
        <Separator />
      </div>
      <CatalogPanel
        handle={catalog}
        onDetails={(item) => setDialog({ item })}
        onAdd={(item) => void quickAdd(item)}
        onEmptyEnter={() => {
          if (!cartEmpty) form.setFocus("amount", { shouldSelect: true });
        }}
      />
      <Card className="flex flex-col overflow-hidden lg:col-start-2 lg:row-span-2 lg:row-start-1 lg:min-h-0">
        {/* A price change is told above the lines, never over them. */}
        {priceChange ? (
          <div className="shrink-0 px-4 pt-2">
            <PriceChangeNotice change={priceChange} />
          </div>
        ) : null}
        {/* The lines scroll on their own and keep room for two of them, so they stay in view while the
            payment is taken; the payment fields give way and scroll first. */}
        <div
          className={cn("px-4 py-2 lg:flex-1 lg:overflow-y-auto", lines.length > 1 ? "lg:min-h-48" : "lg:min-h-24")}
          data-testid="cart-scroll"
        >
          <CartPanel lines={lines} lineAmounts={lineAmounts} onChange={changeLines} />
        </div>
        <div className="border-t px-4 py-2 lg:min-h-0 lg:shrink lg:overflow-y-auto" data-testid="payment-scroll">
          <PaymentFields {...paymentProps} />
        </div>
        <CheckoutFooter {...paymentProps} />
      </Card>

      <ItemDetailDialog state={dialog} onClose={() => setDialog(null)} onAdd={addFromDialog} />
      <HoldDialog
        open={holdOpen}
        onOpenChange={setHoldOpen}
        itemCount={lines.length}
        total={total}
        saving={hold.busy}
        onSave={saveHold}
      />
      <SaleReceiptDialog
        open={receiptOpen}
        onOpenChange={setReceiptOpen}
        sale={lastSale}
        settings={settings}
        returnFocus={() => catalog.current?.searchBox() ?? null}
      />
    </div>
  );
}
