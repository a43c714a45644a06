// Form checks as zod schemas, and their hook-up to react-hook-form (errors land at the field).
import { z } from "zod";
import type { FieldErrors, FieldValues, Resolver } from "react-hook-form";
import { numberOrZero } from "../shared/numberText";

export const NOT_A_NUMBER = "Enter a number.";

/** A number box's text: empty (0) or a plain number; anything else is an error at the field. */
export const numberText = z.string().refine((text) => numberOrZero(text) !== null, { message: NOT_A_NUMBER });

/** Resolver of react-hook-form for a zod schema; the form keeps its own values (texts as typed). */
export function schemaResolver<Values extends FieldValues>(schema: z.ZodType): Resolver<Values> {
  return async (values) => {
    const result = schema.safeParse(values);
    if (result.success) return { values, errors: {} };
    const errors: Record<string, unknown> = {};
    for (const issue of result.error.issues) {
      let node = errors;
      issue.path.forEach((key, index) => {
        const name = String(key);
        if (index === issue.path.length - 1) {
          if (node[name] === undefined) node[name] = { type: "validate", message: issue.message };
        } else {
          node[name] = (node[name] as Record<string, unknown>) ?? (typeof issue.path[index + 1] === "number" ? [] : {});
          node = node[name] as Record<string, unknown>;
        }
      });
    }
    return { values: {}, errors: errors as FieldErrors<Values> };
  };
}

/** Keeps Enter in a text box from submitting or pressing anything (a barcode scanner ends its scan with Enter). */
export function swallowEnter(event: { key: string; target: EventTarget | null; preventDefault(): void }) {
  if (event.key === "Enter" && event.target instanceof HTMLInputElement) event.preventDefault();
}
