// Small text rules the forms share.
import { z } from "zod";

/** A trimmed text, or null when nothing is left. */
export function trimmedOrNull(text: string | null | undefined): string | null {
  const trimmed = (text ?? "").trim();
  return trimmed === "" ? null : trimmed;
}

/** A field of a loosely typed answer: the text as it is, or null when it is not a text. */
export function textOrNull(value: unknown): string | null {
  return typeof value === "string" ? value : null;
}

/** A form's text that must hold more than blanks (a record's name): its message shows at the field. */
export function requiredText(message: string) {
  return z.string().refine((text) => text.trim() !== "", message);
}
