// Phone and chat pickups: the queue, the entry form and the active order's handoff buttons.
import { useState } from "react";
import { toast } from "sonner";
import { createPickupOrder, errorText, listPickupOrders, updatePickupOrderStatus } from "../../api";
import type { PickupOrder } from "../../api/types";
import { EMPTY_RANGE, type DayRange } from "../../shared/dateRange";
import { formatDateTime } from "../../shared/format";
import { cn } from "../../shared/ui/cn";
import { Badge, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, Input, Label } from "../../shared/ui/primitives";
import { PageHeader, Pagination, SortHeader, Table, TableBody, TableCard, TableCell, TableHead, TableHeader, TableRow } from "../../shared/ui/table";
import { TextArea } from "../cash/parts";
import { followChoice } from "../returns/returnsLogic";
import { useGuardedAction, useLoadedList, useOnOpen } from "../screenHooks";
import { useTableState } from "../tableState";
import { EMPTY_PICKUP_FORM, filterPickups, pickupInput, pickupStatusTone, statusText, type PickupForm, type PickupStatus } from "./pickupLogic";

const SORT_ACCESSORS = {
  customer_name: (row: PickupOrder) => row.customer_name,
  reference_no: (row: PickupOrder) => row.reference_no,
  status: (row: PickupOrder) => row.status,
  pickup_time: (row: PickupOrder) => row.pickup_time ?? "",
  updated_at: (row: PickupOrder) => row.updated_at,
};

const TONE_CLASSES = {
  green: "border-emerald-500/30 bg-emerald-500/10 text-emerald-700 dark:text-emerald-300",
  cyan: "border-cyan-500/30 bg-cyan-500/10 text-cyan-700 dark:text-cyan-300",
  amber: "border-amber-500/30 bg-amber-500/10 text-amber-700 dark:text-amber-300",
};

function StatusBadge({ status }: { status: string }) {
  return <Badge className={TONE_CLASSES[pickupStatusTone(status)]}>{statusText(status)}</Badge>;
}

function Field({ id, label, children }: { id: string; label: string; children: React.ReactNode }) {
  return (
    <div className="flex min-w-0 flex-col gap-2">
      <Label htmlFor={id}>{label}</Label>
      {children}
    </div>
  );
}

export function PickupOrdersScreen() {
  const [activeId, setActiveId] = useState<number | null>(null);
  const list = useLoadedList(async () => {
    const rows = await listPickupOrders(150);
    // The active order stays while the fresh list holds it, else the first order becomes active.
    setActiveId((current) => followChoice(current, rows));
    return rows;
  }, "Failed to load pickup orders.");
  useOnOpen(() => void list.reload());
  const save = useGuardedAction();
  const status = useGuardedAction();
  const table = useTableState();
  const [range, setRange] = useState<DayRange>(EMPTY_RANGE);
  const [form, setForm] = useState<PickupForm>(EMPTY_PICKUP_FORM);
  const set = (field: keyof PickupForm) => (value: string) => setForm((f) => ({ ...f, [field]: value }));

  const filtered = filterPickups(list.rows, range, table.search);
  const { current, pageItems } = table.view(filtered, SORT_ACCESSORS);
  const active = list.rows.find((row) => row.id === activeId) ?? null;

  const onSave = () =>
    save.run(async () => {
      const checked = pickupInput(form);
      if ("error" in checked) {
        toast.error(checked.error);
        return;
      }
      try {
        await createPickupOrder(checked.input);
      } catch (error) {
        toast.error(errorText(error));
        return;
      }
      setForm(EMPTY_PICKUP_FORM);
      await list.reload();
      toast.success("Pickup order saved.");
    });

  const onStatus = (next: PickupStatus) =>
    status.run(async () => {
      if (!active) return;
      try {
        await updatePickupOrderStatus(active.id, next);
      } catch (error) {
        toast.error(errorText(error));
        return;
      }
      await list.reload();
      toast.success("Pickup status updated.");
    });

  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title="Online Pickup"
        description="Track pickup reservations, mark them ready, and confirm when the customer has collected the order."
      />
      <div className="grid gap-6 lg:grid-cols-[minmax(0,2fr)_minmax(0,1fr)]">
        <section className="flex min-w-0 flex-col gap-3">
          <div>
            <h2 className="text-lg font-semibold">Pickup queue</h2>
            <p className="text-sm text-muted-foreground">Search and monitor pickup orders with a simple ready-to-collected workflow.</p>
          </div>
          <TableCard
            searchValue={table.search}
            onSearchChange={table.setSearch}
            searchPlaceholder="Search customer or reference..."
            searchLabel="Search pickup orders"
            onRefresh={() => void list.reload()}
            table={
              <Table className="text-xs [&_td]:px-2 [&_th]:px-2">
                <TableHeader>
                  <TableRow>
                    <TableHead><SortHeader label="Customer" columnKey="customer_name" sort={table.sort} onSort={table.onSort} /></TableHead>
                    <TableHead><SortHeader label="Reference" columnKey="reference_no" sort={table.sort} onSort={table.onSort} /></TableHead>
                    <TableHead><SortHeader label="Status" columnKey="status" sort={table.sort} onSort={table.onSort} /></TableHead>
                    <TableHead><SortHeader label="Pickup Time" columnKey="pickup_time" sort={table.sort} onSort={table.onSort} /></TableHead>
                    <TableHead><SortHeader label="Updated" columnKey="updated_at" sort={table.sort} onSort={table.onSort} /></TableHead>
                  </TableRow>
                </TableHeader>
                <TableBody>
                  {pageItems.length === 0 ? (
                    <TableRow>
                      <TableCell colSpan={5} className="py-8 text-center text-muted-foreground">
                        No pickup orders found.
                      </TableCell>
                    </TableRow>
                  ) : (
                    pageItems.map((row) => (
                      <TableRow
                        key={row.id}
                        onClick={() => setActiveId(row.id)}
                        aria-selected={row.id === activeId}
                        className={cn("cursor-pointer", row.id === activeId && "bg-muted")}
                      >
                        <TableCell>
                          <div className="font-medium">{row.customer_name}</div>
                          {row.contact_number ? <div className="text-xs text-muted-foreground">{row.contact_number}</div> : null}
                        </TableCell>
                        <TableCell>{row.reference_no}</TableCell>
                        <TableCell><StatusBadge status={row.status} /></TableCell>
                        <TableCell className="whitespace-nowrap">{row.pickup_time ?? "-"}</TableCell>
                        <TableCell className="whitespace-nowrap">{formatDateTime(row.updated_at)}</TableCell>
                      </TableRow>
                    ))
                  )}
                </TableBody>
              </Table>
            }
            footer={
              <Pagination
                page={current}
                pageSize={table.pageSize}
                totalItems={filtered.length}
                onPageChange={table.setPage}
                onPageSizeChange={table.setPageSize}
                dateRange={range}
                onDateRangeChange={setRange}
              />
            }
          />
        </section>

        <div className="flex min-w-0 flex-col gap-6">
          <Card>
            <CardHeader>
              <CardTitle>Add pickup order</CardTitle>
              <CardDescription>Use this for manual phone or chat pickups even before online integration is wired.</CardDescription>
            </CardHeader>
            <CardContent className="flex flex-col gap-3">
              <Field id="pickup-customer" label="Customer name">
                <Input id="pickup-customer" value={form.customerName} onChange={(e) => set("customerName")(e.target.value)} />
              </Field>
              <div className="grid grid-cols-2 gap-3">
                <Field id="pickup-reference" label="Reference no.">
                  <Input id="pickup-reference" value={form.referenceNo} onChange={(e) => set("referenceNo")(e.target.value)} />
                </Field>
                <Field id="pickup-contact" label="Contact number">
                  <Input id="pickup-contact" value={form.contactNumber} onChange={(e) => set("contactNumber")(e.target.value)} />
                </Field>
              </div>
              <Field id="pickup-time" label="Pickup time">
                <Input id="pickup-time" type="datetime-local" value={form.pickupTime} onChange={(e) => set("pickupTime")(e.target.value)} />
              </Field>
              <Field id="pickup-items" label="Items summary">
                <Input
                  id="pickup-items"
                  placeholder="2 Burgers, 1 Fries, 2 Drinks"
                  value={form.itemsSummary}
                  onChange={(e) => set("itemsSummary")(e.target.value)}
                />
              </Field>
              <Field id="pickup-notes" label="Notes">
                <TextArea id="pickup-notes" placeholder="Optional note..." value={form.notes} onChange={set("notes")} />
              </Field>
              <Button disabled={save.busy} onClick={() => void onSave()}>
                {save.busy ? "Saving..." : "Save Pickup Order"}
              </Button>
            </CardContent>
          </Card>

          <Card>
            <CardHeader>
              <CardTitle>Active order</CardTitle>
              <CardDescription>Open an order from the list to move it through the pickup handoff.</CardDescription>
            </CardHeader>
            <CardContent>
              {active === null ? (
                <p className="text-sm text-muted-foreground">Select a pickup order from the list to review and update it.</p>
              ) : (
                <div className="flex flex-col gap-3" aria-label="Active pickup order" role="region">
                  <div className="flex items-start justify-between gap-2">
                    <div className="min-w-0">
                      <div className="truncate font-semibold">{active.customer_name}</div>
                      <div className="text-sm text-muted-foreground">{active.reference_no}</div>
                    </div>
                    <StatusBadge status={active.status} />
                  </div>
                  <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1 text-sm">
                    <dt className="text-muted-foreground">Pickup time</dt>
                    <dd>{active.pickup_time || "-"}</dd>
                    <dt className="text-muted-foreground">Contact</dt>
                    <dd>{active.contact_number || "-"}</dd>
                    <dt className="text-muted-foreground">Updated</dt>
                    <dd>{formatDateTime(active.updated_at)}</dd>
                  </dl>
                  {active.items_summary ? <div className="rounded-md border bg-muted/30 p-2 text-sm">{active.items_summary}</div> : null}
                  {active.notes ? <p className="text-sm text-muted-foreground">{active.notes}</p> : null}
                  <div className="grid grid-cols-3 gap-2">
                    <Button variant="outline" disabled={status.busy} onClick={() => void onStatus("waiting")}>
                      Back to Waiting
                    </Button>
                    <Button variant="outline" disabled={status.busy} onClick={() => void onStatus("ready")}>
                      Mark Ready
                    </Button>
                    <Button disabled={status.busy} onClick={() => void onStatus("picked_up")}>
                      Mark Picked Up
                    </Button>
                  </div>
                </div>
              )}
            </CardContent>
          </Card>
        </div>
      </div>
    </div>
  );
}
