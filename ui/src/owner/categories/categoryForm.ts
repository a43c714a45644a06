// The category form and its payloads.
import { z } from "zod";
import type { CatalogCategory, CatalogCategoryInput } from "../../api/types";
import { amountRules, numberText, numberToText } from "../../shared/number";
import { requiredText, trimmedOrNull } from "../../shared/text";

/** The form's checks: a name, and the sort order box holds a whole number (or nothing, which is 0). */
export const categorySchema = z.object({
  id: z.number().nullable(),
  name: requiredText("Category name is required."),
  description: z.string(),
  sort_order: numberText(amountRules({ integer: true })),
  is_active: z.boolean(),
  show_on_kiosk: z.boolean(),
});

/** The form as typed. */
export type CategoryForm = z.input<typeof categorySchema>;
/** The form as saved: the sort order read. */
export type CategoryValues = z.output<typeof categorySchema>;

export function newCategoryForm(): CategoryForm {
  return { id: null, name: "", description: "", sort_order: "0", is_active: true, show_on_kiosk: true };
}

export function categoryFormFrom(category: CatalogCategory): CategoryForm {
  return {
    id: category.id,
    name: category.name,
    description: category.description ?? "",
    sort_order: numberToText(category.sort_order),
    is_active: category.is_active,
    show_on_kiosk: category.show_on_kiosk,
  };
}

export function categoryPayload(form: CategoryValues): CatalogCategoryInput {
  return {
    id: form.id,
    name: form.name,
    description: trimmedOrNull(form.description),
    sort_order: form.sort_order,
    is_active: form.is_active,
    show_on_kiosk: form.show_on_kiosk,
  };
}

export function categoryArchivePayload(category: CatalogCategory): CatalogCategoryInput {
  return {
    id: category.id,
    name: category.name,
    description: category.description == null || category.description === "" ? null : category.description,
    sort_order: category.sort_order,
    is_active: !category.is_active,
    show_on_kiosk: category.show_on_kiosk,
  };
}
