// The picture lists of items, modifier groups and options as the forms edit and send them.
import { parseImageList } from "../shared/format";

export const MAX_PICTURES = 5;

/** The pictures a form shows for a stored list: at most the first five. */
export function picturesForForm(json: string | null | undefined, limit: number | null = MAX_PICTURES): string[] {
  const list = parseImageList(json);
  return limit === null ? list : list.slice(0, limit);
}

/** The stored form of a picture list: entries trimmed, empty ones dropped; null when none is left. */
export function serializePictures(list: readonly string[]): string | null {
  const kept = list.map((entry) => entry.trim()).filter((entry) => entry !== "").slice(0, MAX_PICTURES);
  return kept.length === 0 ? null : JSON.stringify(kept);
}

/** Whether an item is a stock item behind modifier options rather than something sold on its own. */
export function isOptionStockItem(itemType: string | null | undefined): boolean {
  const type = (itemType ?? "").trim().toLowerCase();
  return type === "addon" || type === "variant";
}
