// The cashier's kiosk orders: the live queue with its status actions, and the history of served and cancelled
// orders. Both load whole, then search, sort and page themselves.
import { useMemo, useState } from "react";
import { useNavigate } from "react-router";
import { useQueries, useQuery, useQueryClient } from "@tanstack/react-query";
import { updateKioskOrderStatus } from "../api/commands";
import { catalogChargesQuery, catalogDiscountsQuery, kioskOrdersQuery } from "../api/queries";
import type { CatalogCharge, CatalogDiscount, KioskOrder } from "../api/types";
import { readStoredSelection } from "../receipts";
import { parseKioskOrderLines } from "../shared/cart";
import { useFollowedChoice } from "../shared/choice";
import { formatDateTime, formatMoney } from "../shared/format";
import { useGuardedMutation } from "../shared/mutation";
import { useFailureLog, useFailureToast } from "../shared/query";
import { useListScreen } from "../shared/useListScreen";
import { ConfirmDialog } from "../shared/ui/ConfirmDialog";
import { ListTable, type ListColumn } from "../shared/ui/ListTable";
import { Badge, Button, Card, CardContent, CardDescription, CardHeader, CardTitle } from "../shared/ui/primitives";
import { ListSection } from "../shared/ui/sections";
import { PageHeader } from "../shared/ui/table";
import { checkoutLoadTarget, orderEstimate, QUEUE_LIST, queueActions, sameOrders, type QueueMode } from "./queue";

const DESCRIPTIONS: Record<QueueMode, string> = {
  queue: "Accept, prepare, and hand off kiosk orders before cashier checkout.",
  history: "Review served and cancelled kiosk orders with their line snapshots.",
};
const REFRESH_MS: Record<QueueMode, number> = { queue: 5000, history: 10000 };
const LIMIT = 200;

/** The active discounts and charges, which an order's estimate is priced with. */
interface OrderRules {
  discounts: CatalogDiscount[];
  charges: CatalogCharge[];
}

/** An order's estimated total, once the rules it is priced with are known. An order whose stored figures are out
 *  of range (its subtotal answers as null) has no estimate to trust: it shows a dash, as its subtotal would. */
function estimateText(order: KioskOrder, rules: OrderRules | undefined): string {
  if (order.subtotal === null) return formatMoney(null);
  return rules ? formatMoney(orderEstimate(order, rules).total) : "Loading...";
}

/**
 * The table's columns. The live queue shows what each order will cost at the counter; the history shows what was
 * ordered (a served order's charges are its sale's, priced by the rules of that day).
 */
function columnsOf(mode: QueueMode, rules: OrderRules | undefined): ListColumn<KioskOrder>[] {
  const amount: ListColumn<KioskOrder> =
    mode === "queue"
      ? { key: "subtotal", label: "Est. Total", sortable: true, align: "right", cell: (o) => estimateText(o, rules) }
      : { key: "subtotal", label: "Subtotal", sortable: true, align: "right", cell: (o) => formatMoney(o.subtotal) };
  return [
    { key: "queue_number", label: "Queue", sortable: true, className: "font-medium", cell: (o) => o.queue_number },
    // A long session id breaks anywhere rather than widening the table past its box.
    { key: "session_id", label: "Session", sortable: true, className: "break-all", cell: (o) => o.session_id },
    { key: "status", label: "Status", sortable: true, cell: (o) => o.status.toUpperCase() },
    { key: "created_at", label: "Created", sortable: true, cell: (o) => formatDateTime(o.created_at) },
    amount,
  ];
}

export function KioskQueueScreen({ mode, title, statuses }: { mode: QueueMode; title: string; statuses: string[] }) {
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const ordersQuery = kioskOrdersQuery(statuses, LIMIT);
  const orders = useQuery({
    ...ordersQuery,
    refetchInterval: REFRESH_MS[mode],
    // An answer with the same orders in the same states keeps the rows as they are.
    structuralSharing: (old, next) => (Array.isArray(old) && sameOrders(old as KioskOrder[], next as KioskOrder[]) ? old : next),
  });
  useFailureLog(orders, "Failed to load kiosk orders");
  // The first load and a pressed Refresh report a failure; the refreshes in the background stay quiet.
  const [refreshing, setRefreshing] = useState(false);
  const [refreshFailedAt, setRefreshFailedAt] = useState(0);
  const firstLoadFailedAt = orders.dataUpdatedAt === 0 && orders.errorUpdateCount === 1 ? orders.errorUpdatedAt : 0;
  useFailureToast(
    { error: orders.error, errorUpdatedAt: Math.max(firstLoadFailedAt, refreshFailedAt) },
    "Failed to load kiosk orders.",
    "Failed to load kiosk orders",
  );
  const refresh = () => {
    setRefreshing(true);
    void orders
      .refetch()
      .then((result) => {
        if (result.isError) setRefreshFailedAt(result.errorUpdatedAt);
      })
      .finally(() => setRefreshing(false));
  };

  // The active discounts and charges, read together with the orders while the queue shows.
  const polled = { refetchInterval: REFRESH_MS[mode], enabled: mode === "queue" };
  const [discounts, charges] = useQueries({
    queries: [{ ...catalogDiscountsQuery(false), ...polled }, { ...catalogChargesQuery(false), ...polled }],
  });
  const rules = useMemo<OrderRules | undefined>(
    () => (discounts.data && charges.data ? { discounts: discounts.data, charges: charges.data } : undefined),
    [discounts.data, charges.data],
  );
  const columns = useMemo(() => columnsOf(mode, rules), [mode, rules]);
  const list = useListScreen(orders.data, QUEUE_LIST);
  const [selected, setSelected] = useFollowedChoice(orders.data);
  const detail = list.rows.find((o) => o.id === selected) ?? list.rows[0] ?? null;
  const [confirmCancel, setConfirmCancel] = useState<KioskOrder | null>(null);

  const status = useGuardedMutation({
    mutationFn: ({ order, next }: { order: KioskOrder; next: string }) => updateKioskOrderStatus(order.id, next),
    successText: (updated) => `Queue ${updated.queue_number} is now ${updated.status}.`,
    onSuccess: (updated) => {
      queryClient.setQueryData(ordersQuery.queryKey, (current) => current?.map((o) => (o.id === updated.id ? updated : o)));
      void orders.refetch();
    },
  });

  const act = (order: KioskOrder, next: string | null) => {
    if (next === null) {
      const target = checkoutLoadTarget(order.id, Date.now());
      navigate(target.to, { state: target.state });
    } else if (next === "cancelled") {
      setConfirmCancel(order);
    } else {
      void status.run({ order, next });
    }
  };

  return (
    <div className="space-y-4">
      <PageHeader title={title} description={DESCRIPTIONS[mode]} />
      <div className="grid gap-4 lg:grid-cols-[minmax(0,1fr)_20rem] xl:grid-cols-[minmax(0,3fr)_minmax(20rem,2fr)]">
        <ListSection
          title="Kiosk Orders"
          description="Search, sort, and filter kiosk orders by queue, session, status, and date range."
          className="gap-2"
        >
          <ListTable
            list={list}
            columns={columns}
            rowKey={(o) => o.id}
            loading={orders.isPending || refreshing}
            loadingText="Loading kiosk orders..."
            emptyText="No kiosk orders found."
            searchPlaceholder="Search queue or session..."
            searchLabel="Search kiosk orders"
            onRefresh={refresh}
            dateRange
            onRowClick={(o) => setSelected(o.id)}
            selectedKey={detail?.id ?? null}
            height="clamp(12rem, calc(100vh - 27rem), 40rem)"
          />
        </ListSection>
        {/* The detail scrolls on its own beside the list, so the page does not scroll as well. */}
        <ListSection
          title="Queue Detail"
          description="Review selected order lines and perform queue state actions here."
          className="gap-2 lg:max-h-[calc(100vh-14rem)] lg:overflow-y-auto"
        >
          {detail ? (
            <OrderDetail order={detail} rules={rules} mode={mode} busy={status.busy} onAct={act} />
          ) : (
            <Card>
              <CardContent className="py-10 text-center text-sm text-muted-foreground">
                Select a kiosk order to view the line items and state controls.
              </CardContent>
            </Card>
          )}
        </ListSection>
      </div>
      <ConfirmDialog
        open={confirmCancel !== null}
        title={`Cancel queue ${confirmCancel?.queue_number ?? ""}?`}
        description="The customer's order leaves the queue and cannot be served afterwards."
        confirmLabel="Cancel Order"
        working={status.busy}
        onOpenChange={(open) => (open ? undefined : setConfirmCancel(null))}
        onConfirm={() => {
          const order = confirmCancel;
          setConfirmCancel(null);
          if (order) void status.run({ order, next: "cancelled" });
        }}
      />
    </div>
  );
}

function OrderDetail({
  order,
  rules,
  mode,
  busy,
  onAct,
}: {
  order: KioskOrder;
  /** The rules of the live queue's estimate; none in the history. */
  rules: OrderRules | undefined;
  mode: QueueMode;
  busy: boolean;
  onAct: (order: KioskOrder, status: string | null) => void;
}) {
  const lines = useMemo(() => parseKioskOrderLines(order.order_json), [order.order_json]);
  const estimate = useMemo(() => (mode === "queue" && rules ? orderEstimate(order, rules) : null), [mode, order, rules]);
  return (
    <div className="space-y-3" data-testid="kiosk-order-detail">
      <Card>
        <CardHeader className="gap-1">
          <div className="flex items-center justify-between gap-2">
            <CardTitle className="text-2xl">{order.queue_number}</CardTitle>
            <Badge className="bg-zinc-900 text-white dark:bg-zinc-100 dark:text-zinc-900">{order.status.toUpperCase()}</Badge>
          </div>
          <CardDescription>Session {order.session_id}</CardDescription>
          <CardDescription>{formatDateTime(order.created_at)}</CardDescription>
        </CardHeader>
        {mode === "queue" && queueActions(order.status).length > 0 ? (
          <CardContent className="flex flex-wrap gap-2">
            {queueActions(order.status).map((action) => (
              <Button
                key={action.label}
                variant={action.outlined ? "outline" : "default"}
                size="sm"
                disabled={busy}
                onClick={() => onAct(order, action.status)}
              >
                {action.label}
              </Button>
            ))}
          </CardContent>
        ) : null}
      </Card>
      <Card>
        <CardContent className="space-y-3 pt-6">
          {lines.length === 0 ? (
            <p className="text-sm text-muted-foreground">No line details available.</p>
          ) : (
            lines.map((line, index) => {
              const stored = readStoredSelection(line.modifiers_json);
              const options = stored.selectedOptions
                .map((o) => (o.quantity > 1 ? `${o.quantity} x ${o.name}` : o.name))
                .join(", ");
              return (
                <div key={index} className="border-b pb-2 last:border-b-0 last:pb-0">
                  <div className="flex items-start justify-between gap-2">
                    <div>
                      <p className="font-medium">{line.item_name}</p>
                      <p className="text-sm text-muted-foreground">
                        Qty {line.quantity} x {formatMoney(line.unit_price)}
                      </p>
                    </div>
                    <p className="font-semibold">{formatMoney(estimate?.lineAmounts[index] ?? line.line_total)}</p>
                  </div>
                  {options !== "" ? <p className="text-xs text-muted-foreground">{options}</p> : null}
                  {stored.notes ? <p className="text-xs text-muted-foreground">Note: {stored.notes}</p> : null}
                </div>
              );
            })
          )}
        </CardContent>
      </Card>
      <Card>
        <CardContent className="space-y-1 pt-6 text-sm">
          <div className="flex justify-between">
            <span>Subtotal</span>
            <span className="font-semibold">{formatMoney(order.subtotal)}</span>
          </div>
          {mode === "queue" ? (
            <div className="flex justify-between">
              <span>Estimated total</span>
              <span className="font-semibold" data-testid="kiosk-order-estimate">
                {estimateText(order, rules)}
              </span>
            </div>
          ) : null}
          <div className="flex justify-between">
            <span>Lines</span>
            <span>{lines.length}</span>
          </div>
          {order.transaction_id !== null ? (
            <div className="flex justify-between">
              <span>Transaction</span>
              <span>#{order.transaction_id}</span>
            </div>
          ) : null}
        </CardContent>
      </Card>
    </div>
  );
}
