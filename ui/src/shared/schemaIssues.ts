// What a form's schema answers for given field values, in the shape the tests compare: the value sent, or the
// message at each field that fails (first message per field, fields named by their path, "options.1.price_delta").
import type { z } from "zod";

export type SchemaAnswer<T> = { input: T } | { errors: Record<string, string> };

export function schemaAnswer<S extends z.ZodType>(schema: S, values: z.input<S>): SchemaAnswer<z.output<S>> {
  const parsed = schema.safeParse(values);
  if (parsed.success) return { input: parsed.data };
  const errors: Record<string, string> = {};
  for (const issue of parsed.error.issues) {
    const path = issue.path.join(".");
    if (!(path in errors)) errors[path] = issue.message;
  }
  return { errors };
}

/** The message at each field that fails; {} when the form passes. */
export function fieldErrors<S extends z.ZodType>(schema: S, values: z.input<S>): Record<string, string> {
  const answer = schemaAnswer(schema, values);
  return "errors" in answer ? answer.errors : {};
}
