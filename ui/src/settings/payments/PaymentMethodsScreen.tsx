// The payment methods the checkout offers: display name, order, enabled flag and reference requirement.
import { toast } from "sonner";
import { listPaymentMethods, savePaymentMethods } from "../../api";
import type { PaymentMethod } from "../../api/types";
import { filterRows } from "../../shared/table";
import { Button, Input } from "../../shared/ui/primitives";
import { PageHeader, Pagination, SortHeader, Table, TableBody, TableCard, TableCell, TableHead, TableHeader, TableRow } from "../../shared/ui/table";
import { useGuardedAction, useLoadedList, useOnOpen } from "../../service/screenHooks";
import { useTableState } from "../../service/tableState";
import { readAmountText } from "../../shared/centavos";

const SORT_ACCESSORS = {
  method_code: (row: PaymentMethod) => row.method_code,
  display_name: (row: PaymentMethod) => row.display_name,
  sort_order: (row: PaymentMethod) => row.sort_order,
  is_enabled: (row: PaymentMethod) => row.is_enabled,
  requires_reference: (row: PaymentMethod) => row.requires_reference,
};

/** A sort order field's text as a number: blank is 0 (a fraction is left for the back end to refuse). */
function sortOrderFrom(text: string): number {
  const value = readAmountText(text);
  return Number.isFinite(value) ? value : 0;
}

export function PaymentMethodsScreen() {
  const list = useLoadedList(() => listPaymentMethods(true), "Failed to load payment methods.");
  useOnOpen(() => void list.reload());
  const save = useGuardedAction();
  const table = useTableState();

  const edit = (code: string, change: Partial<PaymentMethod>) =>
    list.setRows((rows) => rows.map((row) => (row.method_code === code ? { ...row, ...change } : row)));

  const filtered = filterRows(list.rows, table.search, (row) => [row.method_code, row.display_name]);
  const { current, pageItems } = table.view(filtered, SORT_ACCESSORS);

  const onSave = () =>
    save.run(async () => {
      try {
        const saved = await savePaymentMethods(
          list.rows.map((row) => ({
            method_code: row.method_code,
            display_name: row.display_name,
            is_enabled: row.is_enabled,
            requires_reference: row.requires_reference,
            sort_order: row.sort_order,
            metadata_json: row.metadata_json,
          })),
        );
        list.setRows(saved);
        toast.success("Payment settings saved.");
      } catch (error) {
        console.error("Failed to save payment settings.", error);
        toast.error("Failed to save payment settings.");
      }
    });

  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title="Payment Methods"
        description="Configure cashier options for Cash, GCash, Maya, and Bank Transfer."
        actions={
          <Button disabled={save.busy} onClick={() => void onSave()}>
            {save.busy ? "Saving..." : "Save Payment Settings"}
          </Button>
        }
      />
      <TableCard
        searchValue={table.search}
        onSearchChange={table.setSearch}
        searchPlaceholder="Search payment methods..."
        searchLabel="Search payment methods"
        onRefresh={() => void list.reload()}
        table={
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead><SortHeader label="Code" columnKey="method_code" sort={table.sort} onSort={table.onSort} /></TableHead>
                <TableHead><SortHeader label="Display Name" columnKey="display_name" sort={table.sort} onSort={table.onSort} /></TableHead>
                <TableHead><SortHeader label="Sort Order" columnKey="sort_order" sort={table.sort} onSort={table.onSort} /></TableHead>
                <TableHead><SortHeader label="Enabled" columnKey="is_enabled" sort={table.sort} onSort={table.onSort} align="center" /></TableHead>
                <TableHead>
                  <SortHeader label="Needs Reference" columnKey="requires_reference" sort={table.sort} onSort={table.onSort} align="center" />
                </TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {pageItems.length === 0 ? (
                <TableRow>
                  <TableCell colSpan={5} className="py-8 text-center text-muted-foreground">No payment methods configured.</TableCell>
                </TableRow>
              ) : (
                pageItems.map((row) => (
                  <TableRow key={row.method_code}>
                    <TableCell className="font-mono text-xs">{row.method_code}</TableCell>
                    <TableCell>
                      <Input
                        aria-label={`Display name for ${row.method_code}`}
                        value={row.display_name}
                        onChange={(event) => edit(row.method_code, { display_name: event.target.value })}
                      />
                    </TableCell>
                    <TableCell className="w-32">
                      <Input
                        aria-label={`Sort order for ${row.method_code}`}
                        type="number"
                        step={1}
                        value={String(row.sort_order)}
                        onChange={(event) => edit(row.method_code, { sort_order: sortOrderFrom(event.target.value) })}
                      />
                    </TableCell>
                    <TableCell className="text-center">
                      <input
                        type="checkbox"
                        className="size-4 accent-primary"
                        aria-label={`Enable ${row.display_name}`}
                        checked={row.is_enabled}
                        onChange={(event) => edit(row.method_code, { is_enabled: event.target.checked })}
                      />
                    </TableCell>
                    <TableCell className="text-center">
                      <input
                        type="checkbox"
                        className="size-4 accent-primary"
                        aria-label={`Require reference for ${row.display_name}`}
                        checked={row.requires_reference}
                        onChange={(event) => edit(row.method_code, { requires_reference: event.target.checked })}
                      />
                    </TableCell>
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
          />
        }
      />
    </div>
  );
}
