// Stock counting (absolute quantities after a physical count) and the low-stock alerts.
import { useCallback, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { TriangleAlert } from "lucide-react";
import { toast } from "sonner";
import {
  listInventoryItems,
  listLowStockAlerts,
  setInventoryStock,
  type InventoryItem,
  type LowStockAlert,
} from "../../api";
import { filterRows } from "../../shared/table";
import { Badge, Button } from "../../shared/ui/primitives";
import {
  PageHeader,
  Pagination,
  SortHeader,
  Table,
  TableBody,
  TableCard,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
} from "../../shared/ui/table";
import { NumberBox, useListView, useOnePressPerRow } from "../kit";
import { countDecision, draftCountValue } from "./stockRules";

function filterCountItems(items: readonly InventoryItem[], search: string): InventoryItem[] {
  const needle = search.trim().toLowerCase();
  if (needle === "") return [...items];
  return items.filter((item) =>
    [item.name, item.category, item.sku ?? ""].some((field) => field.toLowerCase().includes(needle)),
  );
}

export function StockCountScreen() {
  const query = useQuery({
    queryKey: ["owner", "stock-count"],
    queryFn: async () => {
      try {
        return await listInventoryItems("", false);
      } catch (error) {
        console.error(error);
        toast.error("Failed to load items.");
        throw error;
      }
    },
  });
  const items = query.data ?? [];
  const [entries, setEntries] = useState<Record<number, string>>({});
  const accessors = {
    name: (item: InventoryItem) => item.name,
    stock_qty: (item: InventoryItem) => item.stock_qty,
    draft_count: (item: InventoryItem) => draftCountValue(entries[item.id], item.stock_qty),
  };
  const view = useListView(items, filterCountItems, accessors);
  const [savingRow, runRow] = useOnePressPerRow();
  const reload = useCallback(() => void query.refetch(), [query]);

  const saveCount = (item: InventoryItem) => {
    const decision = countDecision(entries[item.id]);
    if (decision.kind === "skip") return;
    if (decision.kind === "refuse") {
      toast.error(decision.message);
      return;
    }
    void runRow(item.id, async () => {
      try {
        await setInventoryStock(item.id, decision.count, "Manual stock count");
        toast.success(`Stock updated for ${item.name}.`);
        reload();
      } catch (error) {
        console.error(error);
        toast.error("Failed to save stock count.");
      }
    });
  };

  return (
    <div className="space-y-4">
      <PageHeader title="Stock Counting" description="Set absolute stock quantities after physical count." />
      <TableCard
        searchValue={view.search}
        onSearchChange={view.setSearch}
        searchPlaceholder="Search item..."
        searchLabel="Search stock count items"
        onRefresh={reload}
        table={
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>
                  <SortHeader label="Item" columnKey="name" sort={view.sort} onSort={view.onSort} />
                </TableHead>
                <TableHead>
                  <SortHeader label="Current Stock" columnKey="stock_qty" sort={view.sort} onSort={view.onSort} />
                </TableHead>
                <TableHead>
                  <SortHeader label="New Count" columnKey="draft_count" sort={view.sort} onSort={view.onSort} />
                </TableHead>
                <TableHead className="text-right">Action</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {query.data !== undefined && view.shown.length === 0 ? (
                <TableRow>
                  <TableCell colSpan={4} className="h-24 text-center text-muted-foreground">
                    No items found.
                  </TableCell>
                </TableRow>
              ) : (
                view.shown.map((item) => (
                  <TableRow key={item.id}>
                    <TableCell>
                      <div className="font-medium">{item.name}</div>
                      <div className="text-xs text-muted-foreground">{item.category}</div>
                    </TableCell>
                    <TableCell className="tabular-nums">
                      {item.stock_qty} {item.unit}
                    </TableCell>
                    <TableCell className="w-36">
                      <NumberBox
                        aria-label={`New count of ${item.name}`}
                        className="h-8"
                        value={entries[item.id] ?? String(item.stock_qty)}
                        onChange={(event) => {
                          const text = event.target.value;
                          setEntries((current) => ({ ...current, [item.id]: text }));
                        }}
                        onKeyDown={(event) => {
                          if (event.key === "Enter") event.preventDefault();
                        }}
                      />
                    </TableCell>
                    <TableCell className="text-right">
                      <Button size="sm" disabled={savingRow === item.id} onClick={() => saveCount(item)}>
                        {savingRow === item.id ? "Saving..." : "Save Count"}
                      </Button>
                    </TableCell>
                  </TableRow>
                ))
              )}
            </TableBody>
          </Table>
        }
        footer={
          <Pagination
            page={view.page}
            pageSize={view.pageSize}
            totalItems={view.total}
            onPageChange={view.setPage}
            onPageSizeChange={view.setPageSize}
          />
        }
      />
    </div>
  );
}

const ALERT_ACCESSORS = {
  name: (alert: LowStockAlert) => alert.name,
  stock_qty: (alert: LowStockAlert) => alert.stock_qty,
  reorder_level: (alert: LowStockAlert) => alert.reorder_level,
};

const filterAlerts = (alerts: readonly LowStockAlert[], search: string) =>
  filterRows(alerts, search, (alert) => [alert.name, alert.unit]);

export function LowStockAlertsScreen() {
  const query = useQuery({
    queryKey: ["owner", "low-stock-alerts"],
    queryFn: async () => {
      try {
        return await listLowStockAlerts();
      } catch (error) {
        console.error(error);
        toast.error("Failed to load low-stock alerts.");
        throw error;
      }
    },
  });
  const view = useListView(query.data ?? [], filterAlerts, ALERT_ACCESSORS);
  return (
    <div className="space-y-4">
      <PageHeader title="Low Stock Alerts" description="Items where current stock is at or below reorder level." />
      <TableCard
        searchValue={view.search}
        onSearchChange={view.setSearch}
        searchPlaceholder="Search low-stock items..."
        searchLabel="Search low stock items"
        onRefresh={() => void query.refetch()}
        table={
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>
                  <SortHeader label="Item" columnKey="name" sort={view.sort} onSort={view.onSort} />
                </TableHead>
                <TableHead>
                  <SortHeader label="Current Stock" columnKey="stock_qty" sort={view.sort} onSort={view.onSort} />
                </TableHead>
                <TableHead>
                  <SortHeader label="Reorder Level" columnKey="reorder_level" sort={view.sort} onSort={view.onSort} />
                </TableHead>
                <TableHead>Status</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {query.isFetching ? (
                <TableRow>
                  <TableCell colSpan={4} className="h-24 text-center text-muted-foreground">
                    Loading alerts...
                  </TableCell>
                </TableRow>
              ) : view.shown.length === 0 ? (
                <TableRow>
                  <TableCell colSpan={4} className="h-24 text-center text-muted-foreground">
                    No low-stock alerts.
                  </TableCell>
                </TableRow>
              ) : (
                view.shown.map((alert) => (
                  <TableRow key={alert.item_id}>
                    <TableCell className="font-medium">{alert.name}</TableCell>
                    <TableCell className="tabular-nums">
                      {alert.stock_qty} {alert.unit}
                    </TableCell>
                    <TableCell className="tabular-nums">
                      {alert.reorder_level} {alert.unit}
                    </TableCell>
                    <TableCell>
                      <Badge className="gap-1 border-transparent bg-destructive text-white">
                        <TriangleAlert className="size-3" /> Reorder Needed
                      </Badge>
                    </TableCell>
                  </TableRow>
                ))
              )}
            </TableBody>
          </Table>
        }
        footer={
          <Pagination
            page={view.page}
            pageSize={view.pageSize}
            totalItems={view.total}
            onPageChange={view.setPage}
            onPageSizeChange={view.setPageSize}
          />
        }
      />
    </div>
  );
}
