// Completed sales with search, sort, day range and pages, and the chosen sale as a receipt. One component for
// the owner's history, the service terminal's history and the receipt reprint page.
import { useEffect, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { toast } from "sonner";
import { recordSaleReprint } from "../api";
import { RECENT_SALES_KEY, recentSalesQuery, saleQuery } from "../api/queries";
import type { SaleDetail, SalesTransaction } from "../api/types";
import {
  receiptFromSale,
  ReceiptView,
  saveReceiptImage,
  shareReceiptImage,
} from "../receipts";
import { formatDateTime, formatMoney } from "../shared/format";
import { useGuardedMutation } from "../shared/mutation";
import { useFailureToast } from "../shared/query";
import { useReceiptSettings } from "../receipts/useReceiptSettings";
import { NO_SALE_CRITERIA, useSaleSearch } from "../shared/saleSearch";
import type { ScreenProps } from "../shared/screens";
import { useListScreen } from "../shared/useListScreen";
import { ListTable, type ListColumn } from "../shared/ui/ListTable";
import { PageHeader, TABLE_FITS_WINDOW } from "../shared/ui/table";
import { Button, Card } from "../shared/ui/primitives";
import { Modal } from "../shared/ui/Modal";

function useMediaQuery(query: string): boolean {
  const [matches, setMatches] = useState(() => typeof window !== "undefined" && window.matchMedia(query).matches);
  useEffect(() => {
    const list = window.matchMedia(query);
    const update = () => setMatches(list.matches);
    update();
    list.addEventListener("change", update);
    return () => list.removeEventListener("change", update);
  }, [query]);
  return matches;
}

const DEFAULT_LIMIT = 200;

/** "Not yet", "{n}x • {date}" or "{n} time(s)". */
export function reprintText(sale: Pick<SalesTransaction, "reprint_count" | "last_reprinted_at">): string {
  if (!sale.reprint_count) return "Not yet";
  if (sale.last_reprinted_at) return `${sale.reprint_count}x • ${formatDateTime(sale.last_reprinted_at)}`;
  return `${sale.reprint_count} ${sale.reprint_count === 1 ? "time" : "times"}`;
}

type Action = "save" | "share";

/** A table date on two lines (day, then time) so the columns fit beside the receipt panel. */
function TwoLineDate({ value }: { value: string }) {
  const text = formatDateTime(value);
  const cut = text.lastIndexOf(", ");
  if (cut < 0) return <>{text}</>;
  return (
    <span className="whitespace-nowrap">
      {text.slice(0, cut)}
      <span className="block text-xs text-muted-foreground">{text.slice(cut + 2)}</span>
    </span>
  );
}

export function TransactionHistoryScreen({ screenRef }: ScreenProps<"TransactionHistory">) {
  const limit = screenRef.limit ?? DEFAULT_LIMIT;
  // Beside the table when the window is wide enough for both; otherwise the chosen sale opens over it.
  const wide = useMediaQuery("(min-width: 1360px)");
  const reprint = screenRef.reprint === true;
  const sales = useQuery(recentSalesQuery(limit));
  useFailureToast(sales, "Failed to load transactions.");
  // The receipt settings fall back to the defaults without a message.
  const settings = useReceiptSettings();

  // The newest sales, and any older one that the list's search or day range finds.
  const [criteria, setCriteria] = useState(NO_SALE_CRITERIA);
  const found = useSaleSearch(sales.data, criteria);
  useFailureToast(found.query, "Failed to search sales.");
  const rows = found.rows;

  const list = useListScreen(rows, {
    searchFields: (row) => [row.reference, row.payment_method_code, row.payment_reference ?? ""],
    sortAccessors: {
      reference: (row) => row.reference,
      payment: (row) => row.payment_method_code,
      paymentReference: (row) => row.payment_reference,
      date: (row) => row.created_at,
      total: (row) => row.total,
      reprinted: (row) => row.reprint_count,
    },
    dateOf: (row) => row.created_at,
  });
  const { search, range } = list.state;
  useEffect(() => setCriteria({ search, range }), [search, range]);

  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [previewAt, setPreviewAt] = useState<string | null>(null);
  // The chosen sale, keyed by the sale: an answer for a sale chosen before never fills the panel.
  const detailQuery = useQuery({
    ...saleQuery(selectedId),
    enabled: selectedId !== null,
  });
  useFailureToast(detailQuery, "Failed to load transaction detail.", "Failed to load transaction detail");
  const detail = selectedId !== null && detailQuery.data?.transaction.id === selectedId ? detailQuery.data : null;
  const detailLoading = selectedId !== null && detailQuery.isFetching && !detail;

  const choose = (row: SalesTransaction) => {
    setPreviewAt(new Date().toISOString());
    if (row.id === selectedId) void detailQuery.refetch();
    else setSelectedId(row.id);
  };

  const queryClient = useQueryClient();
  const reprintMutation = useGuardedMutation({
    mutationFn: async ({ sale, action }: { sale: SaleDetail; action: Action }) => {
      const document = receiptFromSale(sale, new Date().toISOString());
      const base = `${sale.transaction.reference}-reprint`;
      try {
        await (action === "save" ? saveReceiptImage : shareReceiptImage)(settings, document, base);
      } catch (error) {
        return { logged: null, failure: error instanceof Error ? error.message : String(error) };
      }
      try {
        return { logged: await recordSaleReprint(sale.transaction.id), failure: null };
      } catch {
        return { logged: null, failure: "The receipt was saved, but the reprint log was not updated." };
      }
    },
    onSuccess: ({ logged, failure }) => {
      if (failure) toast.error(failure);
      if (!logged) return;
      // The reprint answers the updated sale: it replaces the row and the panel's copy until they load again.
      queryClient.setQueriesData<SalesTransaction[]>({ queryKey: RECENT_SALES_KEY }, (listed) =>
        listed?.map((row) => (row.id === logged.id ? logged : row)),
      );
      queryClient.setQueryData(saleQuery(logged.id).queryKey, (sale) =>
        sale ? { ...sale, transaction: { ...sale.transaction, ...logged } } : sale,
      );
    },
  });

  const runReprint = (action: Action) => {
    if (!detail) {
      toast.error("Select a transaction first.");
      return;
    }
    void reprintMutation.run({ sale: detail, action });
  };

  const columns: ListColumn<SalesTransaction>[] = [
    {
      key: "reference",
      label: "Reference",
      sortable: true,
      className: "whitespace-nowrap px-2",
      cell: (row) => (
        <button
          type="button"
          className="font-medium underline-offset-2 hover:underline focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
          aria-pressed={selectedId === row.id}
          onClick={(event) => {
            event.stopPropagation();
            choose(row);
          }}
        >
          {row.reference}
        </button>
      ),
    },
    { key: "payment", label: "Payment", sortable: true, className: "px-2", cell: (row) => row.payment_method_code.toUpperCase() },
    {
      key: "paymentReference",
      label: "Reference No.",
      sortable: true,
      className: "px-2 break-all",
      cell: (row) => row.payment_reference || "-",
    },
    { key: "date", label: "Date", sortable: true, className: "px-2", cell: (row) => <TwoLineDate value={row.created_at} /> },
    {
      key: "total",
      label: "Total",
      sortable: true,
      align: "right",
      className: "whitespace-nowrap px-2",
      cell: (row) => <span className="tabular-nums">{formatMoney(row.total)}</span>,
    },
  ];
  if (reprint) {
    columns.push({ key: "reprinted", label: "Reprinted", sortable: true, className: "px-2 text-xs", cell: (row) => reprintText(row) });
  }

  const receipt = detail ? receiptFromSale(detail, reprint ? previewAt : null) : null;
  const t = detail?.transaction;
  const panelTitle = reprint ? "Receipt Preview" : "Transaction Detail";
  const panel = (
    <>
          {wide ? (
            <div>
              <h2 className="font-semibold">{panelTitle}</h2>
              <p className="text-sm text-muted-foreground">
                {reprint
                  ? "Select a transaction from the table to preview the exact receipt layout before printing."
                  : "Select a transaction from the table to inspect the item-level breakdown."}
              </p>
            </div>
          ) : null}
          {selectedId === null ? (
            <p className="py-6 text-center text-sm text-muted-foreground">Select a transaction to view item-level breakdown.</p>
          ) : detailLoading ? (
            <div role="status" aria-label="Loading receipt" className="mx-auto h-96 w-full max-w-[20rem] animate-pulse rounded-[20px] border bg-muted" />
          ) : receipt && t ? (
            <>
              {reprint ? (
                <div className="flex flex-wrap justify-end gap-2">
                  <Button variant="outline" disabled={reprintMutation.busy} onClick={() => runReprint("share")}>
                    Share Receipt
                  </Button>
                  <Button disabled={reprintMutation.busy} onClick={() => runReprint("save")}>
                    Print Receipt
                  </Button>
                </div>
              ) : null}
              <ReceiptView settings={settings} document={receipt} />
              {reprint ? null : (
                <dl className="space-y-1 text-sm" aria-label="Sale summary">
                  <div className="font-semibold">{t.reference}</div>
                  <div className="text-muted-foreground">{formatDateTime(t.created_at)}</div>
                  <div>Payment: {t.payment_method_code.toUpperCase()}</div>
                  <div>Reference No: {t.payment_reference || "-"}</div>
                  {[
                    ["Subtotal", formatMoney(t.subtotal)],
                    ["Discounts", `- ${formatMoney(t.discount_total)}`],
                    ["Taxes", formatMoney(t.tax_total)],
                    ["Fees", formatMoney(t.fee_total)],
                    ["Total", formatMoney(t.total)],
                  ].map(([label, value]) => (
                    <div key={label} className={label === "Total" ? "flex justify-between font-bold" : "flex justify-between"}>
                      <dt>{label}</dt>
                      <dd className="tabular-nums">{value}</dd>
                    </div>
                  ))}
                </dl>
              )}
            </>
          ) : null}
    </>
  );

  return (
    <div className="space-y-4">
      <PageHeader title={screenRef.title} description={screenRef.description} />
      <div className={wide ? "grid grid-cols-[minmax(0,1fr)_21rem] gap-4" : "space-y-4"}>
        <section className="min-w-0 space-y-2" aria-label="Transactions">
          <div>
            <h2 className="font-semibold">Transactions</h2>
            <p className="text-sm text-muted-foreground">Search, sort, and filter completed sales by date range.</p>
          </div>
          <ListTable
            list={list}
            columns={columns}
            rowKey={(row) => row.id}
            loading={sales.isFetching}
            loadingText="Loading transactions..."
            emptyText={found.searching ? "Searching all sales..." : "No transactions found."}
            searchPlaceholder="Search reference or payment..."
            onRefresh={() => void sales.refetch()}
            height={TABLE_FITS_WINDOW}
            dateRange
            onRowClick={choose}
            selectedKey={selectedId}
          />
        </section>
        {wide ? (
          <Card
            className="h-fit space-y-3 p-3 lg:sticky lg:top-0 lg:max-h-[calc(100vh-7.5rem)] lg:overflow-y-auto"
            role="region"
            aria-label={panelTitle}
          >
            {panel}
          </Card>
        ) : null}
      </div>
      {wide ? null : (
        <Modal
          open={selectedId !== null}
          onOpenChange={(open) => {
            if (!open) setSelectedId(null);
          }}
          title={panelTitle}
          className="max-w-md"
        >
          <div className="space-y-3">{panel}</div>
        </Modal>
      )}
    </div>
  );
}
