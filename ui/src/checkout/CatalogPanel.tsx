// The catalog side of checkout: search, category chips and the item cards, each page asked of the back end.
import { useEffect, useImperativeHandle, useRef, useState, type Ref } from "react";
import { keepPreviousData, useInfiniteQuery, useQuery } from "@tanstack/react-query";
import { Search } from "lucide-react";
import { pageCheckoutCatalog } from "../api/commands";
import { checkoutCatalogPagesQuery, checkoutCategoriesQuery } from "../api/queries";
import type { InventoryItem } from "../api/types";
import { useFailureToast } from "../shared/query";
import { firstImage, formatMoney } from "../shared/format";
import { useDebouncedValue } from "../shared/useDebounced";
import { SERVER_SEARCH_DELAY_MS } from "../shared/useListScreen";
import { Button, Card, Input } from "../shared/ui/primitives";
import { REVEAL_STEP, ShowMoreButton } from "../shared/ui/ShowMore";

export const ALL_CATEGORIES = "ALL";

/** What checkout asks of the catalog: the search box, empty or as it is, takes the focus. */
export interface CatalogHandle {
  focusSearch: (options?: { clear?: boolean }) => void;
  searchBox: () => HTMLInputElement | null;
}

/** The category an item shows under (the back end's category filter and chips use the same rule). */
export function categoryOf(item: Pick<InventoryItem, "category">): string {
  return item.category.trim() === "" ? "General" : item.category;
}

/**
 * The cards of the search and category, REVEAL_STEP at a time from the back end (its search: name, category,
 * SKU, barcode, part id). A new search or category shows the cards shown until its first page arrives; an
 * answer of an older search is never shown.
 */
function useCatalogCards(search: string, category: string) {
  const args = { search, category: category === ALL_CATEGORIES ? undefined : category, limit: REVEAL_STEP };
  const query = useInfiniteQuery({ ...checkoutCatalogPagesQuery(args), placeholderData: keepPreviousData });
  const pages = query.data?.pages ?? [];
  const shown = pages.flatMap((page) => page.items);
  const total = pages.length > 0 ? pages[pages.length - 1].total : 0;
  const showMore = () => {
    if (query.isPlaceholderData || query.isFetchingNextPage || !query.hasNextPage) return;
    void query.fetchNextPage();
  };
  return { query, shown, hidden: Math.max(0, total - shown.length), showMore };
}

export function CatalogPanel({
  onDetails,
  onAdd,
  onEmptyEnter,
  handle,
}: {
  onDetails: (item: InventoryItem) => void;
  onAdd: (item: InventoryItem) => void;
  /** Enter in the empty search box (a scanner never sends one): the cashier moves on to paying. */
  onEmptyEnter: () => void;
  handle: Ref<CatalogHandle>;
}) {
  const [search, setSearch] = useState("");
  const [category, setCategory] = useState(ALL_CATEGORIES);
  const categories = useQuery(checkoutCategoriesQuery());
  const chips = [ALL_CATEGORIES, ...(categories.data ?? [])];
  // The field shows each keystroke at once; the back end is asked once the typing pauses.
  const debounced = useDebouncedValue(search, SERVER_SEARCH_DELAY_MS);
  const { query, shown, hidden, showMore } = useCatalogCards(debounced, category);
  useFailureToast(query, "Failed to load checkout data.");
  useFailureToast(categories, "Failed to load checkout data.");
  const loading = query.isPending;

  const searchBox = useRef<HTMLInputElement>(null);
  const cardList = useRef<HTMLUListElement>(null);
  useImperativeHandle(handle, () => ({
    focusSearch: ({ clear = false } = {}) => {
      if (clear) setSearch("");
      searchBox.current?.focus();
    },
    searchBox: () => searchBox.current,
  }));

  // Enter on a search that finds several items goes to the first card once the cards of that search show.
  const [firstCardFor, setFirstCardFor] = useState<string | null>(null);
  useEffect(() => {
    if (firstCardFor === null || firstCardFor !== debounced || query.isPlaceholderData || query.isPending) return;
    setFirstCardFor(null);
    cardList.current?.querySelector<HTMLElement>("[data-card]")?.focus();
  }, [firstCardFor, debounced, query.isPlaceholderData, query.isPending, shown]);

  // Enter in the search box (a scan ends with it): the one item found goes into the cart and the box is
  // emptied for the next scan; several found lead to the first card.
  const entering = useRef(false);
  const enter = async () => {
    const text = search;
    if (text.trim() === "") {
      onEmptyEnter();
      return;
    }
    if (entering.current) return;
    entering.current = true;
    try {
      const found = await pageCheckoutCatalog({
        search: text,
        category: category === ALL_CATEGORIES ? undefined : category,
        offset: 0,
        limit: 2,
      });
      if (found.total === 1 && found.items.length === 1) {
        setSearch("");
        onAdd(found.items[0]);
      } else if (found.total > 1) {
        setFirstCardFor(text);
      }
    } catch {
      // The list's own load shows the failure.
    } finally {
      entering.current = false;
    }
  };

  return (
    <section aria-label="Catalog" className="flex min-w-0 flex-col gap-2.5 lg:min-h-0">
      <div className="relative">
        <Search className="pointer-events-none absolute top-1/2 left-3 size-4 -translate-y-1/2 text-muted-foreground" />
        <Input
          ref={searchBox}
          autoFocus
          aria-label="Search catalog"
          placeholder="Search item, category, SKU, barcode..."
          className="pl-9"
          value={search}
          onChange={(event) => setSearch(event.target.value)}
          onKeyDown={(event) => {
            if (event.key !== "Enter" || event.nativeEvent.isComposing) return;
            event.preventDefault();
            void enter();
          }}
        />
      </div>
      <div role="group" aria-label="Categories" className="flex flex-wrap gap-1.5">
        {chips.map((chip) => (
          <Button
            key={chip}
            size="sm"
            className="h-7 px-2.5 text-xs"
            variant={chip === category ? "default" : "outline"}
            aria-pressed={chip === category}
            onClick={() => setCategory(chip)}
          >
            {chip}
          </Button>
        ))}
      </div>
      {loading ? (
        <p role="status" className="py-10 text-center text-sm text-muted-foreground">
          Loading catalog...
        </p>
      ) : shown.length === 0 ? (
        <p className="py-10 text-center text-sm text-muted-foreground">No items match this search.</p>
      ) : (
        <ul
          ref={cardList}
          className="grid grid-cols-[repeat(auto-fill,minmax(13rem,1fr))] content-start gap-2.5 lg:min-h-0 lg:flex-1 lg:overflow-y-auto lg:pr-1"
          aria-label="Items"
        >
          {shown.map((item) => {
            const image = firstImage(item.image_urls_json);
            return (
              <li key={item.id}>
                <Card
                  data-card
                  tabIndex={0}
                  role="group"
                  aria-label={item.name}
                  className="flex h-full flex-col p-2.5 outline-none focus-visible:ring-2 focus-visible:ring-ring"
                  onKeyDown={(event) => {
                    // Enter on the card itself adds it; its buttons keep their own Enter.
                    if (event.key !== "Enter" || event.target !== event.currentTarget) return;
                    event.preventDefault();
                    onAdd(item);
                  }}
                >
                  <div className="flex gap-3">
                    <div className="flex size-[4.5rem] shrink-0 items-center justify-center overflow-hidden rounded-md bg-muted text-[10px] text-muted-foreground">
                      {image ? <img src={image} alt="" loading="lazy" decoding="async" className="size-full object-cover" /> : "No image"}
                    </div>
                    <div className="flex min-w-0 flex-1 flex-col gap-0.5">
                      <span className="truncate text-[11px] text-muted-foreground uppercase">{categoryOf(item)}</span>
                      <span className="line-clamp-3 text-sm leading-5 font-medium break-words" title={item.name}>
                        {item.name}
                      </span>
                      <span className="text-sm font-semibold whitespace-nowrap tabular-nums">{formatMoney(item.price)}</span>
                    </div>
                  </div>
                  <div className="mt-auto flex gap-2 pt-2">
                    <Button size="sm" variant="outline" className="h-7 flex-1 px-2" aria-label={`Details: ${item.name}`} onClick={() => onDetails(item)}>
                      Details
                    </Button>
                    <Button size="sm" className="h-7 flex-1 px-2" aria-label={`Add to Cart: ${item.name}`} onClick={() => onAdd(item)}>
                      Add to Cart
                    </Button>
                  </div>
                </Card>
              </li>
            );
          })}
          {hidden > 0 ? (
            <li className="col-span-full">
              <ShowMoreButton hidden={hidden} onClick={showMore} />
            </li>
          ) : null}
        </ul>
      )}
    </section>
  );
}
