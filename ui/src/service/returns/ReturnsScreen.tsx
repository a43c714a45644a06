// The refund and exchange pages: recent sales, the requests already stored, and the chosen sale's receipt
// beside the request form.
import { useEffect, useRef, useState } from "react";
import { toast } from "sonner";
import {
  createExchangeRequest,
  createRefundRequest,
  errorText,
  getReceiptSettings,
  getSaleTransaction,
  listExchangeRequests,
  listRecentSales,
  listRefundRequests,
} from "../../api";
import type { ExchangeRequest, RefundRequest, SaleDetail, SalesTransaction } from "../../api/types";
import { DEFAULT_RECEIPT_SETTINGS, ReceiptView, receiptFromSale, receiptSettingsFrom, type ReceiptSettingsValues } from "../../receipts";
import { EMPTY_RANGE, type DayRange } from "../../shared/dateRange";
import { formatDateTime, formatMoney, twoDecimals } from "../../shared/format";
import { cn } from "../../shared/ui/cn";
import { SearchableSelect } from "../../shared/ui/SearchableSelect";
import { Button, Card, CardContent, CardDescription, CardHeader, CardTitle, Input, Label } from "../../shared/ui/primitives";
import { PageHeader, Pagination, SortHeader, Table, TableBody, TableCard, TableCell, TableHead, TableHeader, TableRow } from "../../shared/ui/table";
import { TextArea } from "../cash/parts";
import { useGuardedAction, useLoadedList, useOnOpen } from "../screenHooks";
import { useTableState } from "../tableState";
import {
  doneSaleIds,
  EXCHANGE_REASONS,
  filterRequests,
  followChoice,
  isEarlierRequest,
  openSales,
  REFUND_REASONS,
  requestAmount,
  returnInput,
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

const SALE_SORT = {
  reference: (row: SalesTransaction) => row.reference,
  payment_method_code: (row: SalesTransaction) => row.payment_method_code,
  created_at: (row: SalesTransaction) => row.created_at,
  total: (row: SalesTransaction) => row.total,
};

const REQUEST_SORT = {
  reference: (row: ReturnRequest) => row.reference,
  reason: (row: ReturnRequest) => row.reason,
  created_at: (row: ReturnRequest) => row.created_at,
  amount: (row: ReturnRequest) => requestAmount(row),
};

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

  const sales = useLoadedList<SalesTransaction>(() => listRecentSales(120), "Failed to load recent transactions.");
  const refunds = useLoadedList<RefundRequest>(() => listRefundRequests(100), "Failed to load refunded sales.", false);
  const exchanges = useLoadedList<ExchangeRequest>(() => listExchangeRequests(100), "Failed to load exchanged sales.", false);
  const own = kind === "refund" ? refunds : exchanges;
  const [settings, setSettings] = useState<ReceiptSettingsValues>(DEFAULT_RECEIPT_SETTINGS);

  useOnOpen(() => {
    void sales.reload();
    void refunds.reload();
    void exchanges.reload();
    getReceiptSettings().then(
      (record) => setSettings(receiptSettingsFrom(record)),
      (error: unknown) => console.error("Failed to load receipt settings.", error),
    );
  });

  const salesTable = useTableState();
  const requestTable = useTableState(10);
  const [salesRange, setSalesRange] = useState<DayRange>(EMPTY_RANGE);
  const [requestRange, setRequestRange] = useState<DayRange>(EMPTY_RANGE);
  // Sales the back end answered as already returned although the loaded lists did not know it.
  const [answeredDone, setAnsweredDone] = useState<number[]>([]);

  const done = doneSaleIds(refunds.rows, exchanges.rows);
  for (const id of answeredDone) done.add(id);
  const offered = openSales(sales.rows, done, salesRange, salesTable.search);
  const salesView = salesTable.view(offered, SALE_SORT);
  const requests = filterRequests<ReturnRequest>(own.rows, requestRange, requestTable.search);
  const requestView = requestTable.view(requests, REQUEST_SORT);

  const [chosenId, setChosenId] = useState<number | null>(null);
  const [detail, setDetail] = useState<SaleDetail | null>(null);
  const [detailLoading, setDetailLoading] = useState(false);
  const [amount, setAmount] = useState("");
  const [reasonKey, setReasonKey] = useState(reasons[0].key);
  const [notes, setNotes] = useState("");
  const chosenRef = useRef<number | null>(null);
  chosenRef.current = chosenId;

  // The choice follows the offered sales: it stays while offered, else moves to the first one (or none).
  const offeredKey = offered.map((sale) => sale.id).join(",");
  useEffect(() => {
    setChosenId((current) => followChoice(current, offered));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [offeredKey]);

  // The chosen sale's detail; an answer for a sale that is no longer the chosen one is dropped.
  useEffect(() => {
    if (chosenId === null) {
      setDetail(null);
      setDetailLoading(false);
      return;
    }
    const id = chosenId;
    setDetailLoading(true);
    getSaleTransaction(id).then(
      (answer) => {
        if (chosenRef.current !== id) return;
        setDetail(answer);
        setAmount(twoDecimals(answer.transaction.total));
        setDetailLoading(false);
      },
      (error: unknown) => {
        if (chosenRef.current !== id) return;
        console.error("Failed to load the selected transaction.", error);
        toast.error("Failed to load the selected transaction.");
        // The receipt of another sale must not stay beside this choice.
        setDetail(null);
        setDetailLoading(false);
      },
    );
  }, [chosenId]);

  const shownDetail = detail !== null && detail.transaction.id === chosenId ? detail : null;
  const complete = useGuardedAction();

  const onComplete = () =>
    complete.run(async () => {
      const sale = shownDetail?.transaction ?? null;
      const checked = returnInput(kind, sale, { amount, reasonKey, notes });
      if ("error" in checked) {
        toast.error(checked.error);
        return;
      }
      const sentAt = Date.now();
      let answer: ReturnRequest;
      try {
        answer = kind === "refund" ? await createRefundRequest(checked.input) : await createExchangeRequest(checked.input);
      } catch (error) {
        toast.error(errorText(error));
        return;
      }
      const earlier = isEarlierRequest(checked.input, answer, sentAt);
      if (earlier) setAnsweredDone((ids) => [...ids, checked.input.transaction_id]);
      setNotes("");
      setChosenId(null);
      setDetail(null);
      await own.reload();
      if (earlier) {
        toast.warning(`Sale ${answer.reference} was already ${t.already} on ${formatDateTime(answer.created_at)}.`);
      } else {
        toast.success(t.saved);
      }
    });

  const refreshSales = () => {
    void sales.reload();
    void refunds.reload();
    void exchanges.reload();
  };

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t.title} description={t.description} />
      <div className="grid gap-6 lg:grid-cols-[minmax(0,7fr)_minmax(0,5fr)]">
        <div className="flex min-w-0 flex-col gap-6">
          <section className="flex flex-col gap-3">
            <div>
              <h2 className="text-lg font-semibold">Recent sales</h2>
              <p className="text-sm text-muted-foreground">{t.salesLine}</p>
            </div>
            <TableCard
              height="clamp(16rem, 40vh, 30rem)"
              searchValue={salesTable.search}
              onSearchChange={salesTable.setSearch}
              searchPlaceholder="Search reference or payment..."
              searchLabel={t.salesSearchLabel}
              onRefresh={refreshSales}
              table={
                <Table className="text-xs [&_td]:px-2 [&_th]:px-2">
                  <TableHeader>
                    <TableRow>
                      <TableHead><SortHeader label="Reference" columnKey="reference" sort={salesTable.sort} onSort={salesTable.onSort} /></TableHead>
                      <TableHead><SortHeader label="Payment" columnKey="payment_method_code" sort={salesTable.sort} onSort={salesTable.onSort} /></TableHead>
                      <TableHead><SortHeader label="Date" columnKey="created_at" sort={salesTable.sort} onSort={salesTable.onSort} /></TableHead>
                      <TableHead className="text-right"><SortHeader label="Total" columnKey="total" sort={salesTable.sort} onSort={salesTable.onSort} align="right" /></TableHead>
                    </TableRow>
                  </TableHeader>
                  <TableBody>
                    {sales.loading ? (
                      <TableRow>
                        <TableCell colSpan={4} className="py-8 text-center text-muted-foreground">Loading sales...</TableCell>
                      </TableRow>
                    ) : salesView.pageItems.length === 0 ? (
                      <TableRow>
                        <TableCell colSpan={4} className="py-8 text-center text-muted-foreground">
                          No transactions matched the current filters.
                        </TableCell>
                      </TableRow>
                    ) : (
                      salesView.pageItems.map((sale) => (
                        <TableRow
                          key={sale.id}
                          onClick={() => setChosenId(sale.id)}
                          aria-selected={sale.id === chosenId}
                          className={cn("cursor-pointer", sale.id === chosenId && "bg-muted")}
                        >
                          <TableCell className="font-medium whitespace-nowrap">{sale.reference}</TableCell>
                          <TableCell>{sale.payment_method_code.toUpperCase()}</TableCell>
                          <TableCell className="whitespace-nowrap">{formatDateTime(sale.created_at)}</TableCell>
                          <TableCell className="text-right tabular-nums whitespace-nowrap">{formatMoney(sale.total)}</TableCell>
                        </TableRow>
                      ))
                    )}
                  </TableBody>
                </Table>
              }
              footer={
                <Pagination
                  page={salesView.current}
                  pageSize={salesTable.pageSize}
                  totalItems={offered.length}
                  onPageChange={salesTable.setPage}
                  onPageSizeChange={salesTable.setPageSize}
                  dateRange={salesRange}
                  onDateRangeChange={setSalesRange}
                />
              }
            />
          </section>

          <section className="flex flex-col gap-3">
            <div>
              <h2 className="text-lg font-semibold">{t.storedHeading}</h2>
              <p className="text-sm text-muted-foreground">{t.storedLine}</p>
            </div>
            <TableCard
              height="clamp(14rem, 34vh, 26rem)"
              searchValue={requestTable.search}
              onSearchChange={requestTable.setSearch}
              searchPlaceholder={t.storedPlaceholder}
              searchLabel={t.storedLabel}
              onRefresh={() => void own.reload()}
              table={
                <Table className="text-xs [&_td]:px-2 [&_th]:px-2">
                  <TableHeader>
                    <TableRow>
                      <TableHead><SortHeader label="Reference" columnKey="reference" sort={requestTable.sort} onSort={requestTable.onSort} /></TableHead>
                      <TableHead><SortHeader label="Reason" columnKey="reason" sort={requestTable.sort} onSort={requestTable.onSort} /></TableHead>
                      <TableHead><SortHeader label={t.dateColumn} columnKey="created_at" sort={requestTable.sort} onSort={requestTable.onSort} /></TableHead>
                      <TableHead className="text-right"><SortHeader label={t.amountColumn} columnKey="amount" sort={requestTable.sort} onSort={requestTable.onSort} align="right" /></TableHead>
                    </TableRow>
                  </TableHeader>
                  <TableBody>
                    {requestView.pageItems.length === 0 ? (
                      <TableRow>
                        <TableCell colSpan={4} className="py-8 text-center text-muted-foreground">{t.storedEmpty}</TableCell>
                      </TableRow>
                    ) : (
                      requestView.pageItems.map((row) => (
                        <TableRow key={row.id}>
                          <TableCell className="font-medium whitespace-nowrap">{row.reference}</TableCell>
                          <TableCell>
                            <div>{row.reason}</div>
                            {row.notes ? <div className="text-xs text-muted-foreground">{row.notes}</div> : null}
                          </TableCell>
                          <TableCell className="whitespace-nowrap">{formatDateTime(row.created_at)}</TableCell>
                          <TableCell className="text-right tabular-nums whitespace-nowrap">{formatMoney(requestAmount(row))}</TableCell>
                        </TableRow>
                      ))
                    )}
                  </TableBody>
                </Table>
              }
              footer={
                <Pagination
                  page={requestView.current}
                  pageSize={requestTable.pageSize}
                  totalItems={requests.length}
                  onPageChange={requestTable.setPage}
                  onPageSizeChange={requestTable.setPageSize}
                  dateRange={requestRange}
                  onDateRangeChange={setRequestRange}
                />
              }
            />
          </section>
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
                <div className="flex flex-col gap-2">
                  <Label htmlFor={`${kind}-amount`}>{t.amountLabel}</Label>
                  <Input
                    id={`${kind}-amount`}
                    type="number"
                    inputMode="decimal"
                    min={0}
                    step={0.01}
                    value={amount}
                    onChange={(event) => setAmount(event.target.value)}
                  />
                </div>
                <div className="flex flex-col gap-2">
                  <Label htmlFor={`${kind}-notes`}>Notes</Label>
                  <TextArea id={`${kind}-notes`} placeholder={t.notesPlaceholder} value={notes} onChange={setNotes} />
                </div>
                <Button disabled={complete.busy} onClick={() => void onComplete()}>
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
