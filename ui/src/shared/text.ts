// Small text rules the forms share.

/** A trimmed text, or null when nothing is left. */
export function trimmedOrNull(text: string | null | undefined): string | null {
  const trimmed = (text ?? "").trim();
  return trimmed === "" ? null : trimmed;
}

/** A text as it is, or null when empty (not trimmed). */
export function textOrNull(text: string | null | undefined): string | null {
  return text == null || text === "" ? null : text;
}
