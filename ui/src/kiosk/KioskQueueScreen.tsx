// The cashier's kiosk orders: the live queue with its status actions, and the history of served and cancelled
// orders. Both load whole, then search, sort and page themselves.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { toast } from "sonner";
import { errorText } from "../api/bridge";
import { listKioskOrders, updateKioskOrderStatus } from "../api/commands";
import type { KioskOrder } from "../api/types";
import { readStoredSelection } from "../receipts";
import { parseKioskOrderLines } from "../shared/cart";
import { EMPTY_RANGE, type DayRange } from "../shared/dateRange";
import { formatDateTime, formatMoney, inDayRange } from "../shared/format";
import { clampPage, DEFAULT_PAGE_SIZE, NEUTRAL_SORT, nextSort, pageRows, sortRows, type SortState } from "../shared/table";
import { cn } from "../shared/ui/cn";
import { ConfirmDialog } from "../shared/ui/ConfirmDialog";
import { Badge, Button, Card, CardContent, CardDescription, CardHeader, CardTitle } from "../shared/ui/primitives";
import { PageHeader, Pagination, SortHeader, Table, TableBody, TableCard, TableCell, TableHead, TableHeader, TableRow } from "../shared/ui/table";
import { checkoutLoadTarget, orderMatches, queueActions, sameOrders, selectionAfterLoad, type QueueMode } from "./queue";

const DESCRIPTIONS: Record<QueueMode, string> = {
  queue: "Accept, prepare, and hand off kiosk orders before cashier checkout.",
  history: "Review served and cancelled kiosk orders with their line snapshots.",
};
const REFRESH_MS: Record<QueueMode, number> = { queue: 5000, history: 10000 };
const LIMIT = 200;

const SORT_KEYS = {
  queue_number: (o: KioskOrder) => o.queue_number,
  session_id: (o: KioskOrder) => o.session_id,
  status: (o: KioskOrder) => o.status,
  created_at: (o: KioskOrder) => o.created_at,
  subtotal: (o: KioskOrder) => o.subtotal,
};

export function KioskQueueScreen({ mode, title, statuses }: { mode: QueueMode; title: string; statuses: string[] }) {
  const navigate = useNavigate();
  const [orders, setOrders] = useState<KioskOrder[]>([]);
  const [loading, setLoading] = useState(true);
  const [selected, setSelected] = useState<number | null>(null);
  const [search, setSearch] = useState("");
  const [range, setRange] = useState<DayRange>(EMPTY_RANGE);
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(DEFAULT_PAGE_SIZE);
  const [sort, setSort] = useState<SortState>(NEUTRAL_SORT);
  const [acting, setActing] = useState<number | null>(null);
  const [confirmCancel, setConfirmCancel] = useState<KioskOrder | null>(null);
  const inFlight = useRef(false);
  const ordersRef = useRef<KioskOrder[]>([]);
  const statusKey = statuses.join(",");

  const load = useCallback(
    async (loud: boolean) => {
      if (loud) setLoading(true);
      try {
        const answer = await listKioskOrders(statusKey.split(","), LIMIT);
        if (!sameOrders(ordersRef.current, answer)) {
          ordersRef.current = answer;
          setOrders(answer);
        }
        setSelected((current) => selectionAfterLoad(answer, current));
      } catch (error) {
        console.error("Failed to load kiosk orders", error);
        if (loud) toast.error("Failed to load kiosk orders.");
      } finally {
        if (loud) setLoading(false);
      }
    },
    [statusKey],
  );

  useEffect(() => {
    ordersRef.current = [];
    setOrders([]);
    void load(true);
    const timer = window.setInterval(() => void load(false), REFRESH_MS[mode]);
    return () => window.clearInterval(timer);
  }, [load, mode]);

  const filtered = useMemo(
    () => orders.filter((o) => inDayRange(o.created_at, range.start, range.end) && orderMatches(o, search)),
    [orders, range, search],
  );
  const sorted = useMemo(() => sortRows(filtered, sort, SORT_KEYS), [filtered, sort]);
  const currentPage = clampPage(page, sorted.length, pageSize);
  const rows = pageRows(sorted, currentPage, pageSize);
  const detail = sorted.find((o) => o.id === selected) ?? sorted[0] ?? null;

  const changeStatus = async (order: KioskOrder, status: string) => {
    if (inFlight.current) return;
    inFlight.current = true;
    setActing(order.id);
    try {
      const updated = await updateKioskOrderStatus(order.id, status);
      const next = ordersRef.current.map((o) => (o.id === updated.id ? updated : o));
      ordersRef.current = next;
      setOrders(next);
      toast.success(`Queue ${updated.queue_number} is now ${updated.status}.`);
      void load(false);
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      inFlight.current = false;
      setActing(null);
    }
  };

  const act = (order: KioskOrder, status: string | null) => {
    if (status === null) {
      const target = checkoutLoadTarget(order.id, Date.now());
      navigate(target.to, { state: target.state });
    } else if (status === "cancelled") {
      setConfirmCancel(order);
    } else {
      void changeStatus(order, status);
    }
  };

  return (
    <div className="space-y-4">
      <PageHeader title={title} description={DESCRIPTIONS[mode]} />
      <div className="grid gap-4 lg:grid-cols-[minmax(0,1fr)_20rem] xl:grid-cols-[minmax(0,3fr)_minmax(20rem,2fr)]">
        <div className="min-w-0 space-y-2">
          <div>
            <h2 className="text-lg font-semibold">Kiosk Orders</h2>
            <p className="text-sm text-muted-foreground">Search, sort, and filter kiosk orders by queue, session, status, and date range.</p>
          </div>
          <TableCard
            searchValue={search}
            onSearchChange={(value) => {
              setSearch(value);
              setPage(1);
            }}
            searchPlaceholder="Search queue or session..."
            searchLabel="Search kiosk orders"
            onRefresh={() => void load(true)}
            height="clamp(16rem, 50vh, 40rem)"
            table={
              <Table>
                <TableHeader>
                  <TableRow>
                    {(
                      [
                        ["Queue", "queue_number"],
                        ["Session", "session_id"],
                        ["Status", "status"],
                        ["Created", "created_at"],
                      ] as const
                    ).map(([label, key]) => (
                      <TableHead key={key}>
                        <SortHeader label={label} columnKey={key} sort={sort} onSort={(k) => setSort(nextSort(sort, k))} />
                      </TableHead>
                    ))}
                    <TableHead className="text-right">
                      <SortHeader label="Subtotal" columnKey="subtotal" align="right" sort={sort} onSort={(k) => setSort(nextSort(sort, k))} />
                    </TableHead>
                  </TableRow>
                </TableHeader>
                <TableBody>
                  {loading ? (
                    <TableRow>
                      <TableCell colSpan={5} className="py-10 text-center text-muted-foreground">
                        Loading kiosk orders...
                      </TableCell>
                    </TableRow>
                  ) : rows.length === 0 ? (
                    <TableRow>
                      <TableCell colSpan={5} className="py-10 text-center text-muted-foreground">
                        No kiosk orders found.
                      </TableCell>
                    </TableRow>
                  ) : (
                    rows.map((order) => (
                      <TableRow
                        key={order.id}
                        onClick={() => setSelected(order.id)}
                        aria-selected={detail?.id === order.id}
                        className={cn("cursor-pointer", detail?.id === order.id && "bg-muted")}
                      >
                        <TableCell className="font-medium">{order.queue_number}</TableCell>
                        <TableCell>{order.session_id}</TableCell>
                        <TableCell>{order.status.toUpperCase()}</TableCell>
                        <TableCell>{formatDateTime(order.created_at)}</TableCell>
                        <TableCell className="text-right">{formatMoney(order.subtotal)}</TableCell>
                      </TableRow>
                    ))
                  )}
                </TableBody>
              </Table>
            }
            footer={
              <Pagination
                page={currentPage}
                pageSize={pageSize}
                totalItems={sorted.length}
                onPageChange={setPage}
                onPageSizeChange={(size) => {
                  setPageSize(size);
                  setPage(1);
                }}
                dateRange={range}
                onDateRangeChange={(r) => {
                  setRange(r);
                  setPage(1);
                }}
              />
            }
          />
        </div>
        <div className="min-w-0 space-y-2">
          <div>
            <h2 className="text-lg font-semibold">Queue Detail</h2>
            <p className="text-sm text-muted-foreground">Review selected order lines and perform queue state actions here.</p>
          </div>
          {detail ? (
            <OrderDetail order={detail} mode={mode} busy={acting === detail.id} onAct={act} />
          ) : (
            <Card>
              <CardContent className="py-10 text-center text-sm text-muted-foreground">
                Select a kiosk order to view the line items and state controls.
              </CardContent>
            </Card>
          )}
        </div>
      </div>
      <ConfirmDialog
        open={confirmCancel !== null}
        title={`Cancel queue ${confirmCancel?.queue_number ?? ""}?`}
        description="The customer's order leaves the queue and cannot be served afterwards."
        confirmLabel="Cancel Order"
        working={acting !== null}
        onOpenChange={(open) => (open ? undefined : setConfirmCancel(null))}
        onConfirm={() => {
          const order = confirmCancel;
          setConfirmCancel(null);
          if (order) void changeStatus(order, "cancelled");
        }}
      />
    </div>
  );
}

function OrderDetail({
  order,
  mode,
  busy,
  onAct,
}: {
  order: KioskOrder;
  mode: QueueMode;
  busy: boolean;
  onAct: (order: KioskOrder, status: string | null) => void;
}) {
  const lines = useMemo(() => parseKioskOrderLines(order.order_json), [order.order_json]);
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
                    <p className="font-semibold">{formatMoney(line.line_total)}</p>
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
