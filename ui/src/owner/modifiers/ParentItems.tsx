// "Assign to Item Library": the parent items of a modifier group. The back end finds the active items as the owner
// types, a page at a time; the ticked ones are kept by id, so ticking and unticking holds across searches.
import { keepPreviousData, useInfiniteQuery } from "@tanstack/react-query";
import type { InventoryItem } from "../../api";
import { swallowEnter } from "../../shared/keys";
import { inventoryPagesQuery } from "../../api/queries";
import { useFailureToast } from "../../shared/query";
import { useDebouncedValue } from "../../shared/useDebounced";
import { SERVER_SEARCH_DELAY_MS } from "../../shared/useListScreen";
import { HintedCaption } from "../../shared/ui/HintButton";
import { Input } from "../../shared/ui/primitives";
import { REVEAL_STEP, ShowMoreButton } from "../../shared/ui/ShowMore";
import { HINTS } from "./hints";
import { parentItems, selectedLine } from "./modifierForm";

/** The pages of active items matching a search, `REVEAL_STEP` at a time, and how many items match in all. */
export function useParentItemPages(search: string, failureText: string) {
  const query = useInfiniteQuery({ ...inventoryPagesQuery(false, search, REVEAL_STEP), placeholderData: keepPreviousData });
  useFailureToast(query, failureText);
  const pages = query.data?.pages;
  const loaded = pages?.flatMap((page) => page.items);
  const total = pages && pages.length > 0 ? pages[pages.length - 1].total : 0;
  return {
    /** The parent items found so far (none until the first page answers). */
    found: loaded ? parentItems(loaded) : undefined,
    /** How many matching items are not loaded yet. */
    hidden: loaded ? Math.max(0, total - loaded.length) : 0,
    showMore: () => void query.fetchNextPage(),
  };
}

export function ParentItemsField({
  itemIds,
  onToggle,
  chosen,
  search,
  onSearch,
}: {
  /** The group's item ids as saved (archived or stock items among them stay as they are). */
  itemIds: readonly number[];
  onToggle: (item: InventoryItem, ticked: boolean) => void;
  /** The active items among the ids, looked up by id. */
  chosen: readonly InventoryItem[];
  search: string;
  onSearch: (search: string) => void;
}) {
  const asked = useDebouncedValue(search.trim(), SERVER_SEARCH_DELAY_MS);
  const { found, hidden, showMore } = useParentItemPages(asked, "Failed to load modifiers.");
  return (
    <div className="space-y-3 rounded-lg border p-3">
      <HintedCaption text="Assign to Item Library" hint={HINTS.assign} />
      <p className="text-xs text-muted-foreground">Link this modifier to active items so kiosk and POS can use it.</p>
      <Input
        aria-label="Search parent items"
        placeholder="Search parent items..."
        value={search}
        onChange={(event) => onSearch(event.target.value)}
        // Enter in the search box looks things up; it never saves the group.
        onKeyDown={swallowEnter}
      />
      {found === undefined ? null : found.length === 0 && hidden === 0 ? (
        <p className="rounded-md border border-dashed p-3 text-center text-xs text-muted-foreground">
          No parent items matched your search.
        </p>
      ) : (
        <div role="group" aria-label="Parent items" className="grid max-h-48 gap-2 overflow-y-auto sm:grid-cols-2">
          {found.map((item) => (
            <label key={item.id} className="flex items-center gap-2 rounded-md border px-2 py-1.5 text-sm">
              <input
                type="checkbox"
                className="size-4 accent-primary"
                aria-label={`Assign modifier to ${item.name}`}
                checked={itemIds.includes(item.id)}
                onChange={(event) => onToggle(item, event.target.checked)}
              />
              <span className="truncate">{item.name}</span>
            </label>
          ))}
          <ShowMoreButton hidden={hidden} onClick={showMore} className="sm:col-span-2" />
        </div>
      )}
      <p className="text-xs text-muted-foreground">Selected: {selectedLine(parentItems(chosen), itemIds)}</p>
    </div>
  );
}
