// The category labels that the item form offers.
import { deleteCatalogCategory, saveCatalogCategory, type CatalogCategory } from "../../api";
import { catalogCategoriesQuery } from "../../api/queries";
import { NumberField, TextField, useZodForm } from "../../shared/form";
import { useGuardedMutation } from "../../shared/mutation";
import { useFailureToast } from "../../shared/query";
import { ActiveBadge, DeleteRecordDialog, nameColumn, recordActionsColumn, RecordListTable, useRecordActions } from "../../shared/records";
import { useListScreen } from "../../shared/useListScreen";
import { CheckField } from "../../shared/ui/CheckField";
import { useQuery } from "@tanstack/react-query";
import { FormButtons, FormListLayout } from "../../shared/ui/FormListLayout";
import {
  categoryArchivePayload,
  categoryFormFrom,
  categoryPayload,
  categorySchema,
  newCategoryForm,
  type CategoryValues,
} from "./categoryForm";

const KEY = catalogCategoriesQuery(true).queryKey;

export function CategoriesScreen() {
  const query = useQuery(catalogCategoriesQuery(true));
  useFailureToast(query, "Failed to load categories.");
  const list = useListScreen(query.data, {
    searchFields: (category) => [category.name, category.description ?? ""],
    sortAccessors: {
      name: (category) => category.name,
      sort_order: (category) => category.sort_order,
      is_active: (category) => category.is_active,
    },
  });
  const form = useZodForm(categorySchema, { defaultValues: newCategoryForm() });
  const values = form.watch();
  const clear = () => form.reset(newCategoryForm());

  const save = useGuardedMutation({
    mutationFn: (valid: CategoryValues) => saveCatalogCategory(categoryPayload(valid)),
    invalidates: [KEY],
    successText: (_category, valid) => (valid.id !== null ? "Category updated." : "Category created."),
    onSuccess: clear,
  });
  const records = useRecordActions<CatalogCategory>({
    invalidates: [KEY],
    isActive: (category) => category.is_active,
    toggleActive: (category) => saveCatalogCategory(categoryArchivePayload(category)),
    noun: "Category",
    toggleFailedText: "Failed to update category state.",
    remove: (category) => deleteCatalogCategory(category.id),
    removedText: "Category deleted.",
    onRemoved: (category) => {
      if (form.getValues("id") === category.id) clear();
    },
  });

  return (
    <FormListLayout
      columns="wide"
      title="Categories"
      description="Predefine category labels and reuse them across inventory and kiosk item groups."
      formTitle={values.id === null ? "Create Category" : "Edit Category"}
      formText="Keep category names consistent for the POS and kiosk catalog."
      onSubmit={(event) => void form.handleSubmit((valid) => save.run(valid))(event)}
      form={
        <>
          <TextField form={form} name="name" label="Name" required placeholder="e.g. Burgers" />
          <TextField form={form} name="description" label="Description" placeholder="Optional description" />
          <NumberField form={form} name="sort_order" label="Sort Order" />
          <div className="flex flex-wrap gap-4 rounded-lg border p-3">
            <CheckField label="Active" checked={values.is_active} onChange={(checked) => form.setValue("is_active", checked)} />
            <CheckField
              label="Show on kiosk"
              checked={values.show_on_kiosk}
              onChange={(checked) => form.setValue("show_on_kiosk", checked)}
            />
          </div>
          <FormButtons busy={save.busy} label={values.id === null ? "Create Category" : "Save Category"} onClear={clear} />
        </>
      }
      listTitle="Saved Categories"
      listText="Search, sort, and maintain existing category entries."
      list={
        <RecordListTable
          query={query}
          noun="categories"
          list={list}
          emptyText="No categories yet."
          columns={[
            nameColumn("Category", (category: CatalogCategory) => category.description || "No description"),
            { key: "sort_order", label: "Sort", sortable: true, className: "tabular-nums", cell: (category) => category.sort_order },
            { key: "is_active", label: "Status", sortable: true, cell: (category) => <ActiveBadge active={category.is_active} /> },
            recordActionsColumn(records, (category) => form.reset(categoryFormFrom(category))),
          ]}
        />
      }
      dialogs={
        <DeleteRecordDialog
          actions={records}
          title="Delete Category"
          describe={(name) => `Delete '${name}' permanently? Existing items will keep their saved text category names.`}
          confirmLabel="Delete Category"
        />
      }
    />
  );
}
