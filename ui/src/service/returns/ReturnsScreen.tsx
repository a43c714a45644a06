// The refund and exchange pages: recent sales, the requests already stored, and the chosen sale's receipt
// beside the request form.
import { useEffect, useMemo, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { toast } from "sonner";
import { createExchangeRequest, createRefundRequest } from "../../api";
import { exchangeRequestsQuery, recentSalesQuery, refundRequestsQuery, saleQuery } from "../../api/queries";
import type { SalesTransaction } from "../../api/types";
import { ReceiptView, receiptFromSale } from "../../receipts";
import { useReceiptSettings } from "../../receipts/useReceiptSettings";
import { useFollowedChoice } from "../../shared/choice";
import { NumberField, TextAreaField, useZodForm } from "../../shared/form";
import { formatDateTime, formatMoney, twoDecimals } from "../../shared/format";
import { useGuardedMutation } from "../../shared/mutation";
import { useFailureToast } from "../../shared/query";
import { NO_SALE_CRITERIA, useSaleSearch } from "../../shared/saleSearch";
import { useListScreen } from "../../shared/useListScreen";
import { HintButton } from "../../shared/ui/HintButton";
import { SelectField } from "../../shared/ui/SelectField";
import { ListTable, type ListColumn } from "../../shared/ui/ListTable";
import { Button, Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../shared/ui/primitives";
import { DENSE_TABLE, ListSection } from "../../shared/ui/sections";
import { PageHeader, TABLE_GROWS } from "../../shared/ui/table";
import {
  doneSaleIds,
  EXCHANGE_REASONS,
  isEarlierRequest,
  openSales,
  REFUND_REASONS,
  REQUEST_LIST,
  requestAmount,
  returnSchema,
  SALE_LIST,
  type ReturnForm,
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

/** Stands in for the sale while none is shown (the form shows only with a sale). */
const NO_SALE = { id: 0, reference: "", total: 0 };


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

export function RefundScreen() {
  return <ReturnsScreen kind="refund" />;
}

export function ExchangeScreen() {
  return <ReturnsScreen kind="exchange" />;
}

function ReturnsScreen({ kind }: { kind: ReturnKind }) {
  const t = TEXTS[kind];
  const reasons = kind === "refund" ? REFUND_REASONS : EXCHANGE_REASONS;

  const sales = useQuery(recentSalesQuery(120));
  useFailureToast(sales, "Failed to load recent transactions.");
  const refunds = useQuery(refundRequestsQuery(100));
  useFailureToast(refunds, "Failed to load refunded sales.");
  const exchanges = useQuery(exchangeRequestsQuery(100));
  useFailureToast(exchanges, "Failed to load exchanged sales.");
  const own = kind === "refund" ? refunds : exchanges;
  // The receipt's look; the default one when it cannot be loaded.
  const settings = useReceiptSettings();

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

  // The choice follows the offered sales: it stays while offered, else moves to the first one (or none). After
  // a request is stored nothing is chosen until the cashier picks a sale: a second press of the button must
  // never find the next sale filled in and ready.
  const [followedId, setFollowedId] = useFollowedChoice(salesList.rows);
  const [noneAfterSave, setNoneAfterSave] = useState(false);
  const chosenId = noneAfterSave ? null : followedId;
  const choose = (id: number) => {
    setNoneAfterSave(false);
    setFollowedId(id);
  };

  // The chosen sale's detail, keyed by the sale: an answer for a sale chosen before never fills this one.
  const detail = useQuery({
    ...saleQuery(chosenId),
    enabled: chosenId !== null,
  });
  useFailureToast(detail, "Failed to load the selected transaction.", "Failed to load the selected transaction.");
  const shownDetail = chosenId !== null && detail.data?.transaction.id === chosenId ? detail.data : null;
  const detailLoading = chosenId !== null && detail.isPending;

  // The request form of the sale shown: its amount starts at the sale's total; the reason and notes stay.
  const form = useZodForm(returnSchema(kind, shownDetail?.transaction ?? NO_SALE), {
    defaultValues: { amount: "", reasonKey: reasons[0].key, notes: "" } satisfies ReturnForm,
  });
  useEffect(() => {
    if (!detail.data) return;
    form.setValue("amount", twoDecimals(detail.data.transaction.total));
    form.clearErrors("amount");
  }, [detail.data, form]);

  const complete = useGuardedMutation({
    mutationFn: async (input: ReturnInput) => {
      const sentAt = Date.now();
      const answer = "refund_amount" in input ? await createRefundRequest(input) : await createExchangeRequest(input);
      return { answer, earlier: isEarlierRequest(input, answer, sentAt) };
    },
    onSuccess: async ({ answer, earlier }, input) => {
      if (earlier) setAnsweredDone((ids) => [...ids, input.transaction_id]);
      form.setValue("notes", "");
      setNoneAfterSave(true);
      await own.refetch();
      if (earlier) {
        toast.warning(`Sale ${answer.reference} was already ${t.already} on ${formatDateTime(answer.created_at)}.`);
      } else {
        toast.success(t.saved);
      }
    },
  });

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
              onRowClick={(sale) => choose(sale.id)}
              selectedKey={chosenId}
              height={TABLE_GROWS}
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
              height={TABLE_GROWS}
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
                {/* The receipt shows whole: the page scrolls, not a box of its own inside it. */}
                <div className="rounded-lg border bg-muted/30 p-3">
                  <ReceiptView settings={settings} document={receiptFromSale(shownDetail)} />
                </div>
                <form noValidate className="flex flex-col gap-4" onSubmit={form.handleSubmit((input) => complete.run(input))}>
                  <SelectField
                    label={t.reasonLabel}
                    help={t.reasonHint}
                    value={form.watch("reasonKey")}
                    onChange={(key) => form.setValue("reasonKey", key)}
                    options={reasons.map((reason) => ({ value: reason.key, label: reason.label }))}
                    placeholder="Choose reason"
                    searchPlaceholder={t.reasonSearch}
                  />
                  <NumberField form={form} name="amount" id={`${kind}-amount`} label={t.amountLabel} />
                  <TextAreaField form={form} name="notes" id={`${kind}-notes`} label="Notes" placeholder={t.notesPlaceholder} />
                  <Button type="submit" disabled={complete.busy}>
                    {complete.busy ? "Saving..." : t.button}
                  </Button>
                </form>
              </>
            )}
          </CardContent>
        </Card>
      </div>
    </div>
  );
}
