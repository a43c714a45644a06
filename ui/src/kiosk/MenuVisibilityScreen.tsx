// The owner's menu visibility: which inventory items the kiosk shows, saved per switch, beside a working preview.
import { useCallback, useDeferredValue, useMemo, useState } from "react";
import { useMutation, useQuery } from "@tanstack/react-query";
import { toast } from "sonner";
import * as api from "../api/commands";
import type { InventoryItem } from "../api/types";
import { commandKey, useFailureToast } from "../shared/query";
import { useRowPress } from "../shared/rowPress";
import { useDraft } from "../shared/useDraft";
import { Badge, Card, CardContent } from "../shared/ui/primitives";
import { PageHeader } from "../shared/ui/table";
import { ShowMoreButton, useRevealed } from "../shared/ui/ShowMore";
import { KioskShell } from "./KioskShell";
import { DEFAULT_DISPLAY_CONFIG, DEFAULT_SCREENSAVER_CONFIG, displayConfigFrom, normalizeModifierGroups, screensaverConfigFrom } from "./model";
import { previewCatalog, visibilityMatches } from "./ownerRules";
import { SearchBox, SwitchRow } from "./widgets";

const noop = () => undefined;

type Flags = Pick<InventoryItem, "show_on_kiosk" | "hide_when_out_of_stock">;

/** The items the page lists, every one of them, archived ones too. */
function useVisibilityItems() {
  const inventory = useQuery({ queryKey: commandKey("list_inventory_items", { search: "", includeInactive: true }), queryFn: () => api.listInventoryItems("", true) });
  useFailureToast(inventory, "Failed to load inventory for kiosk menu.", "Failed to load inventory for kiosk menu");
  return inventory;
}

export function MenuVisibilityScreen() {
  const [search, setSearch] = useState("");
  const storeName =
    useQuery({
      queryKey: commandKey("check_has_store"),
      queryFn: () =>
        api.checkHasStore().catch((error: unknown) => {
          console.error("Failed to load the store name", error);
          throw error;
        }),
    }).data?.store_name || "Your Store";
  // The preview falls back to the default look and screensaver when they cannot be read.
  const display =
    useQuery({
      queryKey: commandKey("get_kiosk_display_settings"),
      queryFn: () => api.getKioskDisplaySettings().then(displayConfigFrom, () => DEFAULT_DISPLAY_CONFIG),
    }).data ?? DEFAULT_DISPLAY_CONFIG;
  const screensaver =
    useQuery({
      queryKey: commandKey("get_kiosk_screensaver_settings"),
      queryFn: () => api.getKioskScreensaverSettings().then(screensaverConfigFrom, () => DEFAULT_SCREENSAVER_CONFIG),
    }).data ?? DEFAULT_SCREENSAVER_CONFIG;
  const inventory = useVisibilityItems();
  const [items, setItems] = useDraft(inventory, (list) => list, [] as InventoryItem[]);
  const loading = inventory.isPending;
  // Each item's save runs on its own (one press at a time per item), so saves of several items never undo one
  // another; the saved flags are written into the shown list.
  const [savingId, pressRow] = useRowPress<number>();
  const saveFlags = useMutation({
    mutationFn: ({ id, flags }: { id: number; flags: Flags }) => api.setInventoryItemVisibility(id, flags.show_on_kiosk, flags.hide_when_out_of_stock),
    onSuccess: (_answer, { id, flags }) => setItems((list) => list.map((i) => (i.id === id ? { ...i, ...flags } : i))),
    onError: (error) => {
      console.error("Failed to update kiosk visibility", error);
      toast.error("Failed to update kiosk visibility.");
    },
  });
  const toggle = (item: InventoryItem, change: Partial<Flags>) =>
    pressRow(item.id, async () => {
      const flags: Flags = {
        show_on_kiosk: change.show_on_kiosk ?? item.show_on_kiosk,
        hide_when_out_of_stock: change.hide_when_out_of_stock ?? item.hide_when_out_of_stock,
      };
      await saveFlags.mutateAsync({ id: item.id, flags }).catch(() => undefined);
    });

  // The field shows each keystroke at once; the list follows as soon as the search is done.
  const shownSearch = useDeferredValue(search);
  const listed = useMemo(() => items.filter((i) => visibilityMatches(i, shownSearch)), [items, shownSearch]);
  const { shown, hidden, showMore } = useRevealed(listed, shownSearch);
  const visibleCount = useMemo(() => items.filter((i) => i.show_on_kiosk).length, [items]);
  const catalog = useMemo(() => previewCatalog(items), [items]);
  const loadModifiers = useCallback(
    async (itemId: number) =>
      normalizeModifierGroups(
        (await api.listItemModifiers(itemId, false)).map((g) => ({ ...g, description: g.description === "" ? null : g.description })),
      ),
    [],
  );

  return (
    <div className="space-y-4">
      <PageHeader
        title="Menu Visibility"
        description="Choose which inventory items appear in kiosk mode and preview the result before customers see it."
      />
      <div className="grid gap-4 lg:grid-cols-[2fr_3fr]">
        <Card className="flex min-h-0 flex-col lg:h-[calc(100dvh-13rem)]">
          <CardContent className="flex min-h-0 flex-1 flex-col gap-3 pt-6">
            <div>
              <h2 className="text-lg font-semibold">Visibility Rules</h2>
              <p className="text-sm text-muted-foreground">Search item records and toggle how each one behaves on the kiosk.</p>
            </div>
            <SearchBox value={search} onChange={setSearch} label="Search kiosk visibility items" placeholder="Search item, category, SKU..." />
            <p className="text-xs text-muted-foreground" data-testid="visibility-counts">
              {listed.length} items shown | {visibleCount} visible in kiosk
            </p>
            <div className="min-h-0 flex-1 space-y-2 overflow-y-auto pr-1">
              {loading ? <p className="text-sm text-muted-foreground">Loading items...</p> : null}
              {!loading && listed.length === 0 ? <p className="text-sm text-muted-foreground">No inventory items found.</p> : null}
              {shown.map((item) => {
                const busy = savingId === item.id;
                return (
                  <div key={item.id} className="space-y-2 rounded-lg border p-3" data-testid={`visibility-${item.id}`}>
                    <div className="flex items-start justify-between gap-2">
                      <div className="min-w-0">
                        <p className="truncate font-medium">{item.name}</p>
                        <p className="text-xs text-muted-foreground">
                          {item.category} | {item.stock_qty} {item.unit}
                        </p>
                      </div>
                      {busy ? <span className="text-xs text-amber-600">Saving...</span> : null}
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
        <Card className="flex min-h-0 min-w-0 flex-col lg:h-[calc(100dvh-13rem)]">
          <CardContent className="flex min-h-0 flex-1 flex-col gap-3 pt-6">
            <div className="flex items-start justify-between gap-2">
              <div>
                <h2 className="text-lg font-semibold">Live Preview</h2>
                <p className="text-sm text-muted-foreground">Kiosk catalog preview</p>
              </div>
              <Badge className="bg-zinc-900 text-white dark:bg-zinc-100 dark:text-zinc-900">{catalog.length} visible items</Badge>
            </div>
            <div className="min-h-[28rem] flex-1 overflow-hidden rounded-2xl border-8 lg:min-h-0 border-zinc-900 dark:border-zinc-700">
              <KioskShell
                storeName={storeName}
                secure={false}
                promoBannerOverride="Preview mode"
                fullscreen={false}
                onToggleFullscreen={noop}
                catalog={catalog}
                display={display}
                screensaver={screensaver}
                loadModifiers={loadModifiers}
              />
            </div>
          </CardContent>
        </Card>
      </div>
    </div>
  );
}
