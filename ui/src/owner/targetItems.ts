// The target item picker of the discount and charge forms, and how a rule's target is named.
import type { InventoryItem } from "../api/types";
import type { SelectOption } from "../shared/ui/SearchableSelect";

/** An item as the picker offers it. */
export function targetOption(item: InventoryItem): SelectOption {
  return {
    value: String(item.id),
    label: `${item.name} [${item.category}]`,
    keywords: [item.name, item.category, item.sku ?? "", item.barcode ?? ""].join(" "),
  };
}

export function targetOptions(activeItems: readonly InventoryItem[]): SelectOption[] {
  return [{ value: "", label: "Select an item", keywords: "select item" }, ...activeItems.map(targetOption)];
}

/** The picker's label of a chosen target among the active items; none for no target or one not among them. */
export function targetLabel(activeItems: readonly InventoryItem[], id: number | null): string | undefined {
  const item = id === null ? undefined : activeItems.find((candidate) => candidate.id === id);
  return item ? targetOption(item).label : undefined;
}

/** The picker's value for a target id. */
export function targetValue(id: number | null): string {
  return id === null ? "" : String(id);
}

/** The target id a picker value sets. */
export function targetFromValue(value: string): number | null {
  return value === "" ? null : Number(value);
}

/** A rule's target as the list shows it and as search and sort read it. */
export function targetNames(
  activeItems: readonly InventoryItem[],
  targetItemId: number | null | undefined,
  noTarget: { shown: string; searched: string },
): { shown: string; searched: string } {
  if (!targetItemId) return noTarget;
  const item = activeItems.find((candidate) => candidate.id === targetItemId);
  return item ? { shown: item.name, searched: item.name } : { shown: `Item #${targetItemId}`, searched: "" };
}
