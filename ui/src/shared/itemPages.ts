// The item list too long to load whole: pages of it, and a picker for which the back end finds the items as the
// owner types.
import { useCallback, useRef } from "react";
import { listInventoryItems, type InventoryItem, type InventoryItemPage, type InventoryPageArgs } from "../api";
import { SHOWN_OPTIONS, type OptionSearch, type SelectOption } from "./ui/SearchableSelect";

/** One page of the item list (search and archive filter as the whole list's) and how many items match. */
export async function listInventoryPage({
  search,
  includeInactive,
  ...page
}: InventoryPageArgs & { search: string; includeInactive: boolean }): Promise<InventoryItemPage> {
  // With a limit the command answers the page form.
  return (await listInventoryItems(search, includeInactive, page)) as unknown as InventoryItemPage;
}

/**
 * The search of a SearchableSelect over the item list (`includeInactive` as the list's own argument), each item
 * drawn by `option`, and the items found so far by the option value they were drawn with.
 */
export function useItemPicker(includeInactive: boolean, option: (item: InventoryItem) => SelectOption) {
  const seen = useRef(new Map<string, InventoryItem>());
  const search: OptionSearch = {
    command: "list_inventory_items",
    args: { includeInactive, limit: SHOWN_OPTIONS },
    load: async (text) => {
      const page = await listInventoryPage({ search: text, includeInactive, limit: SHOWN_OPTIONS });
      return {
        options: page.items.map((item) => {
          const drawn = option(item);
          seen.current.set(drawn.value, item);
          return drawn;
        }),
        total: page.total,
      };
    },
  };
  const item = useCallback((value: string) => seen.current.get(value), []);
  return { search, item };
}
