// The supplier records that purchase orders name.
import { useId, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Plus } from "lucide-react";
import { toast } from "sonner";
import { createSupplier, deleteSupplier, updateSupplier, type Supplier } from "../../api";
import { suppliersQuery } from "../../api/queries";
import { useZodForm } from "../../shared/form";
import { useGuardedMutation } from "../../shared/mutation";
import { useFailureToast } from "../../shared/query";
import { DeleteRecordDialog, nameColumn, recordActionsColumn, useRecordActions } from "../../shared/records";
import { useListScreen } from "../../shared/useListScreen";
import { CheckField } from "../../shared/ui/CheckField";
import { cn } from "../../shared/ui/cn";
import { ListTable } from "../../shared/ui/ListTable";
import { Modal } from "../../shared/ui/Modal";
import { Button, Input } from "../../shared/ui/primitives";
import { PageHeader } from "../../shared/ui/table";
import { EMPTY_SUPPLIER, supplierFormFrom, supplierPayload, supplierSchema, type SupplierForm } from "./supplierForm";

export function SuppliersScreen() {
  const key = suppliersQuery("").queryKey;
  const query = useQuery(suppliersQuery(""));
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
  const formId = useId();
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

  // The boxes are named by their placeholders; a refused one is marked and its message shown under it.
  const text = (name: keyof Omit<SupplierForm, "is_active">, placeholder: string, { wide = false, required = false } = {}) => {
    const error = form.formState.errors[name]?.message;
    const errorId = `${formId}-${name}-error`;
    return (
      <div className={cn("flex flex-col gap-1", wide && "sm:col-span-2")}>
        <Input
          aria-label={placeholder}
          placeholder={placeholder}
          aria-required={required ? true : undefined}
          aria-invalid={error ? true : undefined}
          aria-describedby={error ? errorId : undefined}
          className="aria-[invalid=true]:border-destructive"
          {...form.register(name)}
        />
        {error ? (
          <p id={errorId} className="text-xs font-medium text-destructive">
            {error}
          </p>
        ) : null}
      </div>
    );
  };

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
            <Button type="submit" form={formId} disabled={save.busy}>
              {save.busy ? "Saving..." : "Save Supplier"}
            </Button>
          </>
        }
      >
        <form
          id={formId}
          noValidate
          className="space-y-4"
          onSubmit={(event) => void form.handleSubmit((valid) => save.run(valid))(event)}
        >
          <div className="grid gap-3 sm:grid-cols-2">
            {text("name", "Supplier Name", { required: true })}
            {text("contact_person", "Contact Person")}
            {text("phone", "Phone")}
            {text("email", "Email")}
            {text("address", "Address", { wide: true })}
            {text("notes", "Notes", { wide: true })}
          </div>
          <CheckField
            label="Supplier is active"
            checked={values.is_active}
            onChange={(checked) => form.setValue("is_active", checked)}
          />
        </form>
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
