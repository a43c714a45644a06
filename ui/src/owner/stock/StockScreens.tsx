// Stock counting (absolute quantities after a physical count) and the low-stock alerts.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { TriangleAlert } from "lucide-react";
import { toast } from "sonner";
import { setInventoryStock, type InventoryItem, type InventorySortKey } from "../../api";
import { inventoryPageQuery, lowStockAlertsQuery } from "../../api/queries";
import { NumberInput } from "../../shared/form";
import { useGuardedRowMutation } from "../../shared/mutation";
import { useFailureToast } from "../../shared/query";
import { useListScreen, useServerListScreen } from "../../shared/useListScreen";
import { ListTable } from "../../shared/ui/ListTable";
import { Badge, Button } from "../../shared/ui/primitives";
import { PageHeader } from "../../shared/ui/table";
import { countDecision } from "./stockRules";

export function StockCountScreen() {
  const [entries, setEntries] = useState<Record<number, string>>({});
  // The back end searches, sorts and pages the active items. "New Count" sorts by the stored stock, which every
  // count box starts from.
  const list = useServerListScreen(
    (request) => inventoryPageQuery(false, { ...request, sort: request.sort as InventorySortKey | undefined }),
    { sortKeys: { draft_count: "stock_qty" } },
  );
  const query = list.query;
  useFailureToast(query, "Failed to load items.");
  // Each row saves on its own: a second press of its button waits for its answer, the other rows stay free.
  const save = useGuardedRowMutation({
    mutationFn: ({ item, count }: { item: InventoryItem; count: number }) => setInventoryStock(item.id, count, "Manual stock count"),
    rowOf: ({ item }) => item.id,
    successText: (_answer, { item }) => `Stock updated for ${item.name}.`,
    onSuccess: () => query.refetch(),
    onError: (error) => {
      console.error(error);
      toast.error("Failed to save stock count.");
    },
  });

  const saveCount = (item: InventoryItem) => {
    const decision = countDecision(entries[item.id]);
    if (decision.kind === "skip") return;
    if (decision.kind === "refuse") {
      toast.error(decision.message);
      return;
    }
    void save.run({ item, count: decision.count });
  };

  return (
    <div className="space-y-4">
      <PageHeader title="Stock Counting" description="Set absolute stock quantities after physical count." />
      <ListTable
        list={list}
        rowKey={(item) => item.id}
        searchPlaceholder="Search item..."
        searchLabel="Search stock count items"
        onRefresh={() => void query.refetch()}
        // The count boxes stay while the list is loaded again after a save: only the first load shows nothing.
        loading={query.data === undefined}
        loadingText=""
        emptyText="No items found."
        columns={[
          {
            key: "name",
            label: "Item",
            sortable: true,
            cell: (item) => (
              <>
                <div className="font-medium">{item.name}</div>
                <div className="text-xs text-muted-foreground">{item.category}</div>
              </>
            ),
          },
          { key: "stock_qty", label: "Current Stock", sortable: true, className: "tabular-nums", cell: (item) => `${item.stock_qty} ${item.unit}` },
          {
            key: "draft_count",
            label: "New Count",
            sortable: true,
            className: "w-36",
            cell: (item) => (
              <NumberInput
                aria-label={`New count of ${item.name}`}
                className="h-8"
                value={entries[item.id] ?? String(item.stock_qty)}
                onValueChange={(text) => setEntries((current) => ({ ...current, [item.id]: text }))}
                onKeyDown={(event) => {
                  if (event.key === "Enter") event.preventDefault();
                }}
              />
            ),
          },
          {
            key: "action",
            label: "Action",
            align: "right",
            cell: (item) => (
              <Button size="sm" disabled={save.busyRow(item.id)} onClick={() => saveCount(item)}>
                {save.busyRow(item.id) ? "Saving..." : "Save Count"}
              </Button>
            ),
          },
        ]}
      />
    </div>
  );
}

export function LowStockAlertsScreen() {
  const query = useQuery(lowStockAlertsQuery());
  useFailureToast(query, "Failed to load low-stock alerts.");
  const list = useListScreen(query.data, {
    searchFields: (alert) => [alert.name, alert.unit],
    sortAccessors: {
      name: (alert) => alert.name,
      stock_qty: (alert) => alert.stock_qty,
      reorder_level: (alert) => alert.reorder_level,
    },
  });
  return (
    <div className="space-y-4">
      <PageHeader title="Low Stock Alerts" description="Items where current stock is at or below reorder level." />
      <ListTable
        list={list}
        rowKey={(alert) => alert.item_id}
        searchPlaceholder="Search low-stock items..."
        searchLabel="Search low stock items"
        onRefresh={() => void query.refetch()}
        loading={query.isFetching}
        loadingText="Loading alerts..."
        emptyText="No low-stock alerts."
        columns={[
          { key: "name", label: "Item", sortable: true, className: "font-medium", cell: (alert) => alert.name },
          {
            key: "stock_qty",
            label: "Current Stock",
            sortable: true,
            className: "tabular-nums",
            cell: (alert) => `${alert.stock_qty} ${alert.unit}`,
          },
          {
            key: "reorder_level",
            label: "Reorder Level",
            sortable: true,
            className: "tabular-nums",
            cell: (alert) => `${alert.reorder_level} ${alert.unit}`,
          },
          {
            key: "status",
            label: "Status",
            cell: () => (
              <Badge className="gap-1 border-transparent bg-destructive text-destructive-foreground">
                <TriangleAlert className="size-3" /> Reorder Needed
              </Badge>
            ),
          },
        ]}
      />
    </div>
  );
}
