// The customer-facing storefront: menu, item detail with variants and add-ons, cart and order sheet. It knows
// nothing of commands, the LAN or PINs; its host hands it data and callbacks.
import { useDeferredValue, useEffect, useMemo, useRef, useState, type KeyboardEvent as ReactKeyboardEvent, type ReactNode } from "react";
import { Dialog } from "radix-ui";
import { ChevronLeft, ChevronRight, Info, Maximize, Minimize, Minus, Plus, Search, ShoppingCart, Trash2, Unlock, X } from "lucide-react";
import type { KioskDisplayConfig, KioskScreensaverConfig } from "../api/types";
import { formatMoney, parseImageList } from "../shared/format";
import { cn } from "../shared/ui/cn";
import { ShowMoreButton, useRevealed } from "../shared/ui/ShowMore";
import type { PricingCharge } from "../shared/pricing";
import { DEFAULT_DISPLAY_CONFIG, displayConfigFrom, shownCatalog, type KioskCatalogEntry, type KioskModifierGroup } from "./model";
import {
  accentTints,
  applyTextCase,
  cardStyleClass,
  categoriesOf,
  categoryShapeClass,
  effectiveCategory,
  gridClasses,
  itemsShown,
  themePalette,
} from "./storefront";
import {
  activeOptions,
  addOnsTotal,
  initialSelection,
  isUnavailable,
  quantityOf,
  selectedOptions,
  setQuantity,
  takesQuantities,
  toggleOption,
  unmetGroup,
  type Selection,
} from "./selection";
import { cartCount, cartEstimate, makeKioskCartLine, orderLines, type KioskCartLine, type KioskOrderLineInput } from "./cart";
import { ScreensaverOverlay, keepOpenUnderScreensaver } from "./ScreensaverOverlay";

export interface KioskOrderDraft {
  lines: KioskOrderLineInput[];
  notes: null;
}

export interface KioskShellProps {
  storeName: string;
  secure: boolean;
  promoBannerOverride?: string;
  /** A small badge at the top right: at the end of the promo banner's strip, or in the header without a banner. */
  badge?: ReactNode;
  fullscreen: boolean;
  onToggleFullscreen: () => void;
  onExitRequest?: () => void;
  catalog?: readonly KioskCatalogEntry[];
  display?: KioskDisplayConfig;
  screensaver?: KioskScreensaverConfig;
  /** The screensaver covers the whole window, open dialogs included (the kiosk itself); otherwise only the storefront. */
  screensaverOverWindow?: boolean;
  /** Charges that the estimate applies (taxes and fees); none in previews. */
  charges?: readonly PricingCharge[];
  loadModifiers?: (itemId: number) => Promise<KioskModifierGroup[]>;
  sessionLabel?: string;
  submitting?: boolean;
  onSendOrder?: (order: KioskOrderDraft) => Promise<void>;
  className?: string;
}

export const DEMO_ORDER_REFUSED = "These are sample items and cannot be ordered.";

export function KioskShell(props: KioskShellProps) {
  const display = useMemo(() => (props.display ? displayConfigFrom(props.display) : DEFAULT_DISPLAY_CONFIG), [props.display]);
  const tc = (value: string) => applyTextCase(value, display.text_case);
  const palette = themePalette(display.theme);
  const tints = accentTints(display.accent_color);
  const accent = display.accent_color;
  const layout = gridClasses(display.item_layout);
  const { items: catalog, demo } = shownCatalog(props.catalog);

  const [search, setSearch] = useState("");
  const [selectedCategory, setSelectedCategory] = useState<string | null>(null);
  const categories = useMemo(() => categoriesOf(catalog), [catalog]);
  const category = effectiveCategory(categories, selectedCategory);
  const shownSearch = useDeferredValue(search);
  const matching = useMemo(() => itemsShown(catalog, category, shownSearch), [catalog, category, shownSearch]);
  const { shown, hidden, showMore } = useRevealed(matching, `${category ?? ""}\n${shownSearch}`);
  const searching = search.trim() !== "";

  const [cart, setCart] = useState<KioskCartLine[]>([]);
  const [sheetOpen, setSheetOpen] = useState(false);
  const [detailItem, setDetailItem] = useState<KioskCatalogEntry | null>(null);
  const sending = useRef(false);
  // Why the last order was not taken, shown in the order sheet until the cart changes.
  const [refusal, setRefusal] = useState<string | null>(null);

  const charges = props.charges ?? [];
  const total = useMemo(() => cartEstimate(cart, charges), [cart, charges]);
  const count = cartCount(cart);
  const banner = props.promoBannerOverride ?? display.promo_banner_text;

  const send = async () => {
    if (!props.onSendOrder || cart.length === 0 || demo || sending.current) return;
    sending.current = true;
    try {
      await props.onSendOrder({ lines: orderLines(cart), notes: null });
      setCart([]);
      setSheetOpen(false);
      setRefusal(null);
    } catch (error) {
      console.error("Kiosk order failed", error);
      setRefusal(error instanceof Error ? error.message : String(error));
    } finally {
      sending.current = false;
    }
  };

  return (
    <div
      className={cn("kiosk-theme-scope @container relative flex h-full min-h-0 flex-col overflow-hidden select-none text-zinc-900", palette.page, props.className)}
      data-testid="kiosk-shell"
    >
      {props.screensaver ? <ScreensaverOverlay config={props.screensaver} storeName={props.storeName} overWindow={props.screensaverOverWindow} /> : null}
      {banner !== "" ? (
        <div className="flex flex-wrap items-center gap-x-3 gap-y-1 bg-amber-100 px-4 py-1.5 text-sm font-medium text-amber-900" data-testid="kiosk-promo-banner">
          <p className="flex min-w-[12rem] flex-1 items-start gap-2">
            <Info className="mt-0.5 size-4 shrink-0" />
            <span className="min-w-0 break-words">{tc(banner)}</span>
          </p>
          {props.badge ? <div className="ml-auto shrink-0">{props.badge}</div> : null}
        </div>
      ) : null}
      <header className={cn("flex items-center justify-between gap-4 px-5 py-3 text-white", palette.header)}>
        <div className="min-w-0">
          <h1 className="truncate text-2xl font-black tracking-tight">{tc(props.storeName)}</h1>
          <p className="truncate text-sm text-white/85">{tc(display.hero_subtitle)}</p>
        </div>
        <div className="flex shrink-0 items-center gap-2">
          {banner === "" && props.badge ? props.badge : null}
          {props.secure && props.onExitRequest ? (
            <button
              type="button"
              onClick={props.onExitRequest}
              className="hidden items-center gap-2 rounded-lg bg-white/15 px-3 py-2 text-sm font-semibold hover:bg-white/25 @[48rem]:inline-flex"
            >
              <Unlock className="size-4" /> Unlock System
            </button>
          ) : null}
          <button
            type="button"
            onClick={props.onToggleFullscreen}
            aria-label={props.fullscreen ? "Exit fullscreen" : "Enter fullscreen"}
            className="rounded-lg bg-white/15 p-2 hover:bg-white/25"
          >
            {props.fullscreen ? <Minimize className="size-5" /> : <Maximize className="size-5" />}
          </button>
        </div>
      </header>

      <div className="flex min-h-0 flex-1 flex-col @[48rem]:flex-row">
        <nav aria-label="Kiosk categories" className="flex shrink-0 gap-2 overflow-x-auto border-b border-zinc-200 p-3 @[48rem]:w-64 @[48rem]:flex-col @[48rem]:overflow-y-auto @[48rem]:border-r @[48rem]:border-b-0">
          {categories.map((name) => {
            const active = name === category && !searching;
            return (
              <button
                key={name}
                type="button"
                aria-pressed={active}
                onClick={() => {
                  setSelectedCategory(name);
                  setSearch("");
                }}
                className={cn(
                  "shrink-0 border px-4 py-2.5 text-left text-sm font-semibold transition-colors",
                  categoryShapeClass(display.category_shape),
                  active ? "" : cn("border-transparent", palette.category),
                )}
                style={active ? { backgroundColor: tints.background, borderColor: tints.border, color: accent } : undefined}
              >
                {tc(name)}
              </button>
            );
          })}
        </nav>

        <main className="flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto p-4">
          <div className="flex flex-col gap-3 @[64rem]:flex-row @[64rem]:items-center @[64rem]:justify-between">
            <h2 className="text-xl font-bold">{searching ? `Search Results (${matching.length})` : tc(category ?? "")}</h2>
            <div className="relative w-full @[64rem]:max-w-md">
              <Search className="pointer-events-none absolute top-1/2 left-3 size-4 -translate-y-1/2 text-zinc-400" />
              <input
                value={search}
                onChange={(e) => setSearch(e.target.value)}
                aria-label="Search kiosk items"
                placeholder="Search item name, price, details, category, or stock..."
                className="h-10 w-full rounded-xl border border-zinc-200 bg-white pr-3 pl-9 text-sm outline-none focus:ring-2 focus:ring-zinc-400"
              />
            </div>
          </div>
          {matching.length === 0 ? (
            <p className="py-10 text-center text-zinc-500">No kiosk items match this search.</p>
          ) : (
            <div className={cn("grid gap-3", layout.grid)}>
              {shown.map((item) => {
                const image = parseImageList(item.image_urls_json)[0];
                return (
                  <button
                    key={item.id}
                    type="button"
                    onClick={() => setDetailItem(item)}
                    className={cn("flex flex-col overflow-hidden rounded-2xl text-left shadow-sm transition hover:shadow-md", layout.card, cardStyleClass(display.card_style))}
                  >
                    <div className="min-h-0 w-full flex-1 bg-zinc-100">
                      {image ? <img src={image} alt="" loading="lazy" decoding="async" className="size-full object-cover" /> : null}
                    </div>
                    <div className="space-y-0.5 p-3">
                      <p className="line-clamp-2 font-semibold leading-tight">{tc(item.name)}</p>
                      <p className="font-bold" style={{ color: accent }}>
                        {formatMoney(item.price)}
                      </p>
                      {display.show_stock_badges ? (
                        <p className="text-xs text-zinc-500">
                          Stock: {item.stock_qty} {item.unit}
                        </p>
                      ) : null}
                    </div>
                  </button>
                );
              })}
              <ShowMoreButton hidden={hidden} onClick={showMore} className="col-span-full bg-white text-zinc-900" />
            </div>
          )}
        </main>
      </div>

      <footer className={cn("flex items-center justify-between gap-4 px-5 py-3 text-white", palette.bottom)}>
        <div className="flex items-center gap-4">
          <div className="relative">
            <ShoppingCart className="size-7" aria-label="Cart" />
            {count > 0 ? (
              <span className="absolute -top-2 -right-2 grid min-w-5 place-items-center rounded-full bg-white px-1 text-xs font-bold text-zinc-900" data-testid="kiosk-cart-count">
                {count}
              </span>
            ) : null}
          </div>
          <div>
            <p className="text-xs text-white/70">Total Amount</p>
            <p className="text-xl font-black" data-testid="kiosk-total">{formatMoney(total)}</p>
          </div>
        </div>
        <button
          type="button"
          disabled={cart.length === 0}
          onClick={() => setSheetOpen(true)}
          className="rounded-xl px-6 py-3 font-bold text-white disabled:opacity-50"
          style={{ backgroundColor: accent }}
        >
          View Order
        </button>
      </footer>

      <ItemDetail
        item={detailItem}
        textCase={display.text_case}
        loadModifiers={demo ? undefined : props.loadModifiers}
        onClose={() => setDetailItem(null)}
        onAdd={(line) => {
          setCart((c) => [...c, line]);
          setRefusal(null);
          setDetailItem(null);
        }}
        accent={accent}
      />

      <Dialog.Root open={sheetOpen} onOpenChange={setSheetOpen}>
        <Dialog.Portal>
          <Dialog.Overlay className="fixed inset-0 z-50 bg-black/50" />
          <Dialog.Content onInteractOutside={keepOpenUnderScreensaver} className="kiosk-theme-scope fixed top-1/2 left-1/2 z-50 flex max-h-[90dvh] w-[min(36rem,calc(100vw-1rem))] -translate-x-1/2 -translate-y-1/2 flex-col rounded-2xl bg-white p-5 text-zinc-900 shadow-xl">
            <Dialog.Title className="text-xl font-bold">Your Queue Order</Dialog.Title>
            <Dialog.Description className="text-sm text-zinc-500">
              {props.sessionLabel ? `Session ${props.sessionLabel}` : "Review items before sending them to the counter queue."}
            </Dialog.Description>
            <div className="mt-3 min-h-0 flex-1 space-y-2 overflow-y-auto">
              {cart.map((line) => {
                const refused = refusal !== null && refusal.includes(`'${line.item.name}'`);
                return (
                  <div
                    key={line.id}
                    className={cn("rounded-xl border p-3", refused ? "border-red-500 bg-red-50" : "border-zinc-200")}
                    data-refused={refused || undefined}
                  >
                    <div className="flex items-start justify-between gap-3">
                      <div className="min-w-0">
                        <p className="font-semibold">{tc(line.item.name)}</p>
                        <p className="text-sm text-zinc-500">
                          Qty {line.quantity} x {formatMoney(line.unit_price)}
                        </p>
                      </div>
                      <div className="flex items-center gap-2">
                        <p className="font-bold whitespace-nowrap">{formatMoney(line.quantity * line.unit_price)}</p>
                        <button
                          type="button"
                          aria-label={`Remove ${line.item.name}`}
                          onClick={() => {
                            setCart((c) => c.filter((l) => l.id !== line.id));
                            setRefusal(null);
                          }}
                          className={
                            refused
                              ? "inline-flex items-center gap-1 rounded-lg bg-red-600 px-2.5 py-1.5 text-sm font-semibold text-white hover:bg-red-700"
                              : "rounded-lg p-1.5 text-zinc-500 hover:bg-zinc-100 hover:text-red-600"
                          }
                        >
                          <Trash2 className="size-4" />
                          {refused ? "Remove" : null}
                        </button>
                      </div>
                    </div>
                    {line.selected_options.length > 0 ? (
                      <div className="mt-2 flex flex-wrap gap-1">
                        {line.selected_options.map((o) => (
                          <span key={`${o.modifier_id}-${o.id}`} className="rounded-full bg-zinc-100 px-2 py-0.5 text-xs">
                            {o.quantity > 1 ? `${o.quantity}x ` : ""}
                            {o.name}
                            {o.price_delta > 0 ? ` (+${formatMoney(o.price_delta * o.quantity)})` : ""}
                          </span>
                        ))}
                      </div>
                    ) : null}
                    {line.notes ? <p className="mt-1 text-xs text-zinc-500">Note: {line.notes}</p> : null}
                  </div>
                );
              })}
            </div>
            {refusal !== null ? (
              <p role="alert" className="mt-2 rounded-lg bg-red-50 px-3 py-2 text-sm font-medium text-red-700">
                {refusal}
              </p>
            ) : null}
            <div className="mt-3 flex items-center justify-between border-t border-zinc-200 pt-3">
              <span className="font-medium">Estimated total</span>
              <span className="text-lg font-black" data-testid="kiosk-estimate">{formatMoney(total)}</span>
            </div>
            {demo && props.onSendOrder ? <p className="mt-2 text-sm text-amber-700">{DEMO_ORDER_REFUSED}</p> : null}
            <div className="mt-4 flex justify-end gap-2">
              <button type="button" onClick={() => setSheetOpen(false)} className="rounded-xl border border-zinc-300 px-4 py-2.5 font-semibold">
                Keep Editing
              </button>
              {props.onSendOrder ? (
                <button
                  type="button"
                  disabled={props.submitting || cart.length === 0 || demo}
                  onClick={() => void send()}
                  className="rounded-xl px-5 py-2.5 font-bold text-white disabled:opacity-50"
                  style={{ backgroundColor: accent }}
                >
                  {props.submitting ? "Sending..." : "Send to Queue"}
                </button>
              ) : null}
            </div>
          </Dialog.Content>
        </Dialog.Portal>
      </Dialog.Root>
    </div>
  );
}

function ItemDetail({
  item,
  textCase,
  loadModifiers,
  onClose,
  onAdd,
  accent,
}: {
  item: KioskCatalogEntry | null;
  textCase: string;
  loadModifiers?: (itemId: number) => Promise<KioskModifierGroup[]>;
  onClose: () => void;
  onAdd: (line: KioskCartLine) => void;
  accent: string;
}) {
  const tc = (value: string) => applyTextCase(value, textCase);
  const [groups, setGroups] = useState<KioskModifierGroup[]>([]);
  const [loading, setLoading] = useState(false);
  const [selection, setSelection] = useState<Selection>({});
  const [quantityText, setQuantityText] = useState("1");
  const [note, setNote] = useState("");
  const [imageIndex, setImageIndex] = useState(0);

  useEffect(() => {
    setGroups([]);
    setSelection({});
    setQuantityText("1");
    setNote("");
    setImageIndex(0);
    if (!item || !loadModifiers) return;
    let live = true;
    setLoading(true);
    loadModifiers(item.id)
      .then((loaded) => {
        if (!live) return;
        setGroups(loaded);
        setSelection(initialSelection(loaded));
      })
      .catch((error) => {
        if (live) console.error("Failed to load kiosk modifiers", error);
      })
      .finally(() => {
        if (live) setLoading(false);
      });
    return () => {
      live = false;
    };
  }, [item, loadModifiers]);

  const images = item ? parseImageList(item.image_urls_json).slice(0, 5) : [];
  const chosen = selectedOptions(groups, selection);
  const extras = addOnsTotal(chosen);
  const unitTotal = (item?.price ?? 0) + extras;
  const typed = Number(quantityText);
  const quantity = Number.isFinite(typed) && quantityText.trim() !== "" ? Math.max(1, typed) : 1;
  const blocked = unmetGroup(groups, selection) !== undefined;

  const add = () => {
    if (!item || blocked) return;
    onAdd(makeKioskCartLine(item, quantity, chosen, selection, note));
  };

  return (
    <Dialog.Root open={item !== null} onOpenChange={(open) => (open ? undefined : onClose())}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/50" />
        <Dialog.Content onInteractOutside={keepOpenUnderScreensaver} className="kiosk-theme-scope fixed top-1/2 left-1/2 z-50 flex max-h-[92dvh] w-[min(48rem,calc(100vw-1rem))] -translate-x-1/2 -translate-y-1/2 flex-col rounded-2xl bg-white text-zinc-900 shadow-xl">
          <div className="flex items-center justify-between border-b border-zinc-200 px-5 py-3">
            <Dialog.Title className="text-xl font-bold">{item ? tc(item.name) : "Item Detail"}</Dialog.Title>
            <Dialog.Close aria-label="Close" className="rounded-lg p-1.5 hover:bg-zinc-100">
              <X className="size-5" />
            </Dialog.Close>
          </div>
          <Dialog.Description className="sr-only">Choose variants, add-ons and quantity.</Dialog.Description>
          <div className="grid min-h-0 flex-1 gap-4 overflow-y-auto p-5 md:grid-cols-[16rem_1fr]">
            <div className="space-y-3">
              <div className="relative grid aspect-square place-items-center overflow-hidden rounded-xl bg-zinc-100 text-sm text-zinc-500">
                {images.length > 0 ? (
                  <img src={images[imageIndex % images.length]} alt={`${item?.name ?? ""} image ${(imageIndex % images.length) + 1}`} className="size-full object-cover" />
                ) : (
                  "No image"
                )}
                {images.length > 1 ? (
                  <>
                    <button type="button" aria-label="Previous image" onClick={() => setImageIndex((i) => (i - 1 + images.length) % images.length)} className="absolute top-1/2 left-1 rounded-full bg-white/80 p-1">
                      <ChevronLeft className="size-4" />
                    </button>
                    <button type="button" aria-label="Next image" onClick={() => setImageIndex((i) => (i + 1) % images.length)} className="absolute top-1/2 right-1 rounded-full bg-white/80 p-1">
                      <ChevronRight className="size-4" />
                    </button>
                    <span className="absolute right-2 bottom-2 rounded bg-black/60 px-1.5 text-xs text-white">
                      {(imageIndex % images.length) + 1} / {images.length}
                    </span>
                  </>
                ) : null}
              </div>
              <div className="space-y-1 text-sm">
                <p>Base Price: {formatMoney(item?.price ?? 0)}</p>
                <p>Selected Add-ons: {formatMoney(extras)}</p>
                <p className="font-bold">Unit Total: {formatMoney(unitTotal)}</p>
              </div>
              <div className="space-y-1">
                <label htmlFor="kiosk-quantity" className="text-sm font-medium">
                  Quantity
                </label>
                <div className="flex items-center gap-2">
                  <button type="button" aria-label="Decrease quantity" onClick={() => setQuantityText(String(Math.max(1, quantity - 1)))} className="rounded-lg border border-zinc-300 p-2">
                    <Minus className="size-4" />
                  </button>
                  <input
                    id="kiosk-quantity"
                    inputMode="numeric"
                    value={quantityText}
                    onChange={(e) => setQuantityText(e.target.value)}
                    onBlur={() => setQuantityText(String(quantity))}
                    className="h-10 w-20 rounded-lg border border-zinc-300 text-center"
                  />
                  <button type="button" aria-label="Increase quantity" onClick={() => setQuantityText(String(quantity + 1))} className="rounded-lg border border-zinc-300 p-2">
                    <Plus className="size-4" />
                  </button>
                </div>
              </div>
              <div className="space-y-1">
                <label htmlFor="kiosk-note" className="text-sm font-medium">
                  Notes (optional)
                </label>
                <textarea
                  id="kiosk-note"
                  value={note}
                  onChange={(e) => setNote(e.target.value)}
                  placeholder="Less sugar, no onions, etc."
                  rows={2}
                  className="w-full rounded-lg border border-zinc-300 p-2 text-sm"
                />
              </div>
            </div>
            <div className="min-w-0 space-y-3">
              <h3 className="font-bold">Variants And Add-ons</h3>
              {loading ? <p className="text-sm text-zinc-500">Loading modifiers...</p> : null}
              {!loading && groups.length === 0 ? <p className="text-sm text-zinc-500">No add-ons configured for this item.</p> : null}
              {groups.map((group) => (
                <GroupCard
                  key={group.id}
                  group={group}
                  selection={selection}
                  onChange={setSelection}
                  textCase={textCase}
                />
              ))}
            </div>
          </div>
          <div className="flex justify-end gap-2 border-t border-zinc-200 px-5 py-3">
            <button type="button" onClick={onClose} className="rounded-xl border border-zinc-300 px-4 py-2.5 font-semibold">
              Cancel
            </button>
            <button
              type="button"
              onClick={add}
              aria-disabled={blocked}
              className={cn("rounded-xl px-5 py-2.5 font-bold text-white", blocked && "opacity-60")}
              style={{ backgroundColor: accent }}
            >
              Add to Order ({formatMoney(unitTotal * quantity)})
            </button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

function GroupCard({
  group,
  selection,
  onChange,
  textCase,
}: {
  group: KioskModifierGroup;
  selection: Selection;
  onChange: (next: Selection) => void;
  textCase: string;
}) {
  const tc = (value: string) => applyTextCase(value, textCase);
  const stepper = takesQuantities(group);
  const single = group.selection_type === "single";
  return (
    <div className="rounded-xl border border-zinc-200 p-3" role="group" aria-label={group.name}>
      <div className="flex flex-wrap items-center gap-2">
        <p className="font-semibold">{tc(group.name)}</p>
        <span className={cn("rounded px-1.5 py-0.5 text-[10px] font-bold", group.modifier_kind === "variant" ? "bg-cyan-100 text-cyan-800" : "bg-amber-100 text-amber-800")}>
          {group.modifier_kind.toUpperCase()}
        </span>
      </div>
      {group.description ? <p className="text-sm text-zinc-500">{group.description}</p> : null}
      <p className="text-xs text-zinc-500">
        {single ? "Choose one" : `Choose up to ${group.max_select > 0 ? group.max_select : "many"}`}
        {" · "}
        {group.modifier_kind === "variant" ? "This changes the version of the same item." : "This adds extras to the same item."}
      </p>
      <div className="mt-2 space-y-1.5">
        {activeOptions(group).map((option) => {
          const q = quantityOf(selection, group.id, option.id);
          const unavailable = isUnavailable(option);
          const image = parseImageList(option.image_urls_json)[0] ?? parseImageList(option.linked_item_image_urls_json)[0];
          const tap = () => onChange(toggleOption(selection, group, option));
          const onKey = (e: ReactKeyboardEvent) => {
            if (e.target !== e.currentTarget) return;
            if (e.key === "Enter" || e.key === " ") {
              e.preventDefault();
              tap();
            }
          };
          const parts = [group.modifier_kind === "variant" ? "Variant" : "Add-on"];
          if (option.price_delta > 0) parts.push(`+${formatMoney(option.price_delta)}`);
          if (option.linked_item_stock_qty !== null) parts.push(`${option.linked_item_stock_qty} left`);
          return (
            <div
              key={option.id}
              tabIndex={unavailable ? -1 : 0}
              onClick={tap}
              onKeyDown={onKey}
              data-selected={q > 0}
              className={cn(
                "flex cursor-pointer items-center gap-3 rounded-lg border p-2",
                q > 0 ? "border-zinc-900 bg-zinc-50" : "border-zinc-200",
                unavailable && "cursor-not-allowed opacity-50",
              )}
            >
              <div className="grid size-10 shrink-0 place-items-center overflow-hidden rounded bg-zinc-100 text-[9px] text-zinc-400">
                {image ? <img src={image} alt="" className="size-full object-cover" /> : "No image"}
              </div>
              <div className="min-w-0 flex-1">
                <p className="truncate text-sm font-medium">{tc(option.name)}</p>
                <p className="text-xs text-zinc-500">{parts.join(" • ")}</p>
              </div>
              {stepper ? (
                <div className="flex items-center gap-1" onClick={(e) => e.stopPropagation()}>
                  <button type="button" disabled={unavailable || q === 0} aria-label={`Less ${option.name}`} onClick={() => onChange(setQuantity(selection, group, option.id, q - 1))} className="rounded border border-zinc-300 p-1 disabled:opacity-40">
                    <Minus className="size-3" />
                  </button>
                  <span className="w-6 text-center text-sm" aria-label={`Quantity of ${option.name}`}>{q}</span>
                  <button type="button" disabled={unavailable} aria-label={`More ${option.name}`} onClick={() => onChange(setQuantity(selection, group, option.id, q + 1))} className="rounded border border-zinc-300 p-1 disabled:opacity-40">
                    <Plus className="size-3" />
                  </button>
                </div>
              ) : (
                <input
                  type={single ? "radio" : "checkbox"}
                  name={`kiosk-group-${group.id}`}
                  aria-label={option.name}
                  checked={q > 0}
                  disabled={unavailable}
                  tabIndex={-1}
                  onClick={(e) => e.stopPropagation()}
                  onChange={(e) => onChange(setQuantity(selection, group, option.id, e.target.checked ? 1 : 0))}
                  className="size-4"
                />
              )}
            </div>
          );
        })}
      </div>
    </div>
  );
}
