// Phone and chat pickups: the queue, the entry form and the active order's handoff buttons.
import { useQuery } from "@tanstack/react-query";
import { createPickupOrder, updatePickupOrderStatus } from "../../api";
import { pickupOrdersQuery } from "../../api/queries";
import type { PickupOrder, PickupOrderInput } from "../../api/types";
import { useFollowedChoice } from "../../shared/choice";
import { TextAreaField, TextField, useZodForm } from "../../shared/form";
import { formatDateTime } from "../../shared/format";
import { useGuardedMutation } from "../../shared/mutation";
import { useFailureToast } from "../../shared/query";
import { useListScreen } from "../../shared/useListScreen";
import { ListTable, type ListColumn } from "../../shared/ui/ListTable";
import { Badge, Button } from "../../shared/ui/primitives";
import { DENSE_TABLE, ListSection, TitledCard } from "../../shared/ui/sections";
import { PageHeader, TABLE_GROWS } from "../../shared/ui/table";
import {
  EMPTY_PICKUP_FORM,
  PICKUP_LIST,
  pickupSchema,
  pickupStatusTone,
  statusText,
  type PickupStatus,
} from "./pickupLogic";
import { PickupTimeField } from "./PickupTimeField";

const PICKUPS_KEY = pickupOrdersQuery(150).queryKey;

const TONE_CLASSES = {
  green: "border-emerald-500/30 bg-emerald-500/10 text-emerald-700 dark:text-emerald-300",
  cyan: "border-cyan-500/30 bg-cyan-500/10 text-cyan-700 dark:text-cyan-300",
  amber: "border-amber-500/30 bg-amber-500/10 text-amber-700 dark:text-amber-300",
};

function StatusBadge({ status }: { status: string }) {
  return <Badge className={TONE_CLASSES[pickupStatusTone(status)]}>{statusText(status)}</Badge>;
}

const COLUMNS: ListColumn<PickupOrder>[] = [
  {
    key: "customer_name",
    label: "Customer",
    sortable: true,
    cell: (row) => (
      <>
        <div className="font-medium">{row.customer_name}</div>
        {row.contact_number ? <div className="text-xs text-muted-foreground">{row.contact_number}</div> : null}
      </>
    ),
  },
  { key: "reference_no", label: "Reference", sortable: true, cell: (row) => row.reference_no },
  { key: "status", label: "Status", sortable: true, cell: (row) => <StatusBadge status={row.status} /> },
  { key: "pickup_time", label: "Pickup Time", sortable: true, className: "whitespace-nowrap", cell: (row) => row.pickup_time ?? "-" },
  { key: "updated_at", label: "Updated", sortable: true, className: "whitespace-nowrap", cell: (row) => formatDateTime(row.updated_at) },
];

export function PickupOrdersScreen() {
  const pickups = useQuery(pickupOrdersQuery(150));
  useFailureToast(pickups, "Failed to load pickup orders.");
  const list = useListScreen(pickups.data, PICKUP_LIST);
  // The active order stays while the fresh list holds it, else the first order becomes active.
  const [activeId, setActiveId] = useFollowedChoice(pickups.data);
  const active = pickups.data?.find((row) => row.id === activeId) ?? null;

  const form = useZodForm(pickupSchema, { defaultValues: EMPTY_PICKUP_FORM });
  const save = useGuardedMutation({
    mutationFn: (input: PickupOrderInput) => createPickupOrder(input),
    invalidates: [PICKUPS_KEY],
    successText: "Pickup order saved.",
    onSuccess: () => form.reset(EMPTY_PICKUP_FORM),
  });
  const status = useGuardedMutation({
    mutationFn: ({ id, next }: { id: number; next: PickupStatus }) => updatePickupOrderStatus(id, next),
    invalidates: [PICKUPS_KEY],
    successText: "Pickup status updated.",
  });

  const onStatus = (next: PickupStatus) => {
    if (active) void status.run({ id: active.id, next });
  };

  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title="Online Pickup"
        description="Track pickup reservations, mark them ready, and confirm when the customer has collected the order."
      />
      <div className="grid gap-6 lg:grid-cols-[minmax(0,2fr)_minmax(0,1fr)]">
        <ListSection
          title="Pickup queue"
          description="Search and monitor pickup orders with a simple ready-to-collected workflow."
          className={DENSE_TABLE}
        >
          <ListTable
            list={list}
            columns={COLUMNS}
            rowKey={(row) => row.id}
            loading={pickups.isPending}
            loadingText="Loading pickup orders..."
            emptyText="No pickup orders found."
            searchPlaceholder="Search customer or reference..."
            searchLabel="Search pickup orders"
            onRefresh={() => void pickups.refetch()}
            height={TABLE_GROWS}
            dateRange
            onRowClick={(row) => setActiveId(row.id)}
            selectedKey={activeId}
          />
        </ListSection>

        <div className="flex min-w-0 flex-col gap-6">
          <TitledCard
            title="Add pickup order"
            description="Use this for manual phone or chat pickups even before online integration is wired."
          >
            <form noValidate className="flex flex-col gap-3" onSubmit={form.handleSubmit((input) => save.run(input))}>
              <TextField form={form} name="customerName" id="pickup-customer" label="Customer name" required />
              {/* Side by side, the longer label given the wider column; the two boxes stay in line whatever a
                  narrow card does to the labels. */}
              <div className="grid grid-cols-[minmax(0,5fr)_minmax(0,6fr)] items-start gap-2">
                <TextField form={form} name="referenceNo" id="pickup-reference" label="Reference no." required />
                <TextField form={form} name="contactNumber" id="pickup-contact" label="Contact number" />
              </div>
              <PickupTimeField form={form} />
              <TextField form={form} name="itemsSummary" id="pickup-items" label="Items summary" placeholder="2 Burgers, 1 Fries, 2 Drinks" />
              <TextAreaField form={form} name="notes" id="pickup-notes" label="Notes" placeholder="Optional note..." />
              <Button type="submit" disabled={save.busy}>
                {save.busy ? "Saving..." : "Save Pickup Order"}
              </Button>
            </form>
          </TitledCard>

          <TitledCard title="Active order" description="Open an order from the list to move it through the pickup handoff.">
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
                  <Button variant="outline" disabled={status.busy} onClick={() => onStatus("waiting")}>
                    Back to Waiting
                  </Button>
                  <Button variant="outline" disabled={status.busy} onClick={() => onStatus("ready")}>
                    Mark Ready
                  </Button>
                  <Button disabled={status.busy} onClick={() => onStatus("picked_up")}>
                    Mark Picked Up
                  </Button>
                </div>
              </div>
            )}
          </TitledCard>
        </div>
      </div>
    </div>
  );
}
