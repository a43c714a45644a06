// The category labels that the item form offers.
import { useCallback, useState } from "react";
import { useForm } from "react-hook-form";
import { z } from "zod";
import { useQuery } from "@tanstack/react-query";
import { toast } from "sonner";
import {
  deleteCatalogCategory,
  errorText,
  listCatalogCategories,
  saveCatalogCategory,
  type CatalogCategory,
} from "../../api";
import { filterRows } from "../../shared/table";
import { Badge, Button, Input } from "../../shared/ui/primitives";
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
import { CheckField, Field, NumberBox, useListView, useOnePress } from "../kit";
import { numberText, schemaResolver, swallowEnter } from "../forms";
import { categoryArchivePayload, categoryFormFrom, categoryPayload, newCategoryForm, type CategoryForm } from "./categoryForm";

const ACCESSORS = {
  name: (category: CatalogCategory) => category.name,
  sort_order: (category: CatalogCategory) => category.sort_order,
  is_active: (category: CatalogCategory) => category.is_active,
};

const categorySchema = z.looseObject({ sort_order: numberText });

const filterCategories = (rows: readonly CatalogCategory[], search: string) =>
  filterRows(rows, search, (category) => [category.name, category.description ?? ""]);

export function CategoriesScreen() {
  const query = useQuery({
    queryKey: ["owner", "categories"],
    queryFn: async () => {
      try {
        return await listCatalogCategories(true);
      } catch (error) {
        console.error(error);
        toast.error("Failed to load categories.");
        throw error;
      }
    },
  });
  const reload = useCallback(() => void query.refetch(), [query]);
  const view = useListView(query.data ?? [], filterCategories, ACCESSORS);
  const form = useForm<CategoryForm>({ defaultValues: newCategoryForm(), resolver: schemaResolver<CategoryForm>(categorySchema) });
  const editingId = form.watch("id");
  const [toDelete, setToDelete] = useState<CatalogCategory | null>(null);
  const [saving, runSave] = useOnePress();
  const [deleting, runDelete] = useOnePress();
  const [, runToggle] = useOnePress();

  const clear = () => form.reset(newCategoryForm());

  const save = () =>
    runSave(async () => {
      let values: CategoryForm | undefined;
      await form.handleSubmit((valid) => {
        values = valid;
      })();
      if (!values) return;
      try {
        await saveCatalogCategory(categoryPayload(values));
        toast.success(values.id !== null ? "Category updated." : "Category created.");
        clear();
        reload();
      } catch (error) {
        console.error(error);
        toast.error(errorText(error));
      }
    });

  const toggle = (category: CatalogCategory) =>
    runToggle(async () => {
      try {
        await saveCatalogCategory(categoryArchivePayload(category));
        toast.success(category.is_active ? "Category archived." : "Category restored.");
      } catch (error) {
        console.error(error);
        toast.error("Failed to update category state.");
      }
      reload();
    });

  const confirmDelete = () =>
    runDelete(async () => {
      if (!toDelete) return;
      try {
        await deleteCatalogCategory(toDelete.id);
        if (form.getValues("id") === toDelete.id) clear();
        toast.success("Category deleted.");
        setToDelete(null);
        reload();
      } catch (error) {
        console.error(error);
        toast.error(errorText(error));
      }
    });

  return (
    <div className="space-y-4">
      <PageHeader
        title="Categories"
        description="Predefine category labels and reuse them across inventory and kiosk item groups."
      />
      <div className="grid gap-4 lg:grid-cols-[minmax(17rem,2fr)_3fr]">
        <section className="h-fit space-y-4 rounded-xl border bg-card p-5 shadow-sm" onKeyDown={swallowEnter}>
          <div className="space-y-1">
            <h2 className="font-semibold">{editingId === null ? "Create Category" : "Edit Category"}</h2>
            <p className="text-sm text-muted-foreground">Keep category names consistent for the POS and kiosk catalog.</p>
          </div>
          <Field label="Name">
            {(props) => (
              <Input {...props} placeholder="e.g. Burgers" {...form.register("name")} />
            )}
          </Field>
          <Field label="Description">
            {(props) => (
              <Input {...props} placeholder="Optional description" {...form.register("description")} />
            )}
          </Field>
          <Field label="Sort Order" error={form.formState.errors.sort_order?.message}>
            {(props) => <NumberBox {...props} {...form.register("sort_order")} />}
          </Field>
          <div className="flex flex-wrap gap-4 rounded-lg border p-3">
            <CheckField
              label="Active"
              checked={form.watch("is_active")}
              onChange={(checked) => form.setValue("is_active", checked)}
            />
            <CheckField
              label="Show on kiosk"
              checked={form.watch("show_on_kiosk")}
              onChange={(checked) => form.setValue("show_on_kiosk", checked)}
            />
          </div>
          <div className="flex gap-2">
            <Button disabled={saving} onClick={() => void save()}>
              {saving ? "Saving..." : editingId === null ? "Create Category" : "Save Category"}
            </Button>
            <Button variant="outline" onClick={clear}>
              Clear
            </Button>
          </div>
        </section>
        <section className="min-w-0 space-y-3">
          <div className="space-y-1">
            <h2 className="text-lg font-semibold">Saved Categories</h2>
            <p className="text-sm text-muted-foreground">Search, sort, and maintain existing category entries.</p>
          </div>
          <TableCard
            searchValue={view.search}
            onSearchChange={view.setSearch}
            searchPlaceholder="Search categories..."
            searchLabel="Search categories"
            onRefresh={reload}
            table={
              <Table>
                <TableHeader>
                  <TableRow>
                    <TableHead>
                      <SortHeader label="Category" columnKey="name" sort={view.sort} onSort={view.onSort} />
                    </TableHead>
                    <TableHead>
                      <SortHeader label="Sort" columnKey="sort_order" sort={view.sort} onSort={view.onSort} />
                    </TableHead>
                    <TableHead>
                      <SortHeader label="Status" columnKey="is_active" sort={view.sort} onSort={view.onSort} />
                    </TableHead>
                    <TableHead className="text-right">Actions</TableHead>
                  </TableRow>
                </TableHeader>
                <TableBody>
                  {query.isFetching ? (
                    <TableRow>
                      <TableCell colSpan={4} className="h-24 text-center text-muted-foreground">
                        Loading categories...
                      </TableCell>
                    </TableRow>
                  ) : view.shown.length === 0 ? (
                    <TableRow>
                      <TableCell colSpan={4} className="h-24 text-center text-muted-foreground">
                        No categories yet.
                      </TableCell>
                    </TableRow>
                  ) : (
                    view.shown.map((category) => (
                      <TableRow key={category.id}>
                        <TableCell>
                          <div className="font-medium">{category.name}</div>
                          <div className="text-xs text-muted-foreground">{category.description || "No description"}</div>
                        </TableCell>
                        <TableCell className="tabular-nums">{category.sort_order}</TableCell>
                        <TableCell>
                          {category.is_active ? (
                            <Badge className="border-transparent bg-emerald-600 text-white">Active</Badge>
                          ) : (
                            <Badge className="border-transparent bg-muted text-muted-foreground">Archived</Badge>
                          )}
                        </TableCell>
                        <TableCell>
                          <RowActions>
                            <Button
                              variant="outline"
                              size="sm"
                              onClick={() => form.reset(categoryFormFrom(category))}
                            >
                              Edit
                            </Button>
                            <Button variant="outline" size="sm" onClick={() => void toggle(category)}>
                              {category.is_active ? "Archive" : "Restore"}
                            </Button>
                            <Button variant="destructive" size="sm" onClick={() => setToDelete(category)}>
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
        </section>
      </div>
      <ConfirmDialog
        open={toDelete !== null}
        title="Delete Category"
        description={`Delete '${toDelete?.name ?? ""}' permanently? Existing items will keep their saved text category names.`}
        confirmLabel="Delete Category"
        working={deleting}
        onOpenChange={(open) => {
          if (!open && !deleting) setToDelete(null);
        }}
        onConfirm={() => void confirmDelete()}
      />
    </div>
  );
}
