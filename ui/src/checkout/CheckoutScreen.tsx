// The service terminal's checkout: the catalog, the cart, the payment and the receipt, and the hand-overs of
// kiosk orders and held orders into the cart.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { Link, useLocation, useNavigate, useSearchParams } from "react-router";
import { useQuery } from "@tanstack/react-query";
import { toast } from "sonner";
import {
  createHeldOrderDraft,
  deleteHeldOrderDraft,
  errorText,
  getHeldOrderDraft,
  getKioskOrder,
  getReceiptSettings,
  listCatalogCharges,
  listCatalogDiscounts,
  listCheckoutCatalog,
  listEnabledPaymentMethods,
  listItemModifiers,
  processCheckout,
} from "../api";
import type { CatalogModifier, HeldOrderDraft, InventoryItem, SaleDetail } from "../api/types";
import { receiptSettingsFrom, DEFAULT_RECEIPT_SETTINGS, type ReceiptSettingsValues } from "../receipts";
import {
  amountCovering,
  cartLinesFromHeldOrder,
  cartLinesFromKioskOrder,
  checkRequiredGroups,
  buildSelectionPayload,
  initialOptionCounts,
  makeCartLine,
  pricingLines,
  selectedOptionsOf,
  unitTotalOf,
  type CartLine,
  type OptionCounts,
} from "../shared/cart";
import { useGuardedMutation } from "../shared/mutation";
import { useFailureToast } from "../shared/query";
import { twoDecimals } from "../shared/format";
import { priceCart } from "../shared/pricing";
import type { ScreenProps } from "../shared/screens";
import { PageHeader } from "../shared/ui/table";
import { CartPanel } from "./CartPanel";
import { CatalogPanel } from "./CatalogPanel";
import { checkoutRequestOf, handoverOf, heldOrderInputOf, settleAmountText } from "./checkoutLogic";
import { HoldDialog } from "./HoldDialog";
import { ItemDetailDialog, type ItemChoice, type ItemDialogState } from "./ItemDetailDialog";
import { CheckoutFooter, PaymentFields, type PaymentProps } from "./PaymentPanel";
import { Card } from "../shared/ui/primitives";
import { SaleReceiptDialog } from "./SaleReceiptDialog";

const START_UP_KEY = ["checkout", "start-up"] as const;

interface StartUp {
  items: InventoryItem[];
  methods: Awaited<ReturnType<typeof listEnabledPaymentMethods>>;
  settings: ReceiptSettingsValues;
  discounts: Awaited<ReturnType<typeof listCatalogDiscounts>>;
  charges: Awaited<ReturnType<typeof listCatalogCharges>>;
}

async function loadStartUp(): Promise<StartUp> {
  const [items, methods, settings, discounts, charges] = await Promise.all([
    listCheckoutCatalog(""),
    listEnabledPaymentMethods(),
    // The receipt settings fall back to the defaults without a message.
    getReceiptSettings().then(receiptSettingsFrom, () => ({ ...DEFAULT_RECEIPT_SETTINGS })),
    // The sale's own discounts and charges, so that the screen shows what the sale will ask for.
    listCatalogDiscounts(false),
    listCatalogCharges(false),
  ]);
  return { items: items.filter((item) => item.is_active), methods, settings, discounts, charges };
}

interface LoadedKioskOrder {
  id: number;
  queueNumber: string;
}

class HandoverError extends Error {}

export function CheckoutScreen(_props: ScreenProps<"Checkout">) {
  const startUp = useQuery({ queryKey: START_UP_KEY, queryFn: loadStartUp });
  useFailureToast(startUp, "Failed to load checkout data.");
  const data = startUp.data;
  const items = useMemo(() => data?.items ?? [], [data]);
  const methods = useMemo(() => data?.methods ?? [], [data]);
  const settings = data?.settings ?? DEFAULT_RECEIPT_SETTINGS;

  const [lines, setLines] = useState<CartLine[]>([]);
  const [methodCode, setMethodCode] = useState("cash");
  const [amountText, setAmountText] = useState("0");
  const [reference, setReference] = useState("");
  const [sessionText, setSessionText] = useState("");
  const [kioskOrder, setKioskOrder] = useState<LoadedKioskOrder | null>(null);
  const [heldOrderId, setHeldOrderId] = useState<number | null>(null);
  const [lastSale, setLastSale] = useState<SaleDetail | null>(null);
  const [receiptOpen, setReceiptOpen] = useState(false);
  const [holdOpen, setHoldOpen] = useState(false);
  const [dialog, setDialog] = useState<ItemDialogState | null>(null);

  // The selected method stays when it is still offered, else the first one.
  useEffect(() => {
    if (methods.length > 0 && !methods.some((m) => m.method_code === methodCode)) setMethodCode(methods[0].method_code);
  }, [methods, methodCode]);
  const method = methods.find((m) => m.method_code === methodCode);

  const pricing = useMemo(
    () => priceCart(pricingLines(lines), data?.discounts ?? [], data?.charges ?? []),
    [lines, data],
  );
  const total = pricing.total;

  // The amount follows the cart: "0" for an empty cart, raised to what the sale will ask for when below it.
  useEffect(() => {
    setAmountText((text) => settleAmountText(text, total, lines.length === 0));
  }, [total, lines.length]);

  const linesRef = useRef(lines);
  linesRef.current = lines;

  /** Every change of the cart by the cashier; a cart emptied forgets the order it was loaded from. */
  const changeLines = useCallback((change: (lines: CartLine[]) => CartLine[]) => {
    const current = linesRef.current;
    const next = change(current);
    linesRef.current = next;
    setLines(next);
    if (next.length === 0 && current.length > 0) {
      setKioskOrder(null);
      setHeldOrderId(null);
      setSessionText("");
    }
  }, []);

  // A new sale starts from the catalog's current prices, discounts and charges.
  const refetchStartUp = startUp.refetch;
  const appendLine = useCallback(
    (line: CartLine) => {
      if (linesRef.current.length === 0) void refetchStartUp();
      changeLines((current) => [...current, line]);
    },
    [changeLines, refetchStartUp],
  );

  // ---- the item dialog ----
  const dialogTicket = useRef(0);

  const openDialog = useCallback((item: InventoryItem, groups: CatalogModifier[] | null) => {
    const ticket = ++dialogTicket.current;
    setDialog({ item, groups, counts: groups ? initialOptionCounts(groups) : {} });
    if (groups) return;
    listItemModifiers(item.id, false).then(
      (loaded) => {
        // A late answer for an item that is no longer in the dialog is dropped.
        if (dialogTicket.current !== ticket) return;
        setDialog((d) => (d && d.item.id === item.id ? { ...d, groups: loaded, counts: initialOptionCounts(loaded) } : d));
      },
      () => {
        if (dialogTicket.current !== ticket) return;
        setDialog((d) => (d && d.item.id === item.id ? { ...d, groups: [], counts: {} } : d));
      },
    );
  }, []);

  const closeDialog = useCallback(() => {
    dialogTicket.current += 1;
    setDialog(null);
  }, []);

  const addingItem = useRef(new Set<number>());
  const quickAdd = useCallback(
    async (item: InventoryItem) => {
      // One press adds one line, also when the add-on lookup is slow.
      if (addingItem.current.has(item.id)) return;
      addingItem.current.add(item.id);
      try {
        let groups: CatalogModifier[] = [];
        try {
          groups = await listItemModifiers(item.id, false);
        } catch {
          groups = [];
        }
        if (groups.length > 0) openDialog(item, groups);
        else appendLine(makeCartLine(item));
      } finally {
        addingItem.current.delete(item.id);
      }
    },
    [appendLine, openDialog],
  );

  const addFromDialog = useCallback(
    (choice: ItemChoice): string | null => {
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
      closeDialog();
      return null;
    },
    [appendLine, closeDialog, dialog],
  );

  // ---- completing the sale ----
  const clearAfterSale = () => {
    setLines([]);
    setReference("");
    setSessionText("");
    setKioskOrder(null);
    setHeldOrderId(null);
  };

  const checkout = useGuardedMutation({
    mutationFn: (vars: { request: Parameters<typeof processCheckout>[0]; heldOrderId: number | null; queue: string | null }) =>
      processCheckout(vars.request),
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
    const result = checkoutRequestOf({
      lines,
      amountText,
      total,
      method,
      methodCode,
      reference,
      sessionText,
      kioskOrderId: kioskOrder?.id ?? null,
    });
    if ("error" in result) {
      toast.error(result.error);
      return;
    }
    void checkout.run({ request: result.request, heldOrderId, queue: kioskOrder?.queueNumber ?? null });
  };

  // ---- holding the cart ----
  const hold = useGuardedMutation({
    mutationFn: async (vars: { input: Record<string, unknown>; replaces: number | null }) => {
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
      setAmountText("0");
      setHoldOpen(false);
      toast.success(`${saved.name} saved to Held Orders.`);
      if (!oldCleared) toast.error("The cart was held, but its earlier held order could not be cleared.");
    },
  });

  const saveHold = (name: string) => {
    if (hold.busy) return;
    const result = heldOrderInputOf({
      name,
      lines,
      total,
      amountText,
      methodCode,
      reference,
      sessionText,
      kioskOrderLoaded: kioskOrder !== null,
    });
    if ("error" in result) {
      toast.error(result.error);
      return;
    }
    void hold.run({ input: result.draft, replaces: heldOrderId });
  };

  // ---- hand-overs from the kiosk queue and the held orders screen ----
  const [searchParams] = useSearchParams();
  const location = useLocation();
  const navigate = useNavigate();
  const handover = useMemo(() => handoverOf(searchParams, location.state), [searchParams, location.state]);
  const kioskTokens = useRef({ loaded: "", inFlight: "" });
  const heldIds = useRef<{ loaded: number | null; inFlight: number | null }>({ loaded: null, inFlight: null });
  const itemsRef = useRef(items);
  itemsRef.current = items;
  const dataRef = useRef(data);
  dataRef.current = data;
  const ready = data !== undefined;

  const dropAddress = useCallback(() => navigate("/service-terminal", { replace: true, state: null }), [navigate]);

  useEffect(() => {
    if (!ready || !handover.kiosk) return;
    const { orderId, token } = handover.kiosk;
    if (token === kioskTokens.current.loaded || token === kioskTokens.current.inFlight) return;
    kioskTokens.current.inFlight = token;
    const current = () => kioskTokens.current.inFlight === token;
    (async () => {
      try {
        const order = await getKioskOrder(orderId);
        if (!current()) return;
        if (!order) throw new HandoverError("Kiosk order not found.");
        if (order.status === "served" || order.status === "cancelled") throw new HandoverError("That kiosk order is already closed.");
        const cart = cartLinesFromKioskOrder(order.order_json, itemsRef.current);
        if (cart.length === 0) throw new HandoverError("This kiosk order has no valid lines.");
        setLines(cart);
        setSessionText(order.session_id);
        setKioskOrder({ id: order.id, queueNumber: order.queue_number });
        setHeldOrderId(null);
        // The amount starts at the total the screen shows for these lines, discounts and charges included.
        const shownTotal = priceCart(pricingLines(cart), dataRef.current?.discounts ?? [], dataRef.current?.charges ?? []).total;
        setAmountText(amountCovering(shownTotal));
        kioskTokens.current.loaded = token;
        toast.success(`Loaded queue ${order.queue_number} into checkout.`);
      } catch (error) {
        if (!current()) return;
        toast.error(error instanceof Error ? `Error: ${error.message}` : errorText(error));
      }
      if (!current()) return;
      kioskTokens.current.inFlight = "";
      dropAddress();
    })();
  }, [ready, handover.kiosk, dropAddress]);

  useEffect(() => {
    if (!ready || handover.heldOrderId === null) return;
    const id = handover.heldOrderId;
    if (id === heldIds.current.loaded || id === heldIds.current.inFlight) return;
    heldIds.current.inFlight = id;
    const current = () => heldIds.current.inFlight === id;
    (async () => {
      try {
        const draft: HeldOrderDraft | null = await getHeldOrderDraft(id);
        if (!current()) return;
        if (!draft) throw new HandoverError("Held order not found.");
        if (draft.lines.length === 0) throw new HandoverError("This held order does not have any lines.");
        setLines(cartLinesFromHeldOrder(draft));
        setMethodCode(draft.payment_method_code || "cash");
        setAmountText(twoDecimals(Math.max(draft.amount_paid, draft.total)));
        setReference(draft.payment_reference ?? "");
        setSessionText(draft.kiosk_session_id ?? "");
        setKioskOrder(null);
        setHeldOrderId(draft.id);
        heldIds.current.loaded = id;
        toast.success(`Loaded ${draft.name} into checkout.`);
      } catch (error) {
        if (!current()) return;
        toast.error(error instanceof Error ? `Error: ${error.message}` : errorText(error));
      }
      if (!current()) return;
      heldIds.current.inFlight = null;
      dropAddress();
    })();
  }, [ready, handover.heldOrderId, dropAddress]);

  const paymentProps: PaymentProps = {
    methods,
    methodCode,
    onMethodChange: (code) => {
      setMethodCode(code);
      if (!methods.find((m) => m.method_code === code)?.requires_reference) setReference("");
    },
    amountText,
    onAmountChange: setAmountText,
    onAmountLeave: () => setAmountText((text) => settleAmountText(text, total, lines.length === 0)),
    reference,
    onReferenceChange: setReference,
    sessionText,
    onSessionChange: setSessionText,
    pricing,
    cartEmpty: lines.length === 0,
    kioskQueue: kioskOrder?.queueNumber ?? null,
    processing: checkout.busy,
    onHold: () => setHoldOpen(true),
    onComplete: completeCheckout,
  };

  return (
    <div className="flex flex-col gap-3 lg:h-full">
      <PageHeader
        size="lg"
        title="Checkout (POS)"
        description="Search the live catalog, build the cart, and complete counter payments without leaving the terminal."
        actions={
          <Link
            to="/service-terminal/09-settings/01-appearance"
            className="inline-flex h-9 items-center rounded-md border px-4 text-sm font-medium whitespace-nowrap shadow-sm hover:bg-accent focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
          >
            Appearance &amp; Theme
          </Link>
        }
      />
      <div className="grid gap-4 lg:min-h-0 lg:flex-1 lg:grid-cols-[minmax(0,1fr)_minmax(20rem,23rem)]">
        <CatalogPanel
          items={items}
          loading={startUp.isPending}
          onDetails={(item) => openDialog(item, null)}
          onAdd={(item) => void quickAdd(item)}
        />
        <Card className="flex flex-col overflow-hidden lg:min-h-0">
          <div className="space-y-4 p-4 lg:min-h-0 lg:flex-1 lg:overflow-y-auto">
            <CartPanel lines={lines} onChange={changeLines} />
            <PaymentFields {...paymentProps} />
          </div>
          <CheckoutFooter {...paymentProps} />
        </Card>
      </div>

      <ItemDetailDialog
        state={dialog}
        onCountsChange={(counts: OptionCounts) => setDialog((d) => (d ? { ...d, counts } : d))}
        onClose={closeDialog}
        onAdd={addFromDialog}
      />
      <HoldDialog
        open={holdOpen}
        onOpenChange={setHoldOpen}
        itemCount={lines.length}
        total={total}
        saving={hold.busy}
        onSave={saveHold}
      />
      <SaleReceiptDialog open={receiptOpen} onOpenChange={setReceiptOpen} sale={lastSale} settings={settings} />
    </div>
  );
}
