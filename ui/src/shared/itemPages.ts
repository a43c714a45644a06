// The item list too long to load whole: pages of it, the few items a screen names by id, and a picker for which
// the back end finds the items as the owner types.
import { useCallback, useMemo, useRef } from "react";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { getInventoryItemsByIds, pageInventoryItems } from "../api/commands";
import type { InventoryItem } from "../api/types";
import { inventoryItemsByIdsQuery, inventoryPageQuery } from "../api/queries";
import { SHOWN_OPTIONS, type OptionSearch, type SelectOption } from "./ui/SearchableSelect";

/** The most ids one look-up names (the back end refuses more). */
export const LOOKUP_IDS = 500;

/** The list's order: by name (as the back end compares texts), then by id. */
export function byNameThenId(a: InventoryItem, b: InventoryItem): number {
  if (a.name !== b.name) return a.name < b.name ? -1 : 1;
  return a.id - b.id;
}

/** The items of these ids that exist (archived ones only with `includeInactive`), in the list's order. */
export async function lookUpInventoryItems(ids: readonly number[], includeInactive: boolean): Promise<InventoryItem[]> {
  const batches: number[][] = [];
  for (let start = 0; start < ids.length; start += LOOKUP_IDS) batches.push(ids.slice(start, start + LOOKUP_IDS));
  const pages = await Promise.all(batches.map((batch) => getInventoryItemsByIds(batch, includeInactive)));
  const items = pages.flatMap((page) => page.items);
  return batches.length > 1 ? items.sort(byNameThenId) : items;
}

/**
 * The items a screen names by id (a rule's target, a group's parent items, an option's stock link): only those
 * are asked of the back end, under a key of the ids in view, and the names already shown stay while a changed
 * set is asked. `remember` holds an item the screen already has (picked from a search, just created), shown
 * until the look-up that includes it answers.
 */
export function useItemsById(ids: readonly number[], includeInactive: boolean) {
  const idsText = [...new Set(ids)].sort((a, b) => a - b).join(",");
  const wanted = useMemo(() => (idsText === "" ? [] : idsText.split(",").map(Number)), [idsText]);
  const query = useQuery({
    ...inventoryItemsByIdsQuery(wanted, includeInactive, lookUpInventoryItems),
    enabled: wanted.length > 0,
    placeholderData: keepPreviousData,
  });
  const remembered = useRef(new Map<number, InventoryItem>());
  const answered = query.data !== undefined && !query.isPlaceholderData;
  const data = query.data;
  const items = useMemo(() => {
    const found = new Map((data ?? []).map((item) => [item.id, item]));
    const known: InventoryItem[] = [];
    for (const id of wanted) {
      // A current answer is the truth; until it comes, an earlier answer or an item remembered stands in.
      const item = found.get(id) ?? (answered ? undefined : remembered.current.get(id));
      if (item) known.push(item);
    }
    return known.sort(byNameThenId);
  }, [data, answered, wanted]);
  const remember = useCallback((item: InventoryItem | undefined) => {
    if (item) remembered.current.set(item.id, item);
  }, []);
  return { items, remember, query };
}

/**
 * The search of a SearchableSelect over the item list (`includeInactive` as the list's own argument), each item
 * drawn by `option`, and the items found so far by the option value they were drawn with.
 */
export function useItemPicker(includeInactive: boolean, option: (item: InventoryItem) => SelectOption) {
  const seen = useRef(new Map<string, InventoryItem>());
  const search: OptionSearch = {
    query: (text) => ({
      // The page read of the text, drawn as options.
      queryKey: [...inventoryPageQuery(includeInactive, { search: text, limit: SHOWN_OPTIONS }).queryKey, "options"],
      queryFn: async () => {
        const page = await pageInventoryItems(text, includeInactive, { limit: SHOWN_OPTIONS });
        return {
          options: page.items.map((item) => {
            const drawn = option(item);
            seen.current.set(drawn.value, item);
            return drawn;
          }),
          total: page.total,
        };
      },
    }),
  };
  const item = useCallback((value: string) => seen.current.get(value), []);
  return { search, item };
}
