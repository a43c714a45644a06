// The payment methods the checkout offers: display name, order, enabled flag and reference requirement.
import { useQuery } from "@tanstack/react-query";
import { toast } from "sonner";
import { savePaymentMethods } from "../../api";
import { paymentMethodsQuery } from "../../api/queries";
import type { PaymentMethodInput } from "../../api/types";
import { useZodForm } from "../../shared/form";
import { numberFromText } from "../../shared/number";
import { useGuardedMutation } from "../../shared/mutation";
import { useFailureToast } from "../../shared/query";
import { useListScreen } from "../../shared/useListScreen";
import { ListTable, type ListColumn } from "../../shared/ui/ListTable";
import { methodsForm, methodsSchema, type MethodRow } from "./methodsForm";
import { CheckCell, NumberCell, TableFormPage, TextCell, useTypedRows } from "./rowFields";

const WHOLE = { integer: true };

export function PaymentMethodsScreen() {
  const methods = useQuery(paymentMethodsQuery(true));
  useFailureToast(methods, "Failed to load payment methods.");
  // Every answer fills the table again; a sort order box shows its error as it is typed.
  const form = useZodForm(methodsSchema, {
    defaultValues: { rows: [] },
    values: methods.data ? methodsForm(methods.data) : undefined,
    mode: "onChange",
  });
  const rows = useTypedRows(form);
  const indexOf = new Map(rows.map((row, index) => [row.method_code, index]));
  const at = (row: MethodRow) => indexOf.get(row.method_code) ?? 0;
  const list = useListScreen(rows, {
    searchFields: (row) => [row.method_code, row.display_name],
    sortAccessors: {
      method_code: (row) => row.method_code,
      display_name: (row) => row.display_name,
      sort_order: (row) => numberFromText(row.sort_order, { emptyValue: 0 }) ?? 0,
      is_enabled: (row) => row.is_enabled,
      requires_reference: (row) => row.requires_reference,
    },
  });

  const save = useGuardedMutation({
    mutationFn: (input: PaymentMethodInput[]) => savePaymentMethods(input),
    successText: "Payment settings saved.",
    onSuccess: (saved) => form.reset(methodsForm(saved)),
    onError: (error) => {
      console.error("Failed to save payment settings.", error);
      toast.error("Failed to save payment settings.");
    },
  });

  const columns: ListColumn<MethodRow>[] = [
    { key: "method_code", label: "Code", sortable: true, cell: (row) => <span className="font-mono text-xs">{row.method_code}</span> },
    {
      key: "display_name",
      label: "Display Name",
      sortable: true,
      cell: (row) => <TextCell form={form} name={`rows.${at(row)}.display_name`} label={`Display name for ${row.method_code}`} />,
    },
    {
      key: "sort_order",
      label: "Sort Order",
      sortable: true,
      className: "w-32",
      cell: (row) => <NumberCell form={form} name={`rows.${at(row)}.sort_order`} label={`Sort order for ${row.method_code}`} rules={WHOLE} />,
    },
    {
      key: "is_enabled",
      label: "Enabled",
      sortable: true,
      align: "center",
      cell: (row) => <CheckCell form={form} name={`rows.${at(row)}.is_enabled`} label={`Enable ${row.display_name}`} />,
    },
    {
      key: "requires_reference",
      label: "Needs Reference",
      sortable: true,
      align: "center",
      cell: (row) => (
        <CheckCell form={form} name={`rows.${at(row)}.requires_reference`} label={`Require reference for ${row.display_name}`} />
      ),
    },
  ];

  return (
    // Nothing is sent while a sort order box holds an error; the error stays at its box.
    <TableFormPage
      title="Payment Methods"
      description="Configure cashier options for Cash, GCash, Maya, and Bank Transfer."
      saveLabel="Save Payment Settings"
      busy={save.busy}
      onSubmit={form.handleSubmit((values) => save.run(values.rows))}
    >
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
    </TableFormPage>
  );
}
