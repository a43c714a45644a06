// For the unit tables of the owner forms: what a form schema says of a form, field by field.
import type { z } from "zod";

/** The error of each refused field, keyed by its path ("options.1.price_delta"); {} when the form passes. */
export function fieldErrors(schema: z.ZodType, form: unknown): Record<string, string> {
  const parsed = schema.safeParse(form);
  if (parsed.success) return {};
  return Object.fromEntries(parsed.error.issues.map((issue) => [issue.path.join("."), issue.message]));
}
