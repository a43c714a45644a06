// Receiving stock as purchase orders, and the supplier records they name.
import { useCallback, useRef, useState } from "react";
import { useForm } from "react-hook-form";
import { useQuery } from "@tanstack/react-query";
import { Dialog } from "radix-ui";
import { Plus, Trash2, X } from "lucide-react";
import { toast } from "sonner";
import {
  createReceivedPurchaseOrder,
  createSupplier,
  deleteSupplier,
  errorText,
  listInventoryItems,
  listPurchaseOrders,
  listSuppliers,
  updateSupplier,
  type InventoryItem,
  type PurchaseOrder,
  type Supplier,
  type SupplierInput,
} from "../../api";
import { formatDateTime, formatMoney, inDayRange } from "../../shared/format";
import { filterRows } from "../../shared/table";
import type { DayRange } from "../../shared/dateRange";
import { Button, Input, Label } from "../../shared/ui/primitives";
import { SearchableSelect } from "../../shared/ui/SearchableSelect";
import { ConfirmDialog } from "../../shared/ui/ConfirmDialog";
import {
  PageHeader,
  Pagination,
  RowActions,
  SortHeader,
  Table,
  TableBody,
  TableCard,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
} from "../../shared/ui/table";
import { CheckField, NumberBox, useListView, useOnePress } from "../kit";
import { swallowEnter } from "../forms";
import { trimmedOrNull } from "../pictures";
import { draftTotal, lineDecision, lineTotal, type DraftLine } from "../stock/stockRules";

interface PurchasingData {
  items: InventoryItem[];
  suppliers: Supplier[];
  orders: PurchaseOrder[];
}

const LINE_ACCESSORS = {
  item_name: (line: DraftLine) => line.item_name,
  quantity: (line: DraftLine) => line.quantity,
  unit_cost: (line: DraftLine) => line.unit_cost,
  line_total: (line: DraftLine) => lineTotal(line),
};

const ORDER_ACCESSORS = {
  reference_no: (order: PurchaseOrder) => order.reference_no,
  supplier_name: (order: PurchaseOrder) => order.supplier_name,
  status: (order: PurchaseOrder) => order.status,
  created_at: (order: PurchaseOrder) => order.created_at,
  total_cost: (order: PurchaseOrder) => order.total_cost,
};

const keepAll = <Row,>(rows: readonly Row[]) => [...rows];

export function PurchaseOrdersScreen() {
  const query = useQuery<PurchasingData>({
    queryKey: ["owner", "purchase-orders"],
    queryFn: async () => {
      try {
        const [items, suppliers, orders] = await Promise.all([
          listInventoryItems("", false),
          listSuppliers(""),
          listPurchaseOrders(30),
        ]);
        return { items, suppliers, orders };
      } catch (error) {
        console.error(error);
        toast.error("Failed to load purchase order data.");
        throw error;
      }
    },
  });
  const items = query.data?.items ?? [];
  const suppliers = query.data?.suppliers ?? [];
  const orders = query.data?.orders ?? [];
  const reload = useCallback(() => void query.refetch(), [query]);

  const [supplierId, setSupplierId] = useState("");
  const [itemId, setItemId] = useState("");
  const [quantity, setQuantity] = useState("1");
  const [unitCost, setUnitCost] = useState("0");
  const [notes, setNotes] = useState("");
  const [lines, setLines] = useState<DraftLine[]>([]);
  const lineKeys = useRef(0);
  const [submitting, runSubmit] = useOnePress();
  const [range, setRange] = useState<DayRange>({ start: "", end: "" });

  const lineView = useListView(lines, keepAll, LINE_ACCESSORS, 10);
  const filterOrders = useCallback(
    (rows: readonly PurchaseOrder[], search: string) =>
      filterRows(
        rows.filter((order) => inDayRange(order.created_at, range.start, range.end)),
        search,
        (order) => [order.reference_no, order.supplier_name ?? "", order.status],
      ),
    [range],
  );
  const orderView = useListView(orders, filterOrders, ORDER_ACCESSORS);

  const supplierOptions = [
    { value: "", label: "No supplier", keywords: "none no supplier" },
    ...suppliers.map((supplier) => ({
      value: String(supplier.id),
      label: supplier.name,
      keywords: [supplier.name, supplier.contact_person ?? "", supplier.phone ?? "", supplier.email ?? ""].join(" "),
    })),
  ];
  const itemOptions = [
    { value: "", label: "Select item", keywords: "select item" },
    ...items.map((item) => ({
      value: String(item.id),
      label: `${item.name} [${item.category}]`,
      keywords: [item.name, item.category, item.sku ?? "", item.barcode ?? ""].join(" "),
    })),
  ];

  const chooseItem = (value: string) => {
    setItemId(value);
    const item = items.find((candidate) => String(candidate.id) === value);
    if (item) setUnitCost(String(item.cost_price ?? 0));
  };

  const addLine = () => {
    const item = items.find((candidate) => String(candidate.id) === itemId);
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

  const receive = () =>
    runSubmit(async () => {
      if (lines.length === 0) {
        toast.error("Add at least one line.");
        return;
      }
      try {
        await createReceivedPurchaseOrder(
          supplierId === "" ? null : Number(supplierId),
          notes === "" ? null : notes,
          lines.map((line) => ({ item_id: line.item_id, quantity: line.quantity, unit_cost: line.unit_cost })),
        );
        toast.success("Purchase order received and stock updated.");
        setLines([]);
        setNotes("");
        reload();
      } catch (error) {
        console.error(error);
        toast.error("Failed to create purchase order.");
      }
    });

  return (
    <div className="space-y-6">
      <PageHeader title="Purchase Orders" description="Receive incoming stock and automatically update inventory." />
      <section className="space-y-4 rounded-xl border bg-card p-5 shadow-sm">
        <div className="space-y-1">
          <h2 className="font-semibold">Receive Stock</h2>
          <p className="text-sm text-muted-foreground">
            Build a draft receiving list, then post it to inventory in one step.
          </p>
        </div>
        <div className="grid gap-3 lg:grid-cols-[1fr_1fr_auto]" onKeyDown={swallowEnter}>
          <div className="space-y-1.5">
            <Label htmlFor="po-supplier">Supplier</Label>
            <SearchableSelect
              id="po-supplier"
              value={supplierId}
              onChange={setSupplierId}
              options={supplierOptions}
              placeholder="No supplier"
              searchPlaceholder="Type supplier name..."
            />
          </div>
          <div className="space-y-1.5">
            <Label htmlFor="po-item">Item</Label>
            <SearchableSelect
              id="po-item"
              value={itemId}
              onChange={chooseItem}
              options={itemOptions}
              placeholder="Select item"
              searchPlaceholder="Type item name..."
            />
          </div>
          <div className="flex items-end gap-2">
            <div className="w-20 shrink-0">
              <NumberBox
                aria-label="Purchase quantity"
                placeholder="Qty"
                value={quantity}
                onChange={(event) => setQuantity(event.target.value)}
              />
            </div>
            <div className="w-28 shrink-0">
              <NumberBox
                aria-label="Purchase unit cost"
                placeholder="Unit cost"
                value={unitCost}
                onChange={(event) => setUnitCost(event.target.value)}
              />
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
        <div className="space-y-1">
          <h3 className="text-sm font-semibold">Draft Lines</h3>
          <p className="text-sm text-muted-foreground">Review the receiving lines before marking the order as received.</p>
        </div>
        <TableCard
          height="auto"
          table={
            <Table>
              <TableHeader>
                <TableRow>
                  <TableHead>
                    <SortHeader label="Item" columnKey="item_name" sort={lineView.sort} onSort={lineView.onSort} />
                  </TableHead>
                  <TableHead>
                    <SortHeader label="Qty" columnKey="quantity" sort={lineView.sort} onSort={lineView.onSort} />
                  </TableHead>
                  <TableHead>
                    <SortHeader label="Unit Cost" columnKey="unit_cost" sort={lineView.sort} onSort={lineView.onSort} />
                  </TableHead>
                  <TableHead>
                    <SortHeader
                      label="Line Total"
                      columnKey="line_total"
                      sort={lineView.sort}
                      onSort={lineView.onSort}
                      align="right"
                    />
                  </TableHead>
                  <TableHead className="w-12">
                    <span className="sr-only">Remove</span>
                  </TableHead>
                </TableRow>
              </TableHeader>
              <TableBody>
                {lineView.shown.length === 0 ? (
                  <TableRow>
                    <TableCell colSpan={5} className="h-16 text-center text-muted-foreground">
                      No lines added.
                    </TableCell>
                  </TableRow>
                ) : (
                  lineView.shown.map((line) => (
                    <TableRow key={line.key}>
                      <TableCell>{line.item_name}</TableCell>
                      <TableCell className="tabular-nums">{line.quantity}</TableCell>
                      <TableCell className="whitespace-nowrap tabular-nums">{formatMoney(line.unit_cost)}</TableCell>
                      <TableCell className="text-right whitespace-nowrap tabular-nums">{formatMoney(lineTotal(line))}</TableCell>
                      <TableCell className="text-right">
                        <Button
                          variant="ghost"
                          size="icon"
                          aria-label={`Remove line ${line.item_name}`}
                          disabled={submitting}
                          onClick={() => setLines((current) => current.filter((other) => other.key !== line.key))}
                        >
                          <Trash2 />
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
              page={lineView.page}
              pageSize={lineView.pageSize}
              totalItems={lineView.total}
              onPageChange={lineView.setPage}
              onPageSizeChange={lineView.setPageSize}
            />
          }
        />
        <div className="flex flex-wrap items-center justify-between gap-3">
          <span className="font-semibold tabular-nums">Draft Total: {formatMoney(draftTotal(lines))}</span>
          <Button disabled={submitting} onClick={() => void receive()}>
            {submitting ? "Submitting..." : "Mark as Received"}
          </Button>
        </div>
      </section>
      <section className="space-y-3">
        <div className="space-y-1">
          <h2 className="text-lg font-semibold">Recent Purchase Orders</h2>
          <p className="text-sm text-muted-foreground">Search past receiving records and filter them by a date range.</p>
        </div>
        <TableCard
          searchValue={orderView.search}
          onSearchChange={orderView.setSearch}
          searchPlaceholder="Search reference, supplier, status..."
          searchLabel="Search purchase orders"
          onRefresh={reload}
          table={
            <Table>
              <TableHeader>
                <TableRow>
                  {(
                    [
                      ["Reference", "reference_no"],
                      ["Supplier", "supplier_name"],
                      ["Status", "status"],
                      ["Created At", "created_at"],
                    ] as const
                  ).map(([label, key]) => (
                    <TableHead key={key}>
                      <SortHeader label={label} columnKey={key} sort={orderView.sort} onSort={orderView.onSort} />
                    </TableHead>
                  ))}
                  <TableHead>
                    <SortHeader
                      label="Total"
                      columnKey="total_cost"
                      sort={orderView.sort}
                      onSort={orderView.onSort}
                      align="right"
                    />
                  </TableHead>
                </TableRow>
              </TableHeader>
              <TableBody>
                {orderView.shown.length === 0 ? (
                  <TableRow>
                    <TableCell colSpan={5} className="h-24 text-center text-muted-foreground">
                      No purchase orders yet.
                    </TableCell>
                  </TableRow>
                ) : (
                  orderView.shown.map((order) => (
                    <TableRow key={order.id}>
                      <TableCell className="font-medium">{order.reference_no}</TableCell>
                      <TableCell>{order.supplier_name ?? "N/A"}</TableCell>
                      <TableCell>{order.status}</TableCell>
                      <TableCell>{formatDateTime(order.created_at)}</TableCell>
                      <TableCell className="text-right whitespace-nowrap tabular-nums">{formatMoney(order.total_cost)}</TableCell>
                    </TableRow>
                  ))
                )}
              </TableBody>
            </Table>
          }
          footer={
            <Pagination
              page={orderView.page}
              pageSize={orderView.pageSize}
              totalItems={orderView.total}
              onPageChange={orderView.setPage}
              onPageSizeChange={orderView.setPageSize}
              dateRange={range}
              onDateRangeChange={setRange}
            />
          }
        />
      </section>
    </div>
  );
}

// ---- suppliers ----

interface SupplierForm {
  name: string;
  contact_person: string;
  phone: string;
  email: string;
  address: string;
  notes: string;
  is_active: boolean;
}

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

const SUPPLIER_ACCESSORS = {
  name: (supplier: Supplier) => supplier.name,
  contact_person: (supplier: Supplier) => supplier.contact_person,
  phone: (supplier: Supplier) => supplier.phone,
  email: (supplier: Supplier) => supplier.email ?? "",
  is_active: (supplier: Supplier) => supplier.is_active,
};

function filterSuppliers(suppliers: readonly Supplier[], search: string): Supplier[] {
  const needle = search.trim().toLowerCase();
  if (needle === "") return [...suppliers];
  return suppliers.filter((supplier) =>
    [supplier.name, supplier.contact_person ?? "", supplier.phone ?? ""].some((field) =>
      field.toLowerCase().includes(needle),
    ),
  );
}

export function SuppliersScreen() {
  const query = useQuery({
    queryKey: ["owner", "suppliers"],
    queryFn: async () => {
      try {
        return await listSuppliers("");
      } catch (error) {
        console.error(error);
        toast.error("Failed to load suppliers.");
        throw error;
      }
    },
  });
  const reload = useCallback(() => void query.refetch(), [query]);
  const view = useListView(query.data ?? [], filterSuppliers, SUPPLIER_ACCESSORS);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [editingId, setEditingId] = useState<number | null>(null);
  const form = useForm<SupplierForm>({ defaultValues: EMPTY_SUPPLIER });
  const [toDelete, setToDelete] = useState<Supplier | null>(null);
  const [saving, runSave] = useOnePress();
  const [deleting, runDelete] = useOnePress();
  const [, runToggle] = useOnePress();

  const save = () =>
    runSave(async () => {
      try {
        const values = form.getValues();
        if (editingId === null) await createSupplier(supplierPayload(values));
        else await updateSupplier(editingId, supplierPayload(values));
        toast.success("Supplier saved.");
        setDialogOpen(false);
        reload();
      } catch (error) {
        console.error(error);
        toast.error("Failed to save supplier.");
      }
    });

  const toggle = (supplier: Supplier) =>
    runToggle(async () => {
      try {
        await updateSupplier(supplier.id, {
          name: supplier.name,
          contact_person: supplier.contact_person ?? null,
          phone: supplier.phone ?? null,
          email: supplier.email ?? null,
          address: supplier.address ?? null,
          notes: supplier.notes ?? null,
          is_active: !supplier.is_active,
        });
        toast.success(supplier.is_active ? "Supplier archived." : "Supplier restored.");
      } catch (error) {
        console.error(error);
        toast.error("Failed to update supplier.");
      }
      reload();
    });

  const confirmDelete = () =>
    runDelete(async () => {
      if (!toDelete) return;
      try {
        await deleteSupplier(toDelete.id);
        toast.success("Supplier deleted.");
        if (editingId === toDelete.id) {
          setDialogOpen(false);
          setEditingId(null);
          form.reset(EMPTY_SUPPLIER);
        }
        setToDelete(null);
        reload();
      } catch (error) {
        console.error(error);
        toast.error(errorText(error));
      }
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
          <Button
            onClick={() => {
              setEditingId(null);
              form.reset(EMPTY_SUPPLIER);
              setDialogOpen(true);
            }}
          >
            <Plus /> Add Supplier
          </Button>
        }
      />
      <TableCard
        searchValue={view.search}
        onSearchChange={view.setSearch}
        searchPlaceholder="Search supplier..."
        searchLabel="Search suppliers"
        onRefresh={reload}
        table={
          <Table>
            <TableHeader>
              <TableRow>
                {(
                  [
                    ["Supplier", "name"],
                    ["Contact", "contact_person"],
                    ["Phone", "phone"],
                    ["Email", "email"],
                    ["Status", "is_active"],
                  ] as const
                ).map(([label, key]) => (
                  <TableHead key={key}>
                    <SortHeader label={label} columnKey={key} sort={view.sort} onSort={view.onSort} />
                  </TableHead>
                ))}
                <TableHead className="text-right">Actions</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {view.shown.length === 0 ? (
                <TableRow>
                  <TableCell colSpan={6} className="h-24 text-center text-muted-foreground">
                    No suppliers yet.
                  </TableCell>
                </TableRow>
              ) : (
                view.shown.map((supplier) => (
                  <TableRow key={supplier.id}>
                    <TableCell>
                      <div className="font-medium">{supplier.name}</div>
                      <div className="text-xs text-muted-foreground">{supplier.is_active ? "Active" : "Inactive"}</div>
                    </TableCell>
                    <TableCell>{supplier.contact_person || "N/A"}</TableCell>
                    <TableCell>{supplier.phone || "N/A"}</TableCell>
                    <TableCell>{supplier.email || "N/A"}</TableCell>
                    <TableCell>{supplier.is_active ? "Active" : "Archived"}</TableCell>
                    <TableCell>
                      <RowActions>
                        <Button
                          variant="outline"
                          size="sm"
                          onClick={() => {
                            setEditingId(supplier.id);
                            form.reset(supplierFormFrom(supplier));
                            setDialogOpen(true);
                          }}
                        >
                          Edit
                        </Button>
                        <Button variant="outline" size="sm" onClick={() => void toggle(supplier)}>
                          {supplier.is_active ? "Archive" : "Restore"}
                        </Button>
                        <Button variant="destructive" size="sm" onClick={() => setToDelete(supplier)}>
                          Delete
                        </Button>
                      </RowActions>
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
      <Dialog.Root open={dialogOpen} onOpenChange={setDialogOpen}>
        <Dialog.Portal>
          <Dialog.Overlay className="fixed inset-0 z-50 bg-black/50" />
          <Dialog.Content
            className="fixed top-1/2 left-1/2 z-50 w-[calc(100vw-2rem)] max-w-xl -translate-x-1/2 -translate-y-1/2 space-y-4 rounded-xl border bg-background p-6 shadow-xl"
            onKeyDown={swallowEnter}
            aria-describedby={undefined}
          >
            <div className="flex items-start justify-between">
              <Dialog.Title className="text-lg font-semibold">
                {editingId === null ? "Add Supplier" : "Edit Supplier"}
              </Dialog.Title>
              <Dialog.Close asChild>
                <Button variant="ghost" size="icon" aria-label="Close">
                  <X />
                </Button>
              </Dialog.Close>
            </div>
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
              checked={form.watch("is_active")}
              onChange={(checked) => form.setValue("is_active", checked)}
            />
            <div className="flex justify-end gap-2">
              <Dialog.Close asChild>
                <Button variant="outline">Cancel</Button>
              </Dialog.Close>
              <Button disabled={saving} onClick={() => void save()}>
                {saving ? "Saving..." : "Save Supplier"}
              </Button>
            </div>
          </Dialog.Content>
        </Dialog.Portal>
      </Dialog.Root>
      <ConfirmDialog
        open={toDelete !== null}
        title="Delete Supplier"
        description={`Delete '${toDelete?.name ?? ""}' permanently? This only works when the supplier has no purchase order history.`}
        confirmLabel="Delete Supplier"
        working={deleting}
        onOpenChange={(open) => {
          if (!open && !deleting) setToDelete(null);
        }}
        onConfirm={() => void confirmDelete()}
      />
    </div>
  );
}
