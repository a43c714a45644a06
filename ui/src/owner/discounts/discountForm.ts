// The discount rule form: tabs, payloads and the list's texts.
import { z } from "zod";
import type { CatalogDiscount, CatalogDiscountInput } from "../../api/types";
import { formatMoney } from "../../shared/format";
import { amountRules, numberText, numberToText } from "../../shared/number";
import { requiredText, trimmedOrNull } from "../../shared/text";

export type DiscountScope = "item" | "cart";

/** The form's checks: a name, and the number boxes hold numbers (or nothing, which is 0). */
export const discountSchema = z.object({
  id: z.number().nullable(),
  name: requiredText("Discount name is required."),
  scope: z.string(),
  target_item_id: z.number().nullable(),
  discount_type: z.string(),
  value: numberText(amountRules()),
  min_purchase: numberText(amountRules()),
  is_active: z.boolean(),
  starts_at: z.string().nullable(),
  ends_at: z.string().nullable(),
  notes: z.string(),
});

/** The form as typed. */
export type DiscountForm = z.input<typeof discountSchema>;
/** The form as saved: the number boxes read. */
export type DiscountValues = z.output<typeof discountSchema>;

export function newDiscountForm(scope: DiscountScope): DiscountForm {
  return {
    id: null,
    name: "",
    scope,
    target_item_id: null,
    discount_type: "percentage",
    value: "0",
    min_purchase: "0",
    is_active: true,
    starts_at: null,
    ends_at: null,
    notes: "",
  };
}

export function discountFormFrom(rule: CatalogDiscount): DiscountForm {
  return {
    id: rule.id,
    name: rule.name,
    scope: rule.scope,
    target_item_id: rule.target_item_id ? rule.target_item_id : null,
    discount_type: rule.discount_type,
    value: numberToText(rule.value),
    min_purchase: numberToText(rule.min_purchase),
    is_active: rule.is_active,
    starts_at: rule.starts_at,
    ends_at: rule.ends_at,
    notes: rule.notes ?? "",
  };
}

/** Switching tabs: the scope follows; a target survives only on the item tab. */
export function discountFormOnTab(form: DiscountForm, tab: DiscountScope): DiscountForm {
  return { ...form, scope: tab, target_item_id: tab === "item" ? form.target_item_id : null };
}

export function discountPayload(form: DiscountValues): CatalogDiscountInput {
  return {
    id: form.id,
    name: form.name,
    scope: form.scope,
    target_item_id: form.scope === "item" ? form.target_item_id : null,
    discount_type: form.discount_type,
    value: form.value,
    min_purchase: form.min_purchase,
    is_active: form.is_active,
    starts_at: trimmedOrNull(form.starts_at),
    ends_at: trimmedOrNull(form.ends_at),
    notes: trimmedOrNull(form.notes),
  };
}

function emptyAsNull(text: string | null | undefined): string | null {
  return text == null || text === "" ? null : text;
}

/** "Archive" or "Restore": the stored values, untrimmed, the active flag reversed. */
export function discountArchivePayload(rule: CatalogDiscount): CatalogDiscountInput {
  return {
    id: rule.id,
    name: rule.name,
    scope: rule.scope,
    target_item_id: rule.target_item_id ? rule.target_item_id : null,
    discount_type: rule.discount_type,
    value: rule.value,
    min_purchase: rule.min_purchase,
    is_active: !rule.is_active,
    starts_at: emptyAsNull(rule.starts_at),
    ends_at: emptyAsNull(rule.ends_at),
    notes: emptyAsNull(rule.notes),
  };
}

/** The "Value" column: a percentage as its plain number with "%", a fixed amount as money. */
export function discountValueText(rule: Pick<CatalogDiscount, "discount_type" | "value">): string {
  return rule.discount_type === "percentage" ? `${rule.value}%` : formatMoney(rule.value);
}
