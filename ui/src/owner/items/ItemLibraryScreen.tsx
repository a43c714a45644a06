// The owner's master list of inventory items: create, edit, archive, restore and delete, with pictures.
import { useCallback, useRef, useState } from "react";
import { Link } from "react-router";
import { Dialog } from "radix-ui";
import { Plus, X } from "lucide-react";
import { Controller, useForm } from "react-hook-form";
import { useQuery } from "@tanstack/react-query";
import { toast } from "sonner";
import {
  createInventoryItem,
  deleteInventoryItem,
  errorText,
  listCatalogCategories,
  listInventoryItems,
  setInventoryItemActive,
  updateInventoryItem,
  type CatalogCategory,
  type InventoryItem,
} from "../../api";
import { formatMoney } from "../../shared/format";
import { Badge, Button, Input } from "../../shared/ui/primitives";
import { SearchableSelect } from "../../shared/ui/SearchableSelect";
import { ConfirmDialog } from "../../shared/ui/ConfirmDialog";
import { ImageGalleryField } from "../../shared/ui/files";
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
import { CheckField, Field, NumberBox, useListView, useOnePress } from "../kit";
import { schemaResolver, swallowEnter } from "../forms";
import { itemFormFrom, itemPayload, newItemForm, stockToSend, type ItemFormValues } from "./itemForm";
import { itemFormSchema } from "./itemSchema";

const ROOT = "/owner-dashboard/03-inventory";

const SORT_ACCESSORS = {
  name: (item: InventoryItem) => item.name,
  category: (item: InventoryItem) => item.category,
  unit: (item: InventoryItem) => item.unit,
  stock_qty: (item: InventoryItem) => item.stock_qty,
  cost_price: (item: InventoryItem) => item.cost_price,
  price: (item: InventoryItem) => item.price,
  status: (item: InventoryItem) => item.is_active,
};

function filterItems(items: readonly InventoryItem[], search: string): InventoryItem[] {
  const needle = search.trim().toLowerCase();
  if (needle === "") return [...items];
  return items.filter((item) =>
    [item.name, item.category, item.sku ?? "", item.barcode ?? ""].some((field) => field.toLowerCase().includes(needle)),
  );
}

/** The stock as stored right now, read again just before a save; null when the item cannot be found. */
async function storedStock(item: InventoryItem): Promise<number | null> {
  const byName = await listInventoryItems(item.name, true);
  const found = byName.find((candidate) => candidate.id === item.id);
  if (found) return found.stock_qty;
  const all = await listInventoryItems("", true);
  return all.find((candidate) => candidate.id === item.id)?.stock_qty ?? null;
}

interface Loaded {
  items: InventoryItem[];
  categories: CatalogCategory[];
}

export function ItemLibraryScreen() {
  const searchRef = useRef("");
  const query = useQuery<Loaded>({
    queryKey: ["owner", "item-library"],
    queryFn: async () => {
      try {
        const [items, categories] = await Promise.all([
          listInventoryItems(searchRef.current, true),
          listCatalogCategories(true),
        ]);
        return { items, categories };
      } catch (error) {
        console.error(error);
        toast.error("Failed to load inventory items.");
        throw error;
      }
    },
  });
  const items = query.data?.items ?? [];
  const categories = query.data?.categories ?? [];
  const reload = useCallback(() => void query.refetch(), [query]);

  const view = useListView(items, filterItems, SORT_ACCESSORS);
  searchRef.current = view.search;

  const [dialogOpen, setDialogOpen] = useState(false);
  const [editing, setEditing] = useState<InventoryItem | null>(null);
  const [formKey, setFormKey] = useState(0);
  const [toDelete, setToDelete] = useState<InventoryItem | null>(null);
  const [deleting, runDelete] = useOnePress();
  const [, runToggle] = useOnePress();

  const openNew = () => {
    setEditing(null);
    setFormKey((key) => key + 1);
    setDialogOpen(true);
  };
  const openEdit = (item: InventoryItem) => {
    setEditing(item);
    setFormKey((key) => key + 1);
    setDialogOpen(true);
  };

  const toggleActive = (item: InventoryItem) =>
    runToggle(async () => {
      try {
        await setInventoryItemActive(item.id, !item.is_active);
        toast.success(item.is_active ? "Item archived." : "Item restored.");
      } catch (error) {
        console.error(error);
        toast.error("Failed to update item status.");
      }
      reload();
    });

  const confirmDelete = () =>
    runDelete(async () => {
      if (!toDelete) return;
      try {
        await deleteInventoryItem(toDelete.id);
        toast.success("Item deleted.");
        if (editing?.id === toDelete.id) {
          setDialogOpen(false);
          setEditing(null);
          setFormKey((key) => key + 1);
        }
        setToDelete(null);
        reload();
      } catch (error) {
        console.error(error);
        toast.error(errorText(error));
      }
    });

  const loading = query.isFetching;
  return (
    <div className="space-y-4">
      <PageHeader
        title="Item Library"
        description="Central product catalog for cashier and kiosk."
        actions={
          <Button onClick={openNew}>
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
      <TableCard
        searchValue={view.search}
        onSearchChange={view.setSearch}
        searchPlaceholder="Search by name, SKU, barcode..."
        searchLabel="Search inventory items"
        onRefresh={reload}
        table={
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>
                  <SortHeader label="Item Name" columnKey="name" sort={view.sort} onSort={view.onSort} />
                </TableHead>
                <TableHead>
                  <SortHeader label="Category" columnKey="category" sort={view.sort} onSort={view.onSort} />
                </TableHead>
                <TableHead>
                  <SortHeader label="Unit" columnKey="unit" sort={view.sort} onSort={view.onSort} />
                </TableHead>
                <TableHead>
                  <SortHeader label="Stock" columnKey="stock_qty" sort={view.sort} onSort={view.onSort} />
                </TableHead>
                <TableHead>
                  <SortHeader label="Cost" columnKey="cost_price" sort={view.sort} onSort={view.onSort} align="right" />
                </TableHead>
                <TableHead>
                  <SortHeader label="Price" columnKey="price" sort={view.sort} onSort={view.onSort} align="right" />
                </TableHead>
                <TableHead>
                  <SortHeader label="Status" columnKey="status" sort={view.sort} onSort={view.onSort} align="right" />
                </TableHead>
                <TableHead className="text-right">Actions</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {loading ? (
                <TableRow>
                  <TableCell colSpan={8} className="h-24 text-center text-muted-foreground">
                    Loading inventory...
                  </TableCell>
                </TableRow>
              ) : view.shown.length === 0 ? (
                <TableRow>
                  <TableCell colSpan={8} className="h-24 text-center text-muted-foreground">
                    No items found.
                  </TableCell>
                </TableRow>
              ) : (
                view.shown.map((item) => (
                  <TableRow key={item.id}>
                    <TableCell>
                      <div className="font-medium">{item.name}</div>
                      <div className="text-xs text-muted-foreground">
                        SKU: {item.sku ?? "N/A"} | Barcode: {item.barcode ?? "N/A"}
                      </div>
                    </TableCell>
                    <TableCell>{item.category}</TableCell>
                    <TableCell>{item.unit}</TableCell>
                    <TableCell className="tabular-nums">
                      {item.stock_qty} {item.unit}
                    </TableCell>
                    <TableCell className="text-right whitespace-nowrap tabular-nums">{formatMoney(item.cost_price)}</TableCell>
                    <TableCell className="text-right font-semibold whitespace-nowrap tabular-nums">{formatMoney(item.price)}</TableCell>
                    <TableCell className="text-right">
                      {item.is_active ? (
                        <Badge className="border-transparent bg-emerald-600 text-white">Active</Badge>
                      ) : (
                        <Badge className="border-transparent bg-muted text-muted-foreground">Archived</Badge>
                      )}
                    </TableCell>
                    <TableCell>
                      <RowActions>
                        <Button variant="outline" size="sm" onClick={() => openEdit(item)}>
                          Edit
                        </Button>
                        <Button variant="outline" size="sm" onClick={() => void toggleActive(item)}>
                          {item.is_active ? "Archive" : "Restore"}
                        </Button>
                        <Button variant="destructive" size="sm" onClick={() => setToDelete(item)}>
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
      <ItemDialog
        key={formKey}
        open={dialogOpen}
        onOpenChange={setDialogOpen}
        editing={editing}
        categories={categories}
        onSaved={() => {
          setDialogOpen(false);
          reload();
        }}
      />
      <ConfirmDialog
        open={toDelete !== null}
        title="Delete Inventory Item"
        description={`Delete '${toDelete?.name ?? ""}' permanently? This only works when the item has no purchase, stock, or sales history.`}
        confirmLabel="Delete Item"
        working={deleting}
        onOpenChange={(open) => {
          if (!open && !deleting) setToDelete(null);
        }}
        onConfirm={() => void confirmDelete()}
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
  const form = useForm<ItemFormValues>({
    defaultValues: opened,
    resolver: schemaResolver<ItemFormValues>(itemFormSchema),
  });
  const { register, control, formState } = form;
  const errors = formState.errors;
  const [saving, runSave] = useOnePress();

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

  const save = () =>
    runSave(async () => {
      let values: ItemFormValues | null = null;
      await form.handleSubmit((valid) => {
        values = valid;
      })();
      if (!values) return;
      const current: ItemFormValues = values;
      try {
        if (editing) {
          const stock = stockToSend(current.stock_qty, opened.stock_qty, await storedStock(editing));
          await updateInventoryItem(editing.id, itemPayload(current, stock));
          toast.success("Item updated.");
        } else {
          await createInventoryItem(itemPayload(current));
          toast.success("Item added.");
        }
        onSaved();
      } catch (error) {
        console.error(error);
        toast.error(errorText(error));
      }
    });

  const text = (name: keyof ItemFormValues, label: string, placeholder?: string) => (
    <Field label={label}>
      {(props) => <Input {...props} placeholder={placeholder} {...register(name)} />}
    </Field>
  );
  const number = (name: "stock_qty" | "reorder_level" | "cost_price" | "price", label: string) => (
    <Field label={label} error={errors[name]?.message}>
      {(props) => <NumberBox {...props} {...register(name)} />}
    </Field>
  );

  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/50" />
        <Dialog.Content
          className="fixed top-1/2 left-1/2 z-50 flex max-h-[92vh] w-[calc(100vw-2rem)] max-w-3xl -translate-x-1/2 -translate-y-1/2 flex-col rounded-xl border bg-background shadow-xl"
          onKeyDown={swallowEnter}
        >
          <div className="flex items-start justify-between gap-4 border-b p-5">
            <div className="space-y-1">
              <Dialog.Title className="text-lg font-semibold">
                {editing ? "Edit Inventory Item" : "Create Inventory Item"}
              </Dialog.Title>
              <Dialog.Description className="text-sm text-muted-foreground">
                This item will be available for checkout and optionally kiosk display.
              </Dialog.Description>
            </div>
            <Dialog.Close asChild>
              <Button variant="ghost" size="icon" aria-label="Close">
                <X />
              </Button>
            </Dialog.Close>
          </div>
          <div className="space-y-5 overflow-y-auto p-5">
            <div className="grid gap-4 sm:grid-cols-2">
              {text("name", "Item Name", "e.g., Fresh Milk 1L")}
              <Field label="Category">
                {(props) => (
                  <Controller
                    control={control}
                    name="category"
                    render={({ field }) => (
                      <div className="space-y-2">
                        <SearchableSelect
                          id={props.id}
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
              </Field>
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
                    <CheckField
                      label={label}
                      accessibleName={accessibleName}
                      checked={field.value}
                      onChange={field.onChange}
                    />
                  )}
                />
              ))}
            </div>
          </div>
          <div className="flex justify-end gap-2 border-t p-4">
            <Dialog.Close asChild>
              <Button variant="outline">Cancel</Button>
            </Dialog.Close>
            <Button disabled={saving} onClick={() => void save()}>
              {saving ? "Saving..." : editing ? "Save Changes" : "Create Item"}
            </Button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
