// The storefront's item detail: pictures, price, quantity, note, and the variant and add-on choices, under the
// choice rules of shared/cart. The groups are loaded by the host's loader (a command in the desktop window, the
// LAN API in a browser) under the command's key.
import { useState, type KeyboardEvent as ReactKeyboardEvent } from "react";
import { useQuery, type QueryFunction, type QueryKey } from "@tanstack/react-query";
import { Dialog } from "radix-ui";
import { ChevronLeft, ChevronRight, Minus, Plus, X } from "lucide-react";
import {
  activeOptions,
  checkRequiredGroups,
  initialOptionCounts,
  isMultipleAddon,
  isOptionOutOfStock,
  optionCount,
  selectedOptionsOf,
  setOptionCount,
  toggleOption,
  unitTotalOf,
  type OptionCounts,
} from "../shared/cart";
import { NumberInput } from "../shared/form";
import { formatMoney, parseImageList } from "../shared/format";
import { numberFromText, type NumberRules } from "../shared/number";
import { useFailureLog } from "../shared/query";
import { cn } from "../shared/ui/cn";
import { lineAmount, makeKioskCartLine, NO_RULES, type KioskCartLine, type KioskRules } from "./cart";
import { normalizeModifierGroups, type KioskCatalogEntry, type KioskModifierGroup } from "./model";
import { keepOpenUnderScreensaver } from "./ScreensaverOverlay";
import { applyTextCase } from "./storefront";

/** The read of an item's add-on groups (a factory of api/queries); its answer is read as the kiosk's groups. */
export type ModifiersQuery = (itemId: number) => { queryKey: QueryKey; queryFn?: QueryFunction<unknown, QueryKey, never> };

const QUANTITY: NumberRules = { integer: true, min: 1, emptyValue: 1 };
export const QUANTITY_REFUSED = "Enter a whole number.";

/** The add-on groups of an item, loaded while its detail is open; a failed load is logged and leaves none. */
function useItemModifiers(itemId: number, modifiersQuery: ModifiersQuery | undefined) {
  const read = modifiersQuery?.(itemId);
  const query = useQuery({
    queryKey: read?.queryKey ?? ["no modifiers", itemId],
    queryFn: read?.queryFn,
    select: normalizeModifierGroups,
    enabled: modifiersQuery !== undefined,
  });
  useFailureLog(query, "Failed to load kiosk modifiers");
  return query;
}

interface ItemDetailProps {
  item: KioskCatalogEntry;
  textCase: string;
  modifiersQuery?: ModifiersQuery;
  onClose: () => void;
  onAdd: (line: KioskCartLine) => void;
  accent: string;
  /** The discounts and charges the line's amount is priced with. */
  rules?: KioskRules;
}

export function KioskItemDialog({ item, ...detail }: Omit<ItemDetailProps, "item"> & { item: KioskCatalogEntry | null }) {
  const { onClose } = detail;
  return (
    <Dialog.Root open={item !== null} onOpenChange={(open) => (open ? undefined : onClose())}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/50" />
        <Dialog.Content onInteractOutside={keepOpenUnderScreensaver} className="kiosk-theme-scope fixed top-1/2 left-1/2 z-50 flex max-h-[92dvh] w-[min(48rem,calc(100vw-1rem))] -translate-x-1/2 -translate-y-1/2 flex-col rounded-2xl bg-white text-zinc-900 shadow-xl">
          {item ? (
            // Keyed by the item: quantity, note, picture and choices start afresh for each item.
            <ItemDetail key={item.id} item={item} {...detail} />
          ) : (
            <Dialog.Title className="sr-only">Item Detail</Dialog.Title>
          )}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

function ItemDetail({ item, textCase, modifiersQuery, onClose, onAdd, accent, rules = NO_RULES }: ItemDetailProps) {
  const tc = (value: string) => applyTextCase(value, textCase);
  const modifiers = useItemModifiers(item.id, modifiersQuery);
  const groups = modifiers.data ?? [];
  const loading = modifiers.isLoading;
  // Until the customer changes a choice, the defaults of the loaded groups are the choice.
  const [changed, setChanged] = useState<OptionCounts | null>(null);
  const counts = changed ?? initialOptionCounts(groups);
  const [quantityText, setQuantityText] = useState("1");
  const [note, setNote] = useState("");
  const [imageIndex, setImageIndex] = useState(0);

  const images = parseImageList(item.image_urls_json).slice(0, 5);
  const chosen = selectedOptionsOf(groups, counts);
  const unitTotal = unitTotalOf(item, chosen);
  const extras = unitTotal - item.price;
  const typed = numberFromText(quantityText, QUANTITY);
  const quantity = typed ?? 1;
  const blocked = checkRequiredGroups(groups, counts) !== null || typed === null;

  const add = () => {
    if (blocked) return;
    onAdd(makeKioskCartLine(item, quantity, chosen, counts, note));
  };

  return (
    <>
      <div className="flex items-center justify-between border-b border-zinc-200 px-5 py-3">
        <Dialog.Title className="text-xl font-bold">{tc(item.name)}</Dialog.Title>
        <Dialog.Close aria-label="Close" className="rounded-lg p-1.5 hover:bg-zinc-100">
          <X className="size-5" />
        </Dialog.Close>
      </div>
      <Dialog.Description className="sr-only">Choose variants, add-ons and quantity.</Dialog.Description>
      <div className="grid min-h-0 flex-1 gap-4 overflow-y-auto p-5 md:grid-cols-[16rem_1fr]">
        <div className="space-y-3">
          <div className="relative grid aspect-square place-items-center overflow-hidden rounded-xl bg-zinc-100 text-sm text-zinc-500">
            {images.length > 0 ? (
              <img src={images[imageIndex % images.length]} alt={`${item.name} image ${(imageIndex % images.length) + 1}`} className="size-full object-cover" />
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
            <p>Base Price: {formatMoney(item.price)}</p>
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
              <NumberInput
                id="kiosk-quantity"
                rules={QUANTITY}
                value={quantityText}
                onValueChange={setQuantityText}
                aria-invalid={typed === null ? true : undefined}
                aria-describedby={typed === null ? "kiosk-quantity-error" : undefined}
                className="h-10 w-20 rounded-lg border-zinc-300 bg-white text-center text-base text-zinc-900"
              />
              <button type="button" aria-label="Increase quantity" onClick={() => setQuantityText(String(quantity + 1))} className="rounded-lg border border-zinc-300 p-2">
                <Plus className="size-4" />
              </button>
            </div>
            {typed === null ? (
              <p id="kiosk-quantity-error" className="text-xs font-medium text-red-600">
                {QUANTITY_REFUSED}
              </p>
            ) : null}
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
            <GroupCard key={group.id} group={group} counts={counts} onChange={setChanged} textCase={textCase} />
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
          Add to Order ({formatMoney(lineAmount(item, quantity, chosen, rules))})
        </button>
      </div>
    </>
  );
}

function GroupCard({
  group,
  counts,
  onChange,
  textCase,
}: {
  group: KioskModifierGroup;
  counts: OptionCounts;
  onChange: (next: OptionCounts) => void;
  textCase: string;
}) {
  const tc = (value: string) => applyTextCase(value, textCase);
  const stepper = isMultipleAddon(group);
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
          const q = optionCount(counts, group.id, option.id);
          const unavailable = isOptionOutOfStock(option);
          const image = parseImageList(option.image_urls_json)[0] ?? parseImageList(option.linked_item_image_urls_json)[0];
          const tap = () => onChange(toggleOption(counts, group, option));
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
                  <button type="button" disabled={unavailable || q === 0} aria-label={`Less ${option.name}`} onClick={() => onChange(setOptionCount(counts, group, option.id, q - 1))} className="rounded border border-zinc-300 p-1 disabled:opacity-40">
                    <Minus className="size-3" />
                  </button>
                  <span className="w-6 text-center text-sm" aria-label={`Quantity of ${option.name}`}>{q}</span>
                  <button type="button" disabled={unavailable} aria-label={`More ${option.name}`} onClick={() => onChange(setOptionCount(counts, group, option.id, q + 1))} className="rounded border border-zinc-300 p-1 disabled:opacity-40">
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
                  onChange={(e) => onChange(setOptionCount(counts, group, option.id, e.target.checked ? 1 : 0))}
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
