// The payment methods table as a form: one row per method, the sort order as typed.
import { z } from "zod";
import type { PaymentMethod } from "../../api/types";
import { AMOUNT_LIMIT, numberText, TOO_LARGE } from "../../shared/number";

/** A sort order box: blank is 0; a whole number below the limit. */
const sortOrderText = numberText({ emptyValue: 0, message: "Enter a number." })
  .refine((value) => Number.isInteger(value), "Enter a whole number.")
  .refine((value) => Math.abs(value) < AMOUNT_LIMIT, TOO_LARGE);

/** The form's answer is the list as it is saved. */
export const methodsSchema = z.object({
  rows: z.array(
    z.object({
      method_code: z.string(),
      display_name: z.string(),
      is_enabled: z.boolean(),
      requires_reference: z.boolean(),
      sort_order: sortOrderText,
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

