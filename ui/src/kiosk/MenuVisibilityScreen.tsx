// The owner's menu visibility: which inventory items the kiosk shows, saved per switch, beside a working preview.
// The list is the back end's, a page at a time; the preview holds only the items the kiosk lists.
import { memo, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { keepPreviousData, useInfiniteQuery, useQuery, useQueryClient, type InfiniteData } from "@tanstack/react-query";
import { toast } from "sonner";
import * as api from "../api/commands";
import {
  inventoryPagesKey,
  inventoryPagesQuery,
  itemModifiersQuery,
  kioskDisplaySettingsQuery,
  kioskFilteredPageQuery,
  kioskFilteredPagesKey,
  kioskScreensaverSettingsQuery,
  storeQuery,
} from "../api/queries";
import type { InventoryItem, InventoryItemPage } from "../api/types";
import { useGuardedRowMutation } from "../shared/mutation";
import { useFailureLog, useFailureToast } from "../shared/query";
import { useDebouncedValue } from "../shared/useDebounced";
import { SERVER_SEARCH_DELAY_MS } from "../shared/useListScreen";
import { Badge, Card, CardContent } from "../shared/ui/primitives";
import { PageHeader } from "../shared/ui/table";
import { REVEAL_STEP, ShowMoreButton } from "../shared/ui/ShowMore";
import { KioskShell } from "./KioskShell";
import { DEFAULT_DISPLAY_CONFIG, DEFAULT_SCREENSAVER_CONFIG, displayConfigFrom, screensaverConfigFrom } from "./model";
import { previewCatalog, withSavedItem } from "./ownerRules";
import { SearchBox, SwitchRow } from "./widgets";

const noop = () => undefined;
/** The width the preview's storefront is laid out at (a kiosk tablet held sideways), then shrunk to the card. */
const PREVIEW_WIDTH = 1024;

/** Its child laid out PREVIEW_WIDTH wide and as tall as the box allows at that scale, shrunk to fill the box. */
function ScaledToBox({ children }: { children: ReactNode }) {
  const box = useRef<HTMLDivElement>(null);
  const [size, setSize] = useState({ width: 0, height: 0 });
  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    const measure = () => setSize({ width: element.clientWidth, height: element.clientHeight });
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  const scale = size.width > 0 ? Math.min(size.width / PREVIEW_WIDTH, 1) : 0;
  return (
    <div ref={box} className="relative h-full w-full overflow-hidden">
      {scale > 0 ? (
        <div
          className="absolute top-0 left-0 origin-top-left"
          style={{ width: size.width / scale, height: size.height / scale, transform: `scale(${scale})` }}
        >
          {children}
        </div>
      ) : null}
    </div>
  );
}
// The storefront draws again only when its own props change, not at each keystroke in the list's search.
const PreviewShell = memo(KioskShell);

type Flags = Pick<InventoryItem, "show_on_kiosk" | "hide_when_out_of_stock">;

/** The items switched on for the kiosk, active or not: only their count is read. */
const SHOWN_PAGE = { includeInactive: true, limit: 1 };
/** The first page of the items the kiosk lists: the preview's catalog and, as its total, their count. */
const LISTED_PAGE = { includeInactive: true, limit: REVEAL_STEP };
const LOAD_FAILED = "Failed to load inventory for kiosk menu.";

/** The items the search finds, a page at a time, and how many it finds. A late answer of an older search is never shown. */
function useVisibilityItems(search: string) {
  // Every item, archived ones too, as the back end searches them.
  const query = useInfiniteQuery({ ...inventoryPagesQuery(true, search, REVEAL_STEP), placeholderData: keepPreviousData });
  const items = useMemo(() => query.data?.pages.flatMap((page) => page.items) ?? [], [query.data]);
  return { query, items, total: query.data?.pages[0]?.total ?? 0 };
}

/** A cached list page with the saved flags of one item written into its row. */
function withSavedRow(data: InfiniteData<InventoryItemPage> | undefined, id: number, flags: Flags) {
  if (!data || !Array.isArray(data.pages)) return data;
  return { ...data, pages: data.pages.map((page) => ({ ...page, items: page.items.map((i) => (i.id === id ? { ...i, ...flags } : i)) })) };
}

export function MenuVisibilityScreen() {
  const [search, setSearch] = useState("");
  const store = useQuery(storeQuery());
  useFailureLog(store, "Failed to load the store name");
  const storeName = store.data?.store_name || "Your Store";
  // The preview falls back to the default look and screensaver when they cannot be read.
  const display = useQuery({ ...kioskDisplaySettingsQuery(), select: displayConfigFrom }).data ?? DEFAULT_DISPLAY_CONFIG;
  const screensaver =
    useQuery({ ...kioskScreensaverSettingsQuery(), select: screensaverConfigFrom }).data ?? DEFAULT_SCREENSAVER_CONFIG;
  // The field shows each keystroke at once; the back end is asked once the typing pauses.
  const askedSearch = useDebouncedValue(search, SERVER_SEARCH_DELAY_MS);
  const { query: list, items: rows, total: found } = useVisibilityItems(askedSearch);
  const shownCount = useQuery({ ...kioskFilteredPageQuery("shown", SHOWN_PAGE), select: (page) => page.total });
  const listedQuery = kioskFilteredPageQuery("listed", LISTED_PAGE);
  const listed = useQuery(listedQuery);
  const failed = [list, shownCount, listed].find((q) => q.error) ?? list;
  useFailureToast(
    { error: failed.error, errorUpdatedAt: Math.max(list.errorUpdatedAt, shownCount.errorUpdatedAt, listed.errorUpdatedAt) },
    LOAD_FAILED,
    "Failed to load inventory for kiosk menu",
  );
  const loading = list.isPending;
  const visibleCount = shownCount.data ?? 0;

  // Each item's save runs on its own (one press at a time per item), so saves of several items never undo one
  // another; the saved flags are written into the shown rows and the preview, and the count is read again.
  const queryClient = useQueryClient();
  const saveFlags = useGuardedRowMutation({
    mutationFn: ({ item, flags }: { item: InventoryItem; flags: Flags }) =>
      api.setInventoryItemVisibility(item.id, flags.show_on_kiosk, flags.hide_when_out_of_stock),
    rowOf: ({ item }) => item.id,
    onSuccess: async (_answer, { item, flags }) => {
      queryClient.setQueriesData<InfiniteData<InventoryItemPage>>({ queryKey: inventoryPagesKey(true) }, (data) =>
        withSavedRow(data, item.id, flags),
      );
      // The preview shows the saved item at once where it belongs, then reads its page and count again.
      queryClient.setQueryData(listedQuery.queryKey, (page) =>
        page ? { ...page, items: withSavedItem(page.items, { ...item, ...flags }).slice(0, REVEAL_STEP) } : page,
      );
      await Promise.all([
        queryClient.invalidateQueries({ queryKey: kioskFilteredPagesKey("shown") }),
        queryClient.invalidateQueries({ queryKey: listedQuery.queryKey }),
      ]);
    },
    onError: (error) => {
      console.error("Failed to update kiosk visibility", error);
      toast.error("Failed to update kiosk visibility.");
    },
  });
  const toggle = (item: InventoryItem, change: Partial<Flags>) =>
    saveFlags.run({
      item,
      flags: {
        show_on_kiosk: change.show_on_kiosk ?? item.show_on_kiosk,
        hide_when_out_of_stock: change.hide_when_out_of_stock ?? item.hide_when_out_of_stock,
      },
    });

  const hidden = Math.max(0, found - rows.length);
  const showMore = () => {
    if (!list.isFetchingNextPage) void list.fetchNextPage();
  };
  const catalog = useMemo(() => previewCatalog(listed.data?.items ?? []), [listed.data]);
  const listedCount = listed.data?.total ?? 0;
  return (
    <div className="space-y-4">
      <PageHeader
        title="Menu Visibility"
        description="Choose which inventory items appear in kiosk mode and preview the result before customers see it."
      />
      <div className="grid gap-4 lg:grid-cols-[2fr_3fr]">
        <Card className="flex min-h-0 flex-col lg:h-[calc(100dvh-14.5rem)]">
          <CardContent className="flex min-h-0 flex-1 flex-col gap-3 pt-6">
            <div>
              <h2 className="text-lg font-semibold">Visibility Rules</h2>
              <p className="text-sm text-muted-foreground">Search item records and toggle how each one behaves on the kiosk.</p>
            </div>
            <SearchBox value={search} onChange={setSearch} label="Search kiosk visibility items" placeholder="Search item, category, SKU..." />
            <p className="text-xs text-muted-foreground" data-testid="visibility-counts">
              {found} items shown | {visibleCount} visible in kiosk
            </p>
            <div className="min-h-0 flex-1 space-y-2 overflow-y-auto pr-1">
              {loading ? <p className="text-sm text-muted-foreground">Loading items...</p> : null}
              {!loading && found === 0 ? <p className="text-sm text-muted-foreground">No inventory items found.</p> : null}
              {rows.map((item) => {
                const busy = saveFlags.busyRow(item.id);
                return (
                  <div key={item.id} className="space-y-2 rounded-lg border p-3" data-testid={`visibility-${item.id}`}>
                    <div className="flex items-start justify-between gap-2">
                      <div className="min-w-0">
                        <p className="truncate font-medium">{item.name}</p>
                        <p className="text-xs text-muted-foreground">
                          {item.category} | {item.stock_qty} {item.unit}
                        </p>
                      </div>
                      {busy ? <span className="text-xs text-amber-700 dark:text-amber-400">Saving...</span> : null}
                    </div>
                    <div className="grid gap-2 2xl:grid-cols-2">
                      <SwitchRow
                        id={`show-${item.id}`}
                        label="Show on kiosk"
                        checked={item.show_on_kiosk}
                        disabled={busy || !item.is_active}
                        onChange={(v) => void toggle(item, { show_on_kiosk: v })}
                      />
                      <SwitchRow
                        id={`hide-${item.id}`}
                        label="Hide if out of stock"
                        checked={item.hide_when_out_of_stock}
                        disabled={busy || !item.show_on_kiosk}
                        onChange={(v) => void toggle(item, { hide_when_out_of_stock: v })}
                      />
                    </div>
                  </div>
                );
              })}
              <ShowMoreButton hidden={hidden} onClick={showMore} />
            </div>
          </CardContent>
        </Card>
        <Card className="flex min-h-0 min-w-0 flex-col lg:h-[calc(100dvh-14.5rem)]">
          <CardContent className="flex min-h-0 flex-1 flex-col gap-3 pt-6">
            <div className="flex items-start justify-between gap-2">
              <div>
                <h2 className="text-lg font-semibold">Live Preview</h2>
                <p className="text-sm text-muted-foreground">Kiosk catalog preview</p>
              </div>
              <Badge className="bg-zinc-900 text-white dark:bg-zinc-100 dark:text-zinc-900">{listedCount} visible items</Badge>
            </div>
            <div className="min-h-[28rem] flex-1 overflow-hidden rounded-2xl border-8 lg:min-h-0 border-zinc-900 dark:border-zinc-700">
              <ScaledToBox>
                <PreviewShell
                  storeName={storeName}
                  secure={false}
                  promoBannerOverride="Preview mode"
                  fullscreen={false}
                  onToggleFullscreen={noop}
                  catalog={catalog}
                  display={display}
                  screensaver={screensaver}
                  modifiersQuery={itemModifiersQuery}
                />
              </ScaledToBox>
            </div>
          </CardContent>
        </Card>
      </div>
    </div>
  );
}
