// The category form and its payloads.
import { z } from "zod";
import type { CatalogCategory, CatalogCategoryInput } from "../../api/types";
import { wholeOrZeroText } from "../../shared/formChecks";
import { numberOrZero, numberToText } from "../../shared/numberText";
import { trimmedOrNull } from "../../shared/text";

export interface CategoryForm {
  id: number | null;
  name: string;
  description: string;
  sort_order: string;
  is_active: boolean;
  show_on_kiosk: boolean;
}

/** The form's checks: the sort order box holds a number (or nothing, which is 0). */
export const categorySchema: z.ZodType<CategoryForm, CategoryForm> = z.object({
  id: z.number().nullable(),
  name: z.string(),
  description: z.string(),
  sort_order: wholeOrZeroText,
  is_active: z.boolean(),
  show_on_kiosk: z.boolean(),
});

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

/** Call only when the sort order box reads as a number (an empty box is 0). */
export function categoryPayload(form: CategoryForm): CatalogCategoryInput {
  return {
    id: form.id,
    name: form.name,
    description: trimmedOrNull(form.description),
    sort_order: numberOrZero(form.sort_order) ?? 0,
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
