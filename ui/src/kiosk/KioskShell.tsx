// The customer-facing storefront: menu, categories, search, the cart's bar, and the item detail
// (KioskItemDialog) and order sheet (KioskOrderSheet) it opens. It knows nothing of commands, the LAN or PINs; its
// host hands it data and callbacks.
import { useDeferredValue, useMemo, useState, type ReactNode } from "react";
import { Info, Maximize, Minimize, ShoppingCart, Unlock } from "lucide-react";
import type { KioskDisplayConfig, KioskScreensaverConfig } from "../api/types";
import { errorText } from "../api/bridge";
import { formatMoney, parseImageList } from "../shared/format";
import type { MutationOutcome } from "../shared/mutation";
import { cn } from "../shared/ui/cn";
import { ShowMoreButton, useRevealed } from "../shared/ui/ShowMore";
import type { PricingCharge, PricingDiscount } from "../shared/pricing";
import { DEFAULT_DISPLAY_CONFIG, displayConfigFrom, shownCatalog, type KioskCatalogEntry } from "./model";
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
import { cartCount, cartEstimate, cartLineAmounts, orderLines, type KioskCartLine, type KioskOrderLineInput, type KioskRules } from "./cart";
import { KioskItemDialog, type ModifiersQuery } from "./KioskItemDialog";
import { KioskOrderSheet } from "./KioskOrderSheet";
import { ScreensaverOverlay } from "./ScreensaverOverlay";
import { SearchBox } from "./widgets";

export { DEMO_ORDER_REFUSED } from "./KioskOrderSheet";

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
  /** Discounts that the estimate applies (item and cart); none in previews. */
  discounts?: readonly PricingDiscount[];
  modifiersQuery?: ModifiersQuery;
  sessionLabel?: string;
  submitting?: boolean;
  /** Sends the order through the host's guarded write; a failure's text stays in the order sheet. */
  onSendOrder?: (order: KioskOrderDraft) => Promise<MutationOutcome<unknown>>;
  className?: string;
}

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
  // Why the last order was not taken, shown in the order sheet until the cart changes.
  const [refusal, setRefusal] = useState<string | null>(null);

  const rules = useMemo<KioskRules>(
    () => ({ charges: props.charges ?? [], discounts: props.discounts ?? [] }),
    [props.charges, props.discounts],
  );
  const total = useMemo(() => cartEstimate(cart, rules), [cart, rules]);
  const lineAmounts = useMemo(() => cartLineAmounts(cart, rules), [cart, rules]);
  const count = cartCount(cart);
  const banner = props.promoBannerOverride ?? display.promo_banner_text;

  const send = async () => {
    if (!props.onSendOrder || cart.length === 0 || demo) return;
    const outcome = await props.onSendOrder({ lines: orderLines(cart), notes: null });
    if (outcome.ok) {
      setCart([]);
      setSheetOpen(false);
      setRefusal(null);
    } else if ("error" in outcome) {
      setRefusal(errorText(outcome.error));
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
          <p className="truncate text-sm text-white">{tc(display.hero_subtitle)}</p>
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
                // The accent darkened for the chosen chip's text, so that it reads on the accent's own tint.
                style={active ? { backgroundColor: tints.background, borderColor: tints.border, color: `color-mix(in srgb, ${accent} 70%, black)` } : undefined}
              >
                {tc(name)}
              </button>
            );
          })}
        </nav>

        <main className="flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto p-4">
          <div className="flex flex-col gap-3 @[64rem]:flex-row @[64rem]:items-center @[64rem]:justify-between">
            <h2 className="text-xl font-bold">{searching ? `Search Results (${matching.length})` : tc(category ?? "")}</h2>
            <SearchBox
              value={search}
              onChange={setSearch}
              label="Search kiosk items"
              placeholder="Search item name, price, details, category, or stock..."
              className="w-full @[64rem]:max-w-md"
              iconClassName="left-3 text-zinc-400"
              inputClassName="h-10 rounded-xl border-zinc-200 bg-white pr-3 pl-9 text-zinc-900 shadow-none placeholder:text-zinc-400 focus-visible:ring-zinc-400"
            />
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
            <p className="text-xs text-white/70">Total Amount (estimate)</p>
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

      <KioskItemDialog
        item={detailItem}
        textCase={display.text_case}
        modifiersQuery={demo ? undefined : props.modifiersQuery}
        rules={rules}
        onClose={() => setDetailItem(null)}
        onAdd={(line) => {
          setCart((c) => [...c, line]);
          setRefusal(null);
          setDetailItem(null);
        }}
        accent={accent}
      />

      <KioskOrderSheet
        open={sheetOpen}
        onOpenChange={setSheetOpen}
        cart={cart}
        lineAmounts={lineAmounts}
        total={total}
        refusal={refusal}
        onRemove={(lineId) => {
          setCart((c) => c.filter((l) => l.id !== lineId));
          setRefusal(null);
        }}
        sessionLabel={props.sessionLabel}
        demo={demo}
        onSend={props.onSendOrder ? () => void send() : undefined}
        sending={props.submitting}
        accent={accent}
        tc={tc}
      />
    </div>
  );
}
