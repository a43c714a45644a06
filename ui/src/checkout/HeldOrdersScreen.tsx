// The carts that cashiers set aside: review one, send it back to checkout, or delete it.
import { useState } from "react";
import { Link, useNavigate } from "react-router";
import { useQuery } from "@tanstack/react-query";
import { deleteHeldOrderDraft } from "../api";
import { heldOrderDraftsQuery } from "../api/queries";
import type { HeldOrderDraft } from "../api/types";
import { useFollowedChoice } from "../shared/choice";
import { formatDateTime, formatMoney } from "../shared/format";
import { useGuardedMutation } from "../shared/mutation";
import { useFailureToast } from "../shared/query";
import type { ScreenProps } from "../shared/screens";
import { useListScreen } from "../shared/useListScreen";
import { ConfirmDialog } from "../shared/ui/ConfirmDialog";
import { ListTable, type ListColumn } from "../shared/ui/ListTable";
import { PageHeader, TABLE_FITS_WINDOW } from "../shared/ui/table";
import { Button, Card } from "../shared/ui/primitives";

/** The number of units in a draft: the sum of its lines' quantities, unrounded. */
export function draftItemCount(draft: Pick<HeldOrderDraft, "lines">): number {
  return draft.lines.reduce((sum, line) => sum + line.quantity, 0);
}


export function HeldOrdersScreen(_props: ScreenProps<"HeldOrders">) {
  const navigate = useNavigate();
  const drafts = useQuery(heldOrderDraftsQuery());
  useFailureToast(drafts, "Failed to load held orders.");
  const rows = drafts.data;
  // The same draft while it is listed, else the first, else none.
  const [selectedId, setSelectedId] = useFollowedChoice(rows);
  const [confirming, setConfirming] = useState<HeldOrderDraft | null>(null);

  const list = useListScreen(rows, {
    searchFields: (d) => [d.name, d.payment_method_code ?? "", ...d.lines.map((l) => l.item.name)],
    sortAccessors: {
      name: (d) => d.name,
      items: (d) => draftItemCount(d),
      saved: (d) => d.created_at,
      total: (d) => d.total,
    },
  });

  const remove = useGuardedMutation({
    mutationFn: (draft: HeldOrderDraft) => deleteHeldOrderDraft(draft.id),
    invalidates: [heldOrderDraftsQuery().queryKey],
    successText: (_data, draft) => `${draft.name} removed.`,
  });

  const selected = rows?.find((d) => d.id === selectedId) ?? null;

  const columns: ListColumn<HeldOrderDraft>[] = [
    {
      key: "name",
      label: "Name",
      sortable: true,
      cell: (d) => (
        <button
          type="button"
          className="text-left focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
          aria-pressed={selectedId === d.id}
          onClick={(event) => {
            event.stopPropagation();
            setSelectedId(d.id);
          }}
        >
          <span className="block font-medium">{d.name}</span>
          <span className="block text-xs text-muted-foreground">{(d.payment_method_code ?? "").toUpperCase()}</span>
        </button>
      ),
    },
    { key: "items", label: "Items", sortable: true, align: "right", cell: (d) => <span className="tabular-nums">{draftItemCount(d)}</span> },
    { key: "saved", label: "Saved", sortable: true, className: "whitespace-nowrap", cell: (d) => formatDateTime(d.created_at) },
    { key: "total", label: "Total", sortable: true, align: "right", cell: (d) => <span className="tabular-nums">{formatMoney(d.total)}</span> },
  ];

  return (
    <div className="space-y-4">
      <PageHeader
        title="Drafts / Held Orders"
        description="Save unfinished carts, then load them back into checkout without rebuilding the order."
        actions={
          <Link
            to="/service-terminal"
            className="inline-flex h-9 items-center rounded-md border px-4 text-sm font-medium shadow-sm hover:bg-accent focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
          >
            Back to Checkout
          </Link>
        }
      />
      <div className="grid gap-4 lg:grid-cols-[minmax(0,1fr)_21rem]">
        <section className="min-w-0 space-y-2" aria-label="Saved carts">
          <div>
            <h2 className="font-semibold">Saved carts</h2>
            <p className="text-sm text-muted-foreground">Saved carts stay here until the cashier finishes the sale or removes the draft.</p>
          </div>
          <ListTable
            list={list}
            columns={columns}
            rowKey={(d) => d.id}
            loading={drafts.isFetching}
            loadingText="Loading held orders..."
            emptyText="No held orders yet. Save a cart from Checkout to see it here."
            searchPlaceholder="Search held orders or item names..."
            onRefresh={() => void drafts.refetch()}
            height={TABLE_FITS_WINDOW}
            onRowClick={(d) => setSelectedId(d.id)}
            selectedKey={selectedId}
          />
        </section>
        <Card
          className="h-fit space-y-3 p-4 lg:sticky lg:top-0 lg:max-h-[calc(100vh-7.5rem)] lg:overflow-y-auto"
          role="region"
          aria-label="Draft detail"
        >
          <div>
            <h2 className="font-semibold">Draft detail</h2>
            <p className="text-sm text-muted-foreground">Review the saved cart, then send it back to checkout when the customer is ready.</p>
          </div>
          {selected ? (
            <div className="space-y-3 text-sm">
              <div>
                <div className="text-base font-semibold break-words">{selected.name}</div>
                <div className="text-muted-foreground">Saved {formatDateTime(selected.created_at)}</div>
              </div>
              <dl className="grid grid-cols-2 gap-2">
                <div className="rounded-lg border p-2">
                  <dt className="text-xs text-muted-foreground">Payment method</dt>
                  <dd>{selected.payment_method_code ?? "-"}</dd>
                </div>
                <div className="rounded-lg border p-2">
                  <dt className="text-xs text-muted-foreground">Saved total</dt>
                  <dd className="tabular-nums">{formatMoney(selected.total)}</dd>
                </div>
              </dl>
              <div className="flex flex-wrap justify-end gap-2">
                <Button variant="outline" onClick={() => setConfirming(selected)}>
                  Delete Draft
                </Button>
                <Button onClick={() => navigate(`/service-terminal?heldOrderId=${encodeURIComponent(selected.id)}`)}>
                  Load to Checkout
                </Button>
              </div>
              <ul className="divide-y rounded-lg border empty:hidden" aria-label="Draft lines">
                {selected.lines.map((line, index) => (
                  <li key={index} className="flex justify-between gap-2 p-2">
                    <div className="min-w-0">
                      <div className="font-medium break-words">{line.item.name}</div>
                      <div className="text-xs text-muted-foreground tabular-nums">
                        {line.quantity} x {formatMoney(line.unit_price)}
                      </div>
                      {(line.selected_options ?? []).map((o) => (
                        <div key={o.id} className="text-xs text-muted-foreground">
                          {o.quantity} x {o.name}
                        </div>
                      ))}
                    </div>
                    <span className="shrink-0 tabular-nums">{formatMoney(line.quantity * line.unit_price)}</span>
                  </li>
                ))}
              </ul>
            </div>
          ) : (
            <p className="py-6 text-center text-sm text-muted-foreground">
              Select a held order to review its items and send it back to checkout.
            </p>
          )}
        </Card>
      </div>
      <ConfirmDialog
        open={confirming !== null}
        title="Delete held order?"
        description="This removes the saved cart from this terminal. The customer order will not be recoverable after this."
        confirmLabel="Delete Draft"
        working={remove.busy}
        onOpenChange={(open) => {
          if (!open && !remove.busy) setConfirming(null);
        }}
        onConfirm={() => {
          if (confirming) void remove.run(confirming).then(() => setConfirming(null));
        }}
      />
    </div>
  );
}
