// The owner's master list of inventory items: create, edit, archive, restore and delete, with pictures.
import { useState } from "react";
import { Link } from "react-router";
import { Plus } from "lucide-react";
import { Controller } from "react-hook-form";
import { useQuery } from "@tanstack/react-query";
import { toast } from "sonner";
import {
  createInventoryItem,
  deleteInventoryItem,
  errorText,
  pageInventoryItems,
  setInventoryItemActive,
  updateInventoryItem,
  type CatalogCategory,
  type InventoryItem,
  type InventorySortKey,
} from "../../api";
import { catalogCategoriesQuery, inventoryPageQuery, inventoryPagesKey } from "../../api/queries";
import { FormField, NumberField, TextField, useZodForm } from "../../shared/form";
import { formatMoney } from "../../shared/format";
import { swallowEnter } from "../../shared/keys";
import { useGuardedMutation } from "../../shared/mutation";
import { useFailureToast } from "../../shared/query";
import { ActiveBadge, DeleteRecordDialog, nameColumn, recordActionsColumn, useRecordActions } from "../../shared/records";
import { lookUpInventoryItems } from "../../shared/itemPages";
import { useServerListScreen } from "../../shared/useListScreen";
import { CheckField } from "../../shared/ui/CheckField";
import { ImageGalleryField } from "../../shared/ui/files";
import { cn } from "../../shared/ui/cn";
import { ListTable, type ListColumn } from "../../shared/ui/ListTable";
import { Modal } from "../../shared/ui/Modal";
import { Button, Input } from "../../shared/ui/primitives";
import { SearchableSelect } from "../../shared/ui/SearchableSelect";
import { PageHeader } from "../../shared/ui/table";
import { itemFormFrom, itemPayload, newItemForm, SKU_EXISTS, skuClashText, stockToSend, type ItemFormValues } from "./itemForm";
import { itemFormSchema } from "./itemSchema";

const ROOT = "/owner-dashboard/03-inventory";
/** The item pages (archived items too) and the categories: what a write of an item loads again. */
const WRITE_LOADS = [inventoryPagesKey(true), catalogCategoriesQuery(true).queryKey];

/** The stock as stored right now, read again just before a save; null when the item cannot be found. */
async function storedStock(item: InventoryItem): Promise<number | null> {
  const [stored] = await lookUpInventoryItems([item.id], true);
  return stored?.stock_qty ?? null;
}

export function ItemLibraryScreen() {
  // The back end searches, sorts and pages the items: only the page shown travels.
  const list = useServerListScreen((request) =>
    inventoryPageQuery(true, { ...request, sort: request.sort as InventorySortKey | undefined }),
  );
  const query = list.query;
  useFailureToast(query, "Failed to load inventory items.");
  const categoriesQuery = useQuery(catalogCategoriesQuery(true));
  useFailureToast(categoriesQuery, "Failed to load inventory items.");
  const categories = categoriesQuery.data ?? [];

  const [dialogOpen, setDialogOpen] = useState(false);
  const [editing, setEditing] = useState<InventoryItem | null>(null);
  const [formKey, setFormKey] = useState(0);
  const openDialog = (item: InventoryItem | null) => {
    setEditing(item);
    setFormKey((key) => key + 1);
    setDialogOpen(true);
  };

  const records = useRecordActions<InventoryItem>({
    invalidates: WRITE_LOADS,
    isActive: (item) => item.is_active,
    toggleActive: (item) => setInventoryItemActive(item.id, !item.is_active),
    noun: "Item",
    toggleFailedText: "Failed to update item status.",
    remove: (item) => deleteInventoryItem(item.id),
    removedText: "Item deleted.",
    onRemoved: (item) => {
      if (editing?.id !== item.id) return;
      setDialogOpen(false);
      setEditing(null);
      setFormKey((key) => key + 1);
    },
  });

  return (
    <div className="space-y-4">
      <PageHeader
        title="Item Library"
        description="Central product catalog for cashier and kiosk."
        actions={
          <Button onClick={() => openDialog(null)}>
            <Plus /> Add New Item
          </Button>
        }
      />
      <div className="flex flex-wrap gap-2">
        {[
          ["Stock Counting", `${ROOT}/02-counts`],
          ["Purchase Orders", `${ROOT}/03-purchase-orders`],
          ["Suppliers", `${ROOT}/04-suppliers`],
          ["Low Stock Alerts", `${ROOT}/05-alerts`],
        ].map(([label, to]) => (
          <Link
            key={to}
            to={to}
            className="inline-flex h-8 items-center rounded-md border bg-background px-3 text-xs font-medium shadow-sm hover:bg-accent focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring"
          >
            {label}
          </Link>
        ))}
      </div>
      <ListTable
        list={list}
        rowKey={(item) => item.id}
        searchPlaceholder="Search by name, SKU, barcode..."
        searchLabel="Search inventory items"
        onRefresh={() => {
          void query.refetch();
          void categoriesQuery.refetch();
        }}
        loading={list.loading}
        loadingText="Loading inventory..."
        emptyText="No items found."
        columns={[
          ...narrowColumns([
            nameColumn("Item Name", (item: InventoryItem) => `SKU: ${item.sku ?? "N/A"} | Barcode: ${item.barcode ?? "N/A"}`),
            { key: "category", label: "Category", sortable: true, cell: (item) => item.category },
            { key: "unit", label: "Unit", sortable: true, cell: (item) => item.unit },
            {
              key: "stock_qty",
              label: "Stock",
              sortable: true,
              className: "tabular-nums",
              cell: (item) => `${item.stock_qty} ${item.unit}`,
            },
            {
              key: "cost_price",
              label: "Cost",
              sortable: true,
              align: "right",
              className: "tabular-nums whitespace-nowrap",
              cell: (item) => formatMoney(item.cost_price),
            },
            {
              key: "price",
              label: "Price",
              sortable: true,
              align: "right",
              className: "tabular-nums whitespace-nowrap",
              cell: (item) => <span className="font-semibold">{formatMoney(item.price)}</span>,
            },
            { key: "status", label: "Status", sortable: true, align: "right", cell: (item) => <ActiveBadge active={item.is_active} /> },
          ]),
          recordActionsColumn(records, openDialog),
        ]}
      />
      <ItemDialog
        key={formKey}
        open={dialogOpen}
        onOpenChange={setDialogOpen}
        editing={editing}
        categories={categories}
        onSaved={() => setDialogOpen(false)}
      />
      <DeleteRecordDialog
        actions={records}
        title="Delete Inventory Item"
        describe={(name) =>
          `Delete '${name}' permanently? This only works when the item has no purchase, stock, or sales history.`
        }
        confirmLabel="Delete Item"
      />
    </div>
  );
}

function ItemDialog({
  open,
  onOpenChange,
  editing,
  categories,
  onSaved,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  editing: InventoryItem | null;
  categories: CatalogCategory[];
  onSaved: () => void;
}) {
  const opened = editing ? itemFormFrom(editing) : newItemForm();
  const form = useZodForm(itemFormSchema, { defaultValues: opened });
  const { control } = form;

  const categoryOptions = [
    { value: "", label: "Select category", keywords: "select category" },
    ...categories
      .filter((category) => category.is_active)
      .map((category) => ({
        value: category.name,
        label: category.name,
        keywords: `${category.name} ${category.description ?? ""}`,
      })),
  ];

  const save = useGuardedMutation({
    mutationFn: async (values: ItemFormValues) => {
      if (!editing) return createInventoryItem(itemPayload(values));
      // The stock is sent only when the owner changed it, so sales made while the dialog was open stay counted.
      const stock = stockToSend(values.stock_qty, opened.stock_qty, await storedStock(editing));
      return updateInventoryItem(editing.id, itemPayload(values, stock));
    },
    invalidates: WRITE_LOADS,
    successText: editing ? "Item updated." : "Item added.",
    onSuccess: onSaved,
    onError: (error, values) => {
      const text = errorText(error);
      toast.error(text);
      // A SKU another item holds is marked at the SKU box with the item that holds it.
      if (text === SKU_EXISTS) void markSkuClash(values.sku);
    },
  });
  const markSkuClash = async (sku: string) => {
    const found = await pageInventoryItems(sku.trim(), true, { limit: 100 }).catch(() => null);
    form.setError("sku", { message: skuClashText(found?.items ?? [], sku, editing?.id ?? null) }, { shouldFocus: true });
  };

  const text = (
    name: "name" | "item_type" | "unit" | "sku" | "barcode" | "machine_part_id" | "allergens",
    label: string,
    placeholder?: string,
    required = false,
  ) => <TextField form={form} name={name} label={label} placeholder={placeholder} required={required} />;
  const number = (name: "stock_qty" | "reorder_level" | "cost_price" | "price", label: string) => (
    <NumberField form={form} name={name} label={label} />
  );

  return (
    <Modal
      open={open}
      onOpenChange={onOpenChange}
      title={editing ? "Edit Inventory Item" : "Create Inventory Item"}
      description="This item will be available for checkout and optionally kiosk display."
      className="max-w-3xl"
      footer={
        <>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button disabled={save.busy} onClick={() => void form.handleSubmit((values) => save.run(values))()}>
            {save.busy ? "Saving..." : editing ? "Save Changes" : "Create Item"}
          </Button>
        </>
      }
    >
      <div className="space-y-5" onKeyDown={swallowEnter}>
        <div className="grid gap-4 sm:grid-cols-2">
          {text("name", "Item Name", "e.g., Fresh Milk 1L", true)}
          <FormField label="Category">
            {(ids) => (
              <Controller
                control={control}
                name="category"
                render={({ field }) => (
                  <div className="space-y-2">
                    <SearchableSelect
                      id={ids.id}
                      value={field.value}
                      onChange={field.onChange}
                      options={categoryOptions}
                      placeholder="Select category"
                      searchPlaceholder="Type category..."
                    />
                    <Input
                      aria-label="Custom inventory category"
                      placeholder="Or type custom category"
                      value={field.value}
                      onChange={(event) => field.onChange(event.target.value)}
                    />
                  </div>
                )}
              />
            )}
          </FormField>
          {text("item_type", "Item Type", "retail, food, produce, parts")}
          {text("unit", "Unit", "pcs, kg, liter, pack")}
          {text("sku", "SKU")}
          {text("barcode", "Barcode")}
          {text("machine_part_id", "Machine Part ID")}
          {text("allergens", "Allergens", "For food items only")}
          {number("stock_qty", "Stock Quantity")}
          {number("reorder_level", "Reorder Level")}
          {number("cost_price", "Cost Price")}
          {number("price", "Selling Price")}
        </div>
        <Controller
          control={control}
          name="images"
          render={({ field }) => (
            <ImageGalleryField label="Item Images (max 5)" value={field.value} onChange={field.onChange} maximum={5} />
          )}
        />
        <div className="grid gap-3 rounded-lg border p-4 sm:grid-cols-2">
          {(
            [
              ["allows_decimal", "Allow decimal quantity", undefined],
              ["show_on_kiosk", "Show on kiosk", "Show item on kiosk"],
              ["hide_when_out_of_stock", "Hide on kiosk when out of stock", undefined],
              ["is_active", "Active item", "Inventory item active state"],
            ] as const
          ).map(([name, label, accessibleName]) => (
            <Controller
              key={name}
              control={control}
              name={name}
              render={({ field }) => (
                <CheckField label={label} accessibleName={accessibleName} checked={field.value} onChange={field.onChange} />
              )}
            />
          ))}
        </div>
      </div>
    </Modal>
  );
}

/**
 * The item columns with narrower side padding (the name column keeps its left edge in line with the search box):
 * with the three row buttons, which keep theirs, the table then fits the list at a window width of 1200. Long
 * names, codes, categories and the name's heading break; an amount stays on one line.
 */
function narrowColumns(columns: ListColumn<InventoryItem>[]): ListColumn<InventoryItem>[] {
  return columns.map((column, i) => ({ ...column, className: cn(i === 0 ? "pr-2 whitespace-normal" : "px-2", column.className) }));
}
