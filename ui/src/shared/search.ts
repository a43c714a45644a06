// Search fields that must match each on its own.

/**
 * The fields as one search field in which a search text matches inside one of them and never across two: they
 * are joined by a line break, which a one-line search box cannot hold.
 */
export function eachOnItsOwn(...fields: Array<string | null | undefined>): string {
  return fields.map((field) => field ?? "").join("\n");
}
