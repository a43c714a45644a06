// Receiving stock as purchase orders: the draft of lines being written, then the order received in one step,
// and the recent orders.
import { useMemo, useRef, useState } from "react";
import { Controller, type UseFormReturn } from "react-hook-form";
import { useQueries } from "@tanstack/react-query";
import { Plus, Trash2 } from "lucide-react";
import { toast } from "sonner";
import { createReceivedPurchaseOrder, type InventoryItem, type PurchaseOrder } from "../../api";
import { purchaseOrdersQuery, suppliersQuery } from "../../api/queries";
import { NumberInput, useZodForm } from "../../shared/form";
import { formatDateTime, formatMoney } from "../../shared/format";
import { swallowEnter } from "../../shared/keys";
import { useGuardedMutation } from "../../shared/mutation";
import { useFailureToast } from "../../shared/query";
import { useItemPicker } from "../../shared/itemPages";
import { useListScreen } from "../../shared/useListScreen";
import { cn } from "../../shared/ui/cn";
import { ListTable } from "../../shared/ui/ListTable";
import { Button, Input } from "../../shared/ui/primitives";
import { SelectField } from "../../shared/ui/SelectField";
import { SectionHeading } from "../../shared/ui/SectionHeading";
import { PageHeader } from "../../shared/ui/table";
import {
  draftTotal,
  lineTotal,
  newPurchaseLineForm,
  purchaseLineSchema,
  type DraftLine,
  type PurchaseLineForm,
} from "./purchaseDraft";

/** How many recent orders the screen lists. */
const RECENT_ORDERS = 30;
/** What a received order loads again: the suppliers and the recent orders. */
const DATA_KEYS = [suppliersQuery("").queryKey, purchaseOrdersQuery(RECENT_ORDERS).queryKey];

/** The data of the screen: the suppliers and the recent orders, each its own read. */
function usePurchaseData() {
  const [suppliersRead, ordersRead] = useQueries({ queries: [suppliersQuery(""), purchaseOrdersQuery(RECENT_ORDERS)] });
  useFailureToast(
    {
      error: suppliersRead.error ?? ordersRead.error,
      errorUpdatedAt: Math.max(suppliersRead.errorUpdatedAt, ordersRead.errorUpdatedAt),
    },
    "Failed to load purchase order data.",
  );
  const suppliersData = suppliersRead.data;
  const suppliers = useMemo(() => suppliersData ?? [], [suppliersData]);
  const refetch = () => Promise.all([suppliersRead.refetch(), ordersRead.refetch()]);
  return { orders: ordersRead.data, suppliers, refetch };
}

export function PurchaseOrdersScreen() {
  const { orders, suppliers, refetch } = usePurchaseData();
  // The item picker asks the back end as the owner types; a line may name the items it found.
  const itemOption = (item: InventoryItem) => ({ value: String(item.id), label: `${item.name} [${item.category}]` });
  const picker = useItemPicker(false, itemOption);
  const itemOf = picker.item;
  const schema = useMemo(() => purchaseLineSchema(itemOf), [itemOf]);
  const form = useZodForm(schema, { defaultValues: newPurchaseLineForm() });
  const values = form.watch();
  const [lines, setLines] = useState<DraftLine[]>([]);
  const lineKeys = useRef(0);

  const lineList = useListScreen(lines, {
    initialPageSize: 10,
    sortAccessors: {
      item_name: (line) => line.item_name,
      quantity: (line) => line.quantity,
      unit_cost: (line) => line.unit_cost,
      line_total: (line) => lineTotal(line),
    },
  });
  const orderList = useListScreen(orders, {
    searchFields: (order) => [order.reference_no, order.supplier_name ?? "", order.status],
    dateOf: (order) => order.created_at,
    sortAccessors: {
      reference_no: (order) => order.reference_no,
      supplier_name: (order) => order.supplier_name,
      status: (order) => order.status,
      created_at: (order) => order.created_at,
      total_cost: (order) => order.total_cost,
    },
  });

  const supplierOptions = [
    { value: "", label: "No supplier", keywords: "none no supplier" },
    ...suppliers.map((supplier) => ({
      value: String(supplier.id),
      label: supplier.name,
      keywords: [supplier.name, supplier.contact_person ?? "", supplier.phone ?? "", supplier.email ?? ""].join(" "),
    })),
  ];
  const itemOptions = [{ value: "", label: "Select item", keywords: "select item" }];
  const chosenItem = itemOf(values.item_id);

  const chooseItem = (value: string) => {
    form.setValue("item_id", value);
    const item = itemOf(value);
    if (item) form.setValue("unit_cost", String(item.cost_price ?? 0));
  };

  // "Add": the line joins the draft, or the first refusal shows (the refused boxes are marked).
  const addLine = form.handleSubmit(
    ({ item, quantity, unitCost }) => {
      lineKeys.current += 1;
      const line: DraftLine = { key: lineKeys.current, item_id: item.id, item_name: item.name, quantity, unit_cost: unitCost };
      setLines((current) => [...current, line]);
      form.setValue("quantity", "1");
      form.setValue("unit_cost", String(item.cost_price ?? 0));
    },
    (errors) => {
      const first = errors.item_id ?? errors.quantity ?? errors.unit_cost;
      if (first?.message) toast.error(first.message);
    },
  );

  const receive = useGuardedMutation({
    mutationFn: ({ draft, supplierId, notes }: { draft: DraftLine[]; supplierId: string; notes: string }) =>
      createReceivedPurchaseOrder(
        supplierId === "" ? null : Number(supplierId),
        notes === "" ? null : notes,
        draft.map((line) => ({ item_id: line.item_id, quantity: line.quantity, unit_cost: line.unit_cost })),
      ),
    invalidates: DATA_KEYS,
    successText: "Purchase order received and stock updated.",
    onSuccess: () => {
      setLines([]);
      form.setValue("notes", "");
    },
    onError: (error) => {
      console.error(error);
      toast.error("Failed to create purchase order.");
    },
  });
  const submit = () => {
    if (lines.length === 0) toast.error("Add at least one line.");
    else void receive.run({ draft: lines, supplierId: form.getValues("supplier_id"), notes: form.getValues("notes") });
  };

  return (
    <div className="space-y-6">
      <PageHeader title="Purchase Orders" description="Receive incoming stock and automatically update inventory." />
      <section className="space-y-4 rounded-xl border bg-card p-5 shadow-sm">
        <SectionHeading title="Receive Stock" text="Build a draft receiving list, then post it to inventory in one step." />
        <div className="grid gap-3 lg:grid-cols-[1fr_1fr_auto]" onKeyDown={swallowEnter}>
          <SelectField
            label="Supplier"
            value={values.supplier_id}
            onChange={(value) => form.setValue("supplier_id", value)}
            options={supplierOptions}
            placeholder="No supplier"
            searchPlaceholder="Type supplier name..."
          />
          <SelectField
            label="Item"
            value={values.item_id}
            onChange={chooseItem}
            options={itemOptions}
            found={picker.search}
            // The chosen item stays named after the list closes and after "Add".
            selectedLabel={chosenItem ? itemOption(chosenItem).label : undefined}
            placeholder="Select item"
            searchPlaceholder="Type item name..."
          />
          <div className="flex items-end gap-2">
            <LineNumberBox form={form} name="quantity" label="Purchase quantity" placeholder="Qty" className="w-20" />
            <LineNumberBox form={form} name="unit_cost" label="Purchase unit cost" placeholder="Unit cost" className="w-28" />
            <Button variant="outline" onClick={() => void addLine()}>
              <Plus /> Add
            </Button>
          </div>
        </div>
        <Input aria-label="Purchase order notes" placeholder="Notes (optional)" {...form.register("notes")} onKeyDown={swallowEnter} />
        <SectionHeading
          size="sm"
          title="Draft Lines"
          text="Review the receiving lines before marking the order as received."
        />
        <ListTable
          list={lineList}
          rowKey={(line) => line.key}
          searchable={false}
          height="auto"
          statusRowClassName="h-16"
          loading={false}
          loadingText=""
          emptyText="No lines added."
          columns={[
            { key: "item_name", label: "Item", sortable: true, cell: (line) => line.item_name },
            { key: "quantity", label: "Qty", sortable: true, className: "tabular-nums", cell: (line) => line.quantity },
            {
              key: "unit_cost",
              label: "Unit Cost",
              sortable: true,
              className: "whitespace-nowrap tabular-nums",
              cell: (line) => formatMoney(line.unit_cost),
            },
            {
              key: "line_total",
              label: "Line Total",
              sortable: true,
              align: "right",
              className: "whitespace-nowrap tabular-nums",
              cell: (line) => formatMoney(lineTotal(line)),
            },
            {
              key: "remove",
              label: "",
              align: "right",
              className: "w-12",
              cell: (line) => (
                <Button
                  variant="ghost"
                  size="icon"
                  aria-label={`Remove line ${line.item_name}`}
                  disabled={receive.busy}
                  onClick={() => setLines((current) => current.filter((other) => other.key !== line.key))}
                >
                  <Trash2 />
                </Button>
              ),
            },
          ]}
        />
        <div className="flex flex-wrap items-center justify-between gap-3">
          <span className="font-semibold tabular-nums">Draft Total: {formatMoney(draftTotal(lines))}</span>
          <Button disabled={receive.busy} onClick={submit}>
            {receive.busy ? "Submitting..." : "Mark as Received"}
          </Button>
        </div>
      </section>
      <section className="space-y-3">
        <SectionHeading
          size="lg"
          title="Recent Purchase Orders"
          text="Search past receiving records and filter them by a date range."
        />
        <ListTable
          list={orderList}
          rowKey={(order: PurchaseOrder) => order.id}
          searchPlaceholder="Search reference, supplier, status..."
          searchLabel="Search purchase orders"
          onRefresh={() => void refetch()}
          dateRange
          loading={false}
          loadingText=""
          emptyText="No purchase orders yet."
          columns={[
            { key: "reference_no", label: "Reference", sortable: true, className: "font-medium", cell: (order) => order.reference_no },
            { key: "supplier_name", label: "Supplier", sortable: true, cell: (order) => order.supplier_name ?? "N/A" },
            { key: "status", label: "Status", sortable: true, cell: (order) => order.status },
            { key: "created_at", label: "Created At", sortable: true, cell: (order) => formatDateTime(order.created_at) },
            {
              key: "total_cost",
              label: "Total",
              sortable: true,
              align: "right",
              className: "whitespace-nowrap tabular-nums",
              cell: (order) => formatMoney(order.total_cost),
            },
          ]}
        />
      </section>
    </div>
  );
}

/** A number box of the line being written, without a visible label (the row is compact); red while refused. */
function LineNumberBox({
  form,
  name,
  label,
  placeholder,
  className,
}: {
  form: UseFormReturn<PurchaseLineForm, unknown, unknown>;
  name: "quantity" | "unit_cost";
  label: string;
  placeholder: string;
  className: string;
}) {
  return (
    <Controller
      control={form.control}
      name={name}
      render={({ field, fieldState }) => (
        <div className={cn("shrink-0", className)}>
          <NumberInput
            ref={field.ref}
            aria-label={label}
            aria-invalid={fieldState.invalid || undefined}
            placeholder={placeholder}
            value={field.value}
            onValueChange={field.onChange}
            onBlur={field.onBlur}
          />
        </div>
      )}
    />
  );
}
