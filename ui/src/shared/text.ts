// Small text rules the forms share.

/** A trimmed text, or null when nothing is left. */
export function trimmedOrNull(text: string | null | undefined): string | null {
  const trimmed = (text ?? "").trim();
  return trimmed === "" ? null : trimmed;
}

/** A field of a loosely typed answer: the text as it is, or null when it is not a text. */
export function textOrNull(value: unknown): string | null {
  return typeof value === "string" ? value : null;
}
