// Receiving stock as purchase orders, and the supplier records they name.
import { useMemo, useRef, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Plus, Trash2 } from "lucide-react";
import { toast } from "sonner";
import { z } from "zod";
import {
  createReceivedPurchaseOrder,
  createSupplier,
  deleteSupplier,
  listPurchaseOrders,
  listSuppliers,
  updateSupplier,
  type PurchaseOrder,
  type Supplier,
  type SupplierInput,
} from "../../api";
import { NumberInput, useZodForm } from "../../shared/form";
import { formatDateTime, formatMoney } from "../../shared/format";
import { swallowEnter } from "../../shared/keys";
import { useGuardedMutation } from "../../shared/mutation";
import { commandKey, useFailureToast } from "../../shared/query";
import { DeleteRecordDialog, nameColumn, recordActionsColumn, useRecordActions } from "../../shared/records";
import { useListScreen } from "../../shared/useListScreen";
import { CheckField } from "../../shared/ui/CheckField";
import { ListTable } from "../../shared/ui/ListTable";
import { Modal } from "../../shared/ui/Modal";
import { Button, Input } from "../../shared/ui/primitives";
import { SelectField } from "../../shared/ui/SelectField";
import { SectionHeading } from "../../shared/ui/SectionHeading";
import { PageHeader } from "../../shared/ui/table";
import { trimmedOrNull } from "../../shared/text";
import { useItemPicker } from "../../shared/itemPages";
import { draftTotal, lineDecision, lineTotal, type DraftLine } from "../stock/stockRules";

const ORDERS_KEY = commandKey("list_purchase_orders");

export function PurchaseOrdersScreen() {
  const query = useQuery({
    queryKey: ORDERS_KEY,
    queryFn: async () => {
      const [suppliers, orders] = await Promise.all([listSuppliers(""), listPurchaseOrders(30)]);
      return { suppliers, orders };
    },
  });
  useFailureToast(query, "Failed to load purchase order data.");
  // The item picker asks the back end as the owner types.
  const picker = useItemPicker(false, (item) => ({ value: String(item.id), label: `${item.name} [${item.category}]` }));
  const suppliers = useMemo(() => query.data?.suppliers ?? [], [query.data]);

  const [supplierId, setSupplierId] = useState("");
  const [itemId, setItemId] = useState("");
  const [quantity, setQuantity] = useState("1");
  const [unitCost, setUnitCost] = useState("0");
  const [notes, setNotes] = useState("");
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
  const orderList = useListScreen(query.data?.orders, {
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

  const chooseItem = (value: string) => {
    setItemId(value);
    const item = picker.item(value);
    if (item) setUnitCost(String(item.cost_price ?? 0));
  };

  const addLine = () => {
    const item = picker.item(itemId);
    const decision = lineDecision(item, quantity, unitCost);
    if (decision.kind === "refuse" || !item) {
      toast.error(decision.kind === "refuse" ? decision.message : "Select an item first.");
      return;
    }
    lineKeys.current += 1;
    const line: DraftLine = {
      key: lineKeys.current,
      item_id: item.id,
      item_name: item.name,
      quantity: decision.quantity,
      unit_cost: decision.unitCost,
    };
    setLines((current) => [...current, line]);
    setQuantity("1");
    setUnitCost(String(item.cost_price ?? 0));
  };

  const receive = useGuardedMutation({
    mutationFn: (draft: DraftLine[]) =>
      createReceivedPurchaseOrder(
        supplierId === "" ? null : Number(supplierId),
        notes === "" ? null : notes,
        draft.map((line) => ({ item_id: line.item_id, quantity: line.quantity, unit_cost: line.unit_cost })),
      ),
    invalidates: [ORDERS_KEY],
    successText: "Purchase order received and stock updated.",
    onSuccess: () => {
      setLines([]);
      setNotes("");
    },
    onError: (error) => {
      console.error(error);
      toast.error("Failed to create purchase order.");
    },
  });
  const submit = () => {
    if (lines.length === 0) toast.error("Add at least one line.");
    else void receive.run(lines);
  };

  return (
    <div className="space-y-6">
      <PageHeader title="Purchase Orders" description="Receive incoming stock and automatically update inventory." />
      <section className="space-y-4 rounded-xl border bg-card p-5 shadow-sm">
        <SectionHeading title="Receive Stock" text="Build a draft receiving list, then post it to inventory in one step." />
        <div className="grid gap-3 lg:grid-cols-[1fr_1fr_auto]" onKeyDown={swallowEnter}>
          <SelectField
            label="Supplier"
            value={supplierId}
            onChange={setSupplierId}
            options={supplierOptions}
            placeholder="No supplier"
            searchPlaceholder="Type supplier name..."
          />
          <SelectField
            label="Item"
            value={itemId}
            onChange={chooseItem}
            options={itemOptions}
            found={picker.search}
            placeholder="Select item"
            searchPlaceholder="Type item name..."
          />
          <div className="flex items-end gap-2">
            <div className="w-20 shrink-0">
              <NumberInput aria-label="Purchase quantity" placeholder="Qty" value={quantity} onValueChange={setQuantity} />
            </div>
            <div className="w-28 shrink-0">
              <NumberInput aria-label="Purchase unit cost" placeholder="Unit cost" value={unitCost} onValueChange={setUnitCost} />
            </div>
            <Button variant="outline" onClick={addLine}>
              <Plus /> Add
            </Button>
          </div>
        </div>
        <Input
          aria-label="Purchase order notes"
          placeholder="Notes (optional)"
          value={notes}
          onChange={(event) => setNotes(event.target.value)}
          onKeyDown={swallowEnter}
        />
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
          onRefresh={() => void query.refetch()}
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

// ---- suppliers ----

const supplierSchema = z.object({
  name: z.string(),
  contact_person: z.string(),
  phone: z.string(),
  email: z.string(),
  address: z.string(),
  notes: z.string(),
  is_active: z.boolean(),
});

type SupplierForm = z.infer<typeof supplierSchema>;

const EMPTY_SUPPLIER: SupplierForm = {
  name: "",
  contact_person: "",
  phone: "",
  email: "",
  address: "",
  notes: "",
  is_active: true,
};

function supplierFormFrom(supplier: Supplier): SupplierForm {
  return {
    name: supplier.name,
    contact_person: supplier.contact_person ?? "",
    phone: supplier.phone ?? "",
    email: supplier.email ?? "",
    address: supplier.address ?? "",
    notes: supplier.notes ?? "",
    is_active: supplier.is_active,
  };
}

function supplierPayload(form: SupplierForm): SupplierInput {
  return {
    name: form.name,
    contact_person: trimmedOrNull(form.contact_person),
    phone: trimmedOrNull(form.phone),
    email: trimmedOrNull(form.email),
    address: trimmedOrNull(form.address),
    notes: trimmedOrNull(form.notes),
    is_active: form.is_active,
  };
}

export function SuppliersScreen() {
  const key = commandKey("list_suppliers");
  const query = useQuery({ queryKey: key, queryFn: () => listSuppliers("") });
  useFailureToast(query, "Failed to load suppliers.");
  const list = useListScreen(query.data, {
    searchFields: (supplier) => [supplier.name, supplier.contact_person ?? "", supplier.phone ?? ""],
    sortAccessors: {
      name: (supplier) => supplier.name,
      contact_person: (supplier) => supplier.contact_person,
      phone: (supplier) => supplier.phone,
      email: (supplier) => supplier.email ?? "",
      is_active: (supplier) => supplier.is_active,
    },
  });
  const [dialogOpen, setDialogOpen] = useState(false);
  const [editingId, setEditingId] = useState<number | null>(null);
  const form = useZodForm(supplierSchema, { defaultValues: EMPTY_SUPPLIER });
  const values = form.watch();
  const openDialog = (id: number | null, values: SupplierForm) => {
    setEditingId(id);
    form.reset(values);
    setDialogOpen(true);
  };

  const save = useGuardedMutation({
    mutationFn: (valid: SupplierForm) =>
      editingId === null ? createSupplier(supplierPayload(valid)) : updateSupplier(editingId, supplierPayload(valid)),
    invalidates: [key],
    successText: "Supplier saved.",
    onSuccess: () => setDialogOpen(false),
    onError: (error) => {
      console.error(error);
      toast.error("Failed to save supplier.");
    },
  });
  const records = useRecordActions<Supplier>({
    invalidates: [key],
    isActive: (supplier) => supplier.is_active,
    toggleActive: (supplier) =>
      updateSupplier(supplier.id, {
        name: supplier.name,
        contact_person: supplier.contact_person ?? null,
        phone: supplier.phone ?? null,
        email: supplier.email ?? null,
        address: supplier.address ?? null,
        notes: supplier.notes ?? null,
        is_active: !supplier.is_active,
      }),
    noun: "Supplier",
    toggleFailedText: "Failed to update supplier.",
    remove: (supplier) => deleteSupplier(supplier.id),
    removedText: "Supplier deleted.",
    onRemoved: (supplier) => {
      if (editingId !== supplier.id) return;
      setDialogOpen(false);
      setEditingId(null);
      form.reset(EMPTY_SUPPLIER);
    },
  });

  const text = (name: keyof Omit<SupplierForm, "is_active">, placeholder: string, wide = false) => (
    <Input
      className={wide ? "sm:col-span-2" : undefined}
      aria-label={placeholder}
      placeholder={placeholder}
      {...form.register(name)}
    />
  );

  return (
    <div className="space-y-4">
      <PageHeader
        title="Suppliers"
        description="Manage your inventory supplier records."
        actions={
          <Button onClick={() => openDialog(null, EMPTY_SUPPLIER)}>
            <Plus /> Add Supplier
          </Button>
        }
      />
      <ListTable
        list={list}
        rowKey={(supplier) => supplier.id}
        searchPlaceholder="Search supplier..."
        searchLabel="Search suppliers"
        onRefresh={() => void query.refetch()}
        loading={false}
        loadingText=""
        emptyText="No suppliers yet."
        columns={[
          nameColumn("Supplier", (supplier: Supplier) => supplier.is_active ? "Active" : "Inactive"),
          { key: "contact_person", label: "Contact", sortable: true, cell: (supplier) => supplier.contact_person || "N/A" },
          { key: "phone", label: "Phone", sortable: true, cell: (supplier) => supplier.phone || "N/A" },
          { key: "email", label: "Email", sortable: true, className: "wrap-anywhere", cell: (supplier) => supplier.email || "N/A" },
          { key: "is_active", label: "Status", sortable: true, cell: (supplier) => (supplier.is_active ? "Active" : "Archived") },
          recordActionsColumn(records, (supplier) => openDialog(supplier.id, supplierFormFrom(supplier))),
        ]}
      />
      <Modal
        open={dialogOpen}
        onOpenChange={setDialogOpen}
        title={editingId === null ? "Add Supplier" : "Edit Supplier"}
        className="max-w-xl"
        footer={
          <>
            <Button variant="outline" onClick={() => setDialogOpen(false)}>
              Cancel
            </Button>
            <Button disabled={save.busy} onClick={() => void form.handleSubmit((valid) => save.run(valid))()}>
              {save.busy ? "Saving..." : "Save Supplier"}
            </Button>
          </>
        }
      >
        <div className="space-y-4" onKeyDown={swallowEnter}>
          <div className="grid gap-3 sm:grid-cols-2">
            {text("name", "Supplier Name")}
            {text("contact_person", "Contact Person")}
            {text("phone", "Phone")}
            {text("email", "Email")}
            {text("address", "Address", true)}
            {text("notes", "Notes", true)}
          </div>
          <CheckField
            label="Supplier is active"
            checked={values.is_active}
            onChange={(checked) => form.setValue("is_active", checked)}
          />
        </div>
      </Modal>
      <DeleteRecordDialog
        actions={records}
        title="Delete Supplier"
        describe={(name) => `Delete '${name}' permanently? This only works when the supplier has no purchase order history.`}
        confirmLabel="Delete Supplier"
      />
    </div>
  );
}
