// The payment methods table as a form: one row per method, the sort order as typed.
import { z } from "zod";
import type { PaymentMethod } from "../../api/types";
import { amountRules, numberText } from "../../shared/number";

/** The form's answer is the list as it is saved. */
export const methodsSchema = z.object({
  rows: z.array(
    z.object({
      method_code: z.string(),
      display_name: z.string(),
      is_enabled: z.boolean(),
      requires_reference: z.boolean(),
      // Blank is 0; a whole number below the limit.
      sort_order: numberText(amountRules({ integer: true })),
      metadata_json: z.string().nullable(),
    }),
  ),
});

export type MethodsForm = z.input<typeof methodsSchema>;
export type MethodRow = MethodsForm["rows"][number];

/** The rows of the stored methods, each sort order as its text. */
export function methodsForm(methods: readonly PaymentMethod[]): MethodsForm {
  return {
    rows: methods.map((method) => ({
      method_code: method.method_code,
      display_name: method.display_name,
      is_enabled: method.is_enabled,
      requires_reference: method.requires_reference,
      sort_order: String(method.sort_order),
      metadata_json: method.metadata_json,
    })),
  };
}

