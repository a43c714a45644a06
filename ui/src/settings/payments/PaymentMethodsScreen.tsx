// The payment methods the checkout offers: display name, order, enabled flag and reference requirement.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { toast } from "sonner";
import { listPaymentMethods, savePaymentMethods } from "../../api";
import type { PaymentMethod } from "../../api/types";
import { NumberInput } from "../../shared/form";
import { numberBoxError } from "../../shared/formChecks";
import { numberOrZero } from "../../shared/numberText";
import { useGuardedMutation } from "../../shared/mutation";
import { commandKey, useFailureToast } from "../../shared/query";
import { useDraftRows } from "../../shared/useDraft";
import { useListScreen } from "../../shared/useListScreen";
import { ListTable, type ListColumn } from "../../shared/ui/ListTable";
import { Button, Input } from "../../shared/ui/primitives";
import { CheckBox } from "../../shared/ui/sections";
import { PageHeader } from "../../shared/ui/table";

const WHOLE = { integer: true };

export function PaymentMethodsScreen() {
  const methods = useQuery({ queryKey: commandKey("list_payment_methods", { includeDisabled: true }), queryFn: () => listPaymentMethods(true) });
  useFailureToast(methods, "Failed to load payment methods.");
  const draft = useDraftRows(methods, (row) => row.method_code);
  // The sort order boxes' typed texts by method; a row takes a typed whole number at once (blank is 0).
  const [sortTexts, setSortTexts] = useState<Record<string, string>>({});
  const sortError = (code: string) => (code in sortTexts ? numberBoxError(sortTexts[code], WHOLE) : null);
  const editSortOrder = (code: string, text: string) => {
    setSortTexts((current) => ({ ...current, [code]: text }));
    if (!numberBoxError(text, WHOLE)) draft.edit(code, { sort_order: numberOrZero(text) ?? 0 });
  };
  const list = useListScreen(draft.rows, {
    searchFields: (row) => [row.method_code, row.display_name],
    sortAccessors: {
      method_code: (row) => row.method_code,
      display_name: (row) => row.display_name,
      sort_order: (row) => row.sort_order,
      is_enabled: (row) => row.is_enabled,
      requires_reference: (row) => row.requires_reference,
    },
  });

  const save = useGuardedMutation({
    mutationFn: (rows: PaymentMethod[]) =>
      savePaymentMethods(
        rows.map((row) => ({
          method_code: row.method_code,
          display_name: row.display_name,
          is_enabled: row.is_enabled,
          requires_reference: row.requires_reference,
          sort_order: row.sort_order,
          metadata_json: row.metadata_json,
        })),
      ),
    onSuccess: (saved) => {
      draft.setRows(saved);
      setSortTexts({});
      toast.success("Payment settings saved.");
    },
    onError: (error) => {
      console.error("Failed to save payment settings.", error);
      toast.error("Failed to save payment settings.");
    },
  });

  const columns: ListColumn<PaymentMethod>[] = [
    { key: "method_code", label: "Code", sortable: true, cell: (row) => <span className="font-mono text-xs">{row.method_code}</span> },
    {
      key: "display_name",
      label: "Display Name",
      sortable: true,
      cell: (row) => (
        <Input
          aria-label={`Display name for ${row.method_code}`}
          value={row.display_name}
          onChange={(event) => draft.edit(row.method_code, { display_name: event.target.value })}
        />
      ),
    },
    {
      key: "sort_order",
      label: "Sort Order",
      sortable: true,
      className: "w-32",
      cell: (row) => {
        const error = sortError(row.method_code);
        const errorId = `sort-order-error-${row.method_code}`;
        return (
          <div className="space-y-1">
            <NumberInput
              aria-label={`Sort order for ${row.method_code}`}
              rules={WHOLE}
              value={sortTexts[row.method_code] ?? String(row.sort_order)}
              onValueChange={(text) => editSortOrder(row.method_code, text)}
              aria-invalid={error ? true : undefined}
              aria-describedby={error ? errorId : undefined}
            />
            {error ? (
              <p id={errorId} className="text-xs text-destructive">
                {error}
              </p>
            ) : null}
          </div>
        );
      },
    },
    {
      key: "is_enabled",
      label: "Enabled",
      sortable: true,
      align: "center",
      cell: (row) => (
        <CheckBox label={`Enable ${row.display_name}`} checked={row.is_enabled} onChange={(checked) => draft.edit(row.method_code, { is_enabled: checked })} />
      ),
    },
    {
      key: "requires_reference",
      label: "Needs Reference",
      sortable: true,
      align: "center",
      cell: (row) => (
        <CheckBox
          label={`Require reference for ${row.display_name}`}
          checked={row.requires_reference}
          onChange={(checked) => draft.edit(row.method_code, { requires_reference: checked })}
        />
      ),
    },
  ];

  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title="Payment Methods"
        description="Configure cashier options for Cash, GCash, Maya, and Bank Transfer."
        actions={
          <Button
            disabled={save.busy}
            onClick={() => {
              // Nothing is sent while a sort order box holds an error; the error stays at its box.
              if (draft.rows.some((row) => sortError(row.method_code))) return;
              void save.run(draft.rows);
            }}
          >
            {save.busy ? "Saving..." : "Save Payment Settings"}
          </Button>
        }
      />
      <ListTable
        list={list}
        columns={columns}
        rowKey={(row) => row.method_code}
        loading={methods.isPending}
        loadingText="Loading payment methods..."
        emptyText="No payment methods configured."
        searchPlaceholder="Search payment methods..."
        searchLabel="Search payment methods"
        onRefresh={() => void methods.refetch()}
      />
    </div>
  );
}
