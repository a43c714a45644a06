// The refund and exchange pages: recent sales, the requests already stored, and the chosen sale's receipt
// beside the request form.
import { useEffect, useMemo, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { toast } from "sonner";
import {
  createExchangeRequest,
  createRefundRequest,
  getReceiptSettings,
  getSaleTransaction,
  listExchangeRequests,
  listRecentSales,
  listRefundRequests,
} from "../../api";
import type { SalesTransaction } from "../../api/types";
import { DEFAULT_RECEIPT_SETTINGS, ReceiptView, receiptFromSale, receiptSettingsFrom } from "../../receipts";
import { useFollowedChoice } from "../../shared/choice";
import { NumberInput } from "../../shared/form";
import { formatDateTime, formatMoney, twoDecimals } from "../../shared/format";
import { useGuardedMutation } from "../../shared/mutation";
import { commandKey, useFailureToast } from "../../shared/query";
import { NO_SALE_CRITERIA, useSaleSearch } from "../../shared/saleSearch";
import { useListScreen } from "../../shared/useListScreen";
import { SearchableSelect } from "../../shared/ui/SearchableSelect";
import { ListTable, type ListColumn } from "../../shared/ui/ListTable";
import { Button, Card, CardContent, CardDescription, CardHeader, CardTitle, Label } from "../../shared/ui/primitives";
import { DENSE_TABLE, LabeledField, ListSection, TextArea } from "../../shared/ui/sections";
import { PageHeader } from "../../shared/ui/table";
import {
  doneSaleIds,
  EXCHANGE_REASONS,
  isEarlierRequest,
  openSales,
  REFUND_REASONS,
  REQUEST_LIST,
  requestAmount,
  returnInput,
  SALE_LIST,
  type ReturnInput,
  type ReturnKind,
  type ReturnRequest,
} from "./returnsLogic";

const TEXTS = {
  refund: {
    title: "Process Refund",
    description: "Open the original sale, confirm the amount to return, and finish the refund.",
    salesLine: "Pick the original sale first. Refunded or exchanged sales are removed from this list.",
    salesSearchLabel: "Search sales for refund",
    storedHeading: "Refunded sales",
    storedLine: "Finished refunds stay here for quick checking and staff follow-up.",
    storedPlaceholder: "Search refunded sale...",
    storedLabel: "Search refunded sales",
    dateColumn: "Refunded At",
    amountColumn: "Amount",
    storedEmpty: "No refunded sales matched the current filters.",
    storedLoading: "Loading refunded sales...",
    detailTitle: "Refund detail",
    detailHint: "Saving here marks the sale as refunded and moves it into the refunded sales table.",
    detailLine: "Check the original receipt first, then confirm the refund amount.",
    reasonLabel: "Refund reason",
    reasonHint: "This helps the next staff member quickly understand why the refund was approved.",
    reasonSearch: "Type refund reason...",
    amountLabel: "Refund amount",
    notesPlaceholder: "Add a short note for the staff record...",
    button: "Complete Refund",
    noSale: "Select a sale on the left to finish a refund.",
    saved: "Refund saved.",
    already: "refunded",
  },
  exchange: {
    title: "Exchange",
    description: "Open the original sale, note why the customer wants an exchange, and finish it here.",
    salesLine: "Choose the original sale first. Refunded or exchanged sales are removed from this list.",
    salesSearchLabel: "Search sales for exchange",
    storedHeading: "Exchanged sales",
    storedLine: "Finished exchanges stay here for quick checking and staff follow-up.",
    storedPlaceholder: "Search exchanged sale...",
    storedLabel: "Search exchanged sales",
    dateColumn: "Exchanged At",
    amountColumn: "Value",
    storedEmpty: "No exchanged sales matched the current filters.",
    storedLoading: "Loading exchanged sales...",
    detailTitle: "Exchange detail",
    detailHint: "Saving here marks the sale as exchanged and moves it into the exchanged sales table.",
    detailLine: "The original receipt stays visible so staff can confirm what was sold.",
    reasonLabel: "Exchange reason",
    reasonHint: "This helps the next staff member quickly understand why the exchange was approved.",
    reasonSearch: "Type exchange reason...",
    amountLabel: "Exchange value",
    notesPlaceholder: "Add a short exchange note...",
    button: "Complete Exchange",
    noSale: "Select a transaction on the left to finish an exchange.",
    saved: "Exchange saved.",
    already: "exchanged",
  },
} as const;

const SALES_KEY = commandKey("list_recent_sales", { limit: 120 });
const REFUNDS_KEY = commandKey("list_refund_requests", { limit: 100 });
const EXCHANGES_KEY = commandKey("list_exchange_requests", { limit: 100 });

const SALE_COLUMNS: ListColumn<SalesTransaction>[] = [
  { key: "reference", label: "Reference", sortable: true, className: "font-medium whitespace-nowrap", cell: (sale) => sale.reference },
  { key: "payment_method_code", label: "Payment", sortable: true, cell: (sale) => sale.payment_method_code.toUpperCase() },
  { key: "created_at", label: "Date", sortable: true, className: "whitespace-nowrap", cell: (sale) => formatDateTime(sale.created_at) },
  { key: "total", label: "Total", sortable: true, align: "right", className: "tabular-nums whitespace-nowrap", cell: (sale) => formatMoney(sale.total) },
];

function requestColumns(t: (typeof TEXTS)[ReturnKind]): ListColumn<ReturnRequest>[] {
  return [
    { key: "reference", label: "Reference", sortable: true, className: "font-medium whitespace-nowrap", cell: (row) => row.reference },
    {
      key: "reason",
      label: "Reason",
      sortable: true,
      cell: (row) => (
        <>
          <div>{row.reason}</div>
          {row.notes ? <div className="text-xs text-muted-foreground">{row.notes}</div> : null}
        </>
      ),
    },
    { key: "created_at", label: t.dateColumn, sortable: true, className: "whitespace-nowrap", cell: (row) => formatDateTime(row.created_at) },
    {
      key: "amount",
      label: t.amountColumn,
      sortable: true,
      align: "right",
      className: "tabular-nums whitespace-nowrap",
      cell: (row) => formatMoney(requestAmount(row)),
    },
  ];
}

function HintButton({ hint }: { hint: string }) {
  return (
    <button
      type="button"
      title={hint}
      aria-label={hint}
      className="inline-flex size-5 items-center justify-center rounded-full border text-[0.65rem] font-semibold text-muted-foreground hover:bg-accent"
    >
      ?
    </button>
  );
}

export function RefundScreen() {
  return <ReturnsScreen kind="refund" />;
}

export function ExchangeScreen() {
  return <ReturnsScreen kind="exchange" />;
}

function ReturnsScreen({ kind }: { kind: ReturnKind }) {
  const t = TEXTS[kind];
  const reasons = kind === "refund" ? REFUND_REASONS : EXCHANGE_REASONS;

  const sales = useQuery({ queryKey: SALES_KEY, queryFn: () => listRecentSales(120) });
  useFailureToast(sales, "Failed to load recent transactions.");
  const refunds = useQuery({ queryKey: REFUNDS_KEY, queryFn: () => listRefundRequests(100) });
  useFailureToast(refunds, "Failed to load refunded sales.");
  const exchanges = useQuery({ queryKey: EXCHANGES_KEY, queryFn: () => listExchangeRequests(100) });
  useFailureToast(exchanges, "Failed to load exchanged sales.");
  const own = kind === "refund" ? refunds : exchanges;
  const settings =
    useQuery({
      queryKey: ["receipt-settings", "returns"],
      queryFn: () =>
        getReceiptSettings().then(receiptSettingsFrom, (error: unknown) => {
          console.error("Failed to load receipt settings.", error);
          return DEFAULT_RECEIPT_SETTINGS;
        }),
    }).data ?? DEFAULT_RECEIPT_SETTINGS;

  // The newest sales, and any older one that the list's search or day range finds.
  const [criteria, setCriteria] = useState(NO_SALE_CRITERIA);
  const found = useSaleSearch(sales.data, criteria);
  useFailureToast(found.query, "Failed to search sales.");
  // Sales the back end answered as already returned although the loaded lists did not know it.
  const [answeredDone, setAnsweredDone] = useState<number[]>([]);
  const open = useMemo(() => {
    const done = doneSaleIds(refunds.data ?? [], exchanges.data ?? []);
    for (const id of answeredDone) done.add(id);
    return openSales(found.rows, done);
  }, [found.rows, refunds.data, exchanges.data, answeredDone]);
  const salesList = useListScreen(open, SALE_LIST);
  const { search, range } = salesList.state;
  useEffect(() => setCriteria({ search, range }), [search, range]);
  const requestList = useListScreen<ReturnRequest>(own.data, { ...REQUEST_LIST, initialPageSize: 10 });

  // The choice follows the offered sales: it stays while offered, else moves to the first one (or none).
  const [chosenId, setChosenId] = useFollowedChoice(salesList.rows);
  const [amount, setAmount] = useState("");
  const [reasonKey, setReasonKey] = useState(reasons[0].key);
  const [notes, setNotes] = useState("");

  // The chosen sale's detail, keyed by the sale: an answer for a sale chosen before never fills this one.
  const detail = useQuery({
    queryKey: commandKey("get_sale_transaction", { transactionId: chosenId }),
    queryFn: () => getSaleTransaction(chosenId as number),
    enabled: chosenId !== null,
  });
  useFailureToast(detail, "Failed to load the selected transaction.", "Failed to load the selected transaction.");
  useEffect(() => {
    if (detail.data) setAmount(twoDecimals(detail.data.transaction.total));
  }, [detail.data]);
  const shownDetail = chosenId !== null && detail.data?.transaction.id === chosenId ? detail.data : null;
  const detailLoading = chosenId !== null && detail.isPending;

  const complete = useGuardedMutation({
    mutationFn: async (input: ReturnInput) => {
      const sentAt = Date.now();
      const answer = kind === "refund" ? await createRefundRequest(input) : await createExchangeRequest(input);
      return { answer, earlier: isEarlierRequest(input, answer, sentAt) };
    },
    onSuccess: async ({ answer, earlier }, input) => {
      if (earlier) setAnsweredDone((ids) => [...ids, input.transaction_id]);
      setNotes("");
      setChosenId(null);
      await own.refetch();
      if (earlier) {
        toast.warning(`Sale ${answer.reference} was already ${t.already} on ${formatDateTime(answer.created_at)}.`);
      } else {
        toast.success(t.saved);
      }
    },
  });

  const onComplete = () => {
    const checked = returnInput(kind, shownDetail?.transaction ?? null, { amount, reasonKey, notes });
    if ("error" in checked) toast.error(checked.error);
    else void complete.run(checked.input);
  };

  const refreshSales = () => {
    void sales.refetch();
    void refunds.refetch();
    void exchanges.refetch();
  };

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t.title} description={t.description} />
      <div className="grid gap-6 lg:grid-cols-[minmax(0,7fr)_minmax(0,5fr)]">
        <div className="flex min-w-0 flex-col gap-6">
          <ListSection title="Recent sales" description={t.salesLine} className={DENSE_TABLE}>
            <ListTable
              list={salesList}
              columns={SALE_COLUMNS}
              rowKey={(sale) => sale.id}
              loading={sales.isFetching}
              loadingText="Loading sales..."
              emptyText={found.searching ? "Searching all sales..." : "No transactions matched the current filters."}
              searchPlaceholder="Search reference or payment..."
              searchLabel={t.salesSearchLabel}
              onRefresh={refreshSales}
              dateRange
              onRowClick={(sale) => setChosenId(sale.id)}
              selectedKey={chosenId}
              height="clamp(16rem, 40vh, 30rem)"
            />
          </ListSection>

          <ListSection title={t.storedHeading} description={t.storedLine} className={DENSE_TABLE}>
            <ListTable
              list={requestList}
              columns={requestColumns(t)}
              rowKey={(row) => row.id}
              loading={own.isPending}
              loadingText={t.storedLoading}
              emptyText={t.storedEmpty}
              searchPlaceholder={t.storedPlaceholder}
              searchLabel={t.storedLabel}
              onRefresh={() => void own.refetch()}
              dateRange
              height="clamp(14rem, 34vh, 26rem)"
            />
          </ListSection>
        </div>

        <Card className="h-fit">
          <CardHeader>
            <div className="flex items-center gap-2">
              <CardTitle>{t.detailTitle}</CardTitle>
              <HintButton hint={t.detailHint} />
            </div>
            <CardDescription>{t.detailLine}</CardDescription>
          </CardHeader>
          <CardContent className="flex flex-col gap-4">
            {detailLoading ? (
              <p className="text-sm text-muted-foreground">Loading receipt...</p>
            ) : shownDetail === null ? (
              <p className="text-sm text-muted-foreground">{t.noSale}</p>
            ) : (
              <>
                <div className="max-h-80 overflow-y-auto rounded-lg border bg-muted/30 p-3">
                  <ReceiptView settings={settings} document={receiptFromSale(shownDetail)} />
                </div>
                <div className="flex flex-col gap-2">
                  <div className="flex items-center gap-2">
                    <Label htmlFor={`${kind}-reason`}>{t.reasonLabel}</Label>
                    <HintButton hint={t.reasonHint} />
                  </div>
                  <SearchableSelect
                    id={`${kind}-reason`}
                    value={reasonKey}
                    onChange={setReasonKey}
                    options={reasons.map((reason) => ({ value: reason.key, label: reason.label }))}
                    placeholder="Choose reason"
                    searchPlaceholder={t.reasonSearch}
                  />
                </div>
                <LabeledField id={`${kind}-amount`} label={t.amountLabel}>
                  <NumberInput id={`${kind}-amount`} value={amount} onValueChange={setAmount} />
                </LabeledField>
                <LabeledField id={`${kind}-notes`} label="Notes">
                  <TextArea id={`${kind}-notes`} placeholder={t.notesPlaceholder} value={notes} onChange={setNotes} />
                </LabeledField>
                <Button disabled={complete.busy} onClick={onComplete}>
                  {complete.busy ? "Saving..." : t.button}
                </Button>
              </>
            )}
          </CardContent>
        </Card>
      </div>
    </div>
  );
}
