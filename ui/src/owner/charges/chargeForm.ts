// The tax and fee rule form: tabs, payloads and the list's texts.
import { z } from "zod";
import type { CatalogCharge, CatalogChargeInput } from "../../api/types";
import { amountRules, numberText, numberToText } from "../../shared/number";
import { NO_FIGURE } from "../../shared/format";
import { requiredText, trimmedOrNull } from "../../shared/text";

export type ChargeScope = "item" | "overall";

/** The form's checks: a name; the number boxes hold numbers (or nothing, which is 0), the sort order a whole one. */
export const chargeSchema = z.object({
  id: z.number().nullable(),
  name: requiredText("Tax/Fee name is required."),
  charge_type: z.string(),
  scope: z.string(),
  target_item_id: z.number().nullable(),
  rate_percent: numberText(amountRules()),
  fixed_amount: numberText(amountRules()),
  is_active: z.boolean(),
  sort_order: numberText(amountRules({ integer: true })),
  notes: z.string(),
});

/** The form as typed. */
export type ChargeForm = z.input<typeof chargeSchema>;
/** The form as saved: the number boxes read. */
export type ChargeValues = z.output<typeof chargeSchema>;

export function newChargeForm(scope: ChargeScope): ChargeForm {
  return {
    id: null,
    name: "",
    charge_type: "tax",
    scope,
    target_item_id: null,
    rate_percent: "0",
    fixed_amount: "0",
    is_active: true,
    sort_order: "0",
    notes: "",
  };
}

export function chargeFormFrom(rule: CatalogCharge): ChargeForm {
  return {
    id: rule.id,
    name: rule.name,
    charge_type: rule.charge_type,
    scope: rule.scope,
    target_item_id: rule.target_item_id ? rule.target_item_id : null,
    rate_percent: numberToText(rule.rate_percent),
    fixed_amount: numberToText(rule.fixed_amount),
    is_active: rule.is_active,
    sort_order: numberToText(rule.sort_order),
    notes: rule.notes ?? "",
  };
}

export function chargeFormOnTab(form: ChargeForm, tab: ChargeScope): ChargeForm {
  return { ...form, scope: tab, target_item_id: tab === "item" ? form.target_item_id : null };
}

export function chargePayload(form: ChargeValues): CatalogChargeInput {
  return {
    id: form.id,
    name: form.name,
    charge_type: form.charge_type,
    scope: form.scope,
    target_item_id: form.scope === "item" ? form.target_item_id : null,
    rate_percent: form.rate_percent,
    fixed_amount: form.fixed_amount,
    is_active: form.is_active,
    sort_order: form.sort_order,
    notes: trimmedOrNull(form.notes),
  };
}

export function chargeArchivePayload(rule: CatalogCharge): CatalogChargeInput {
  return {
    id: rule.id,
    name: rule.name,
    charge_type: rule.charge_type,
    scope: rule.scope,
    target_item_id: rule.target_item_id ? rule.target_item_id : null,
    rate_percent: rule.rate_percent,
    fixed_amount: rule.fixed_amount,
    is_active: !rule.is_active,
    sort_order: rule.sort_order,
    notes: rule.notes == null || rule.notes === "" ? null : rule.notes,
  };
}

export function rateText(rate: number | null): string {
  return typeof rate === "number" && Number.isFinite(rate) ? `${rate.toFixed(2)}%` : NO_FIGURE;
}
