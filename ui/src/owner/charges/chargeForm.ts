// The tax and fee rule form: tabs, payloads and the list's texts.
import { z } from "zod";
import type { CatalogCharge, CatalogChargeInput } from "../../api/types";
import { NOT_A_NUMBER, numberBoxError, numberOrZeroText, wholeOrZeroText } from "../../shared/formChecks";
import { numberOrZero, numberToText } from "../../shared/numberText";
import { trimmedOrNull } from "../../shared/text";

export type ChargeScope = "item" | "overall";

export interface ChargeForm {
  id: number | null;
  name: string;
  charge_type: string;
  scope: string;
  target_item_id: number | null;
  rate_percent: string;
  fixed_amount: string;
  is_active: boolean;
  sort_order: string;
  notes: string;
}

export { NOT_A_NUMBER };
export const CHARGE_NUMBER_FIELDS = ["sort_order", "rate_percent", "fixed_amount"] as const;

/** The form's checks: the number boxes hold numbers (or nothing, which is 0). */
export const chargeSchema: z.ZodType<ChargeForm, ChargeForm> = z.object({
  id: z.number().nullable(),
  name: z.string(),
  charge_type: z.string(),
  scope: z.string(),
  target_item_id: z.number().nullable(),
  rate_percent: numberOrZeroText,
  fixed_amount: numberOrZeroText,
  is_active: z.boolean(),
  sort_order: wholeOrZeroText,
  notes: z.string(),
});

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

export function chargeNumberErrors(form: ChargeForm): Partial<Record<(typeof CHARGE_NUMBER_FIELDS)[number], string>> {
  const errors: Partial<Record<(typeof CHARGE_NUMBER_FIELDS)[number], string>> = {};
  for (const field of CHARGE_NUMBER_FIELDS) {
    const error = numberBoxError(form[field], { integer: field === "sort_order" });
    if (error) errors[field] = error;
  }
  return errors;
}

export function chargePayload(form: ChargeForm): CatalogChargeInput {
  return {
    id: form.id,
    name: form.name,
    charge_type: form.charge_type,
    scope: form.scope,
    target_item_id: form.scope === "item" ? form.target_item_id : null,
    rate_percent: numberOrZero(form.rate_percent) ?? 0,
    fixed_amount: numberOrZero(form.fixed_amount) ?? 0,
    is_active: form.is_active,
    sort_order: numberOrZero(form.sort_order) ?? 0,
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

export function rateText(rate: number): string {
  return `${rate.toFixed(2)}%`;
}
