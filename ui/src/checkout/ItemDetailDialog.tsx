// The item detail dialog: pictures, price, quantity, notes and the item's variant and add-on groups.
import { Fragment, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { toast } from "sonner";
import { ChevronLeft, ChevronRight, Minus, Plus } from "lucide-react";
import { itemModifiersQuery } from "../api/queries";
import type { CatalogModifier, CatalogModifierOption, InventoryItem } from "../api/types";
import {
  initialOptionCounts,
  isOptionOutOfStock,
  optionCount,
  selectedOptionsOf,
  setOptionCount,
  toggleOption,
  unitTotalOf,
  type OptionCounts,
} from "../shared/cart";
import { formatMoney, parseImageList } from "../shared/format";
import { readNumberText } from "../shared/number";
import { cn } from "../shared/ui/cn";
import { Modal, ModalBody, ModalFooter } from "../shared/ui/Modal";
import { Badge, Button, Input, Label } from "../shared/ui/primitives";
import { addonLookupFailedText, settleDialogQuantity } from "./checkoutLogic";

export interface ItemDialogState {
  item: InventoryItem;
  /** The groups when the opener has them already; otherwise the dialog loads them. */
  groups?: CatalogModifier[];
}

export interface ItemChoice {
  quantity: number;
  notes: string;
  counts: OptionCounts;
  groups: CatalogModifier[];
}

export function ItemDetailDialog({
  state,
  onClose,
  onAdd,
}: {
  state: ItemDialogState | null;
  onClose: () => void;
  /** Answers an error message to show, or null when the line was added. */
  onAdd: (choice: ItemChoice) => string | null;
}) {
  return (
    <Modal
      open={state !== null}
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
      title={state?.item.name || "Item Detail"}
      description="Choose the version, the extras and how many."
      className="max-w-2xl"
      footer="own"
    >
      {state ? <ItemDetailBody key={state.item.id} state={state} onClose={onClose} onAdd={onAdd} /> : null}
    </Modal>
  );
}

function ItemDetailBody({
  state,
  onClose,
  onAdd,
}: {
  state: ItemDialogState;
  onClose: () => void;
  onAdd: (choice: ItemChoice) => string | null;
}) {
  const { item } = state;
  const loaded = useQuery({ ...itemModifiersQuery(item.id), enabled: state.groups === undefined });
  // A failed load shows the item without add-ons, and adds nothing: its required add-ons are unknown.
  const lookupFailed = state.groups === undefined && loaded.isError;
  const groups = state.groups ?? (loaded.isError ? [] : (loaded.data ?? null));
  // The counts start at the groups' defaults once the groups are known; the cashier's changes replace them.
  const [chosen, setChosen] = useState<OptionCounts | null>(null);
  const counts = chosen ?? (groups ? initialOptionCounts(groups) : {});
  const [quantity, setQuantity] = useState(1);
  const [quantityText, setQuantityText] = useState("1");
  const [notes, setNotes] = useState("");
  const [imageIndex, setImageIndex] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const images = parseImageList(item.image_urls_json).slice(0, 5);
  const options = groups ? selectedOptionsOf(groups, counts) : [];
  const unitTotal = unitTotalOf(item, options);
  const addonsTotal = unitTotal - item.price;
  // While the field holds a number it counts as typed; the minimum applies when the field is left.
  const typed = readNumberText(quantityText);
  const shownQuantity = typed.kind === "number" && typed.value > 0 ? typed.value : quantity;

  const setBoth = (value: number) => {
    setQuantity(value);
    setQuantityText(String(value));
  };

  const add = () => {
    if (lookupFailed) {
      toast.error(addonLookupFailedText(item.name));
      return;
    }
    const settled = settleDialogQuantity(quantityText, quantity);
    setBoth(settled);
    const message = onAdd({ quantity: settled, notes, counts, groups: groups ?? [] });
    setError(message);
  };

  return (
    <>
      <ModalBody className="space-y-5">
        <div className="grid gap-4 sm:grid-cols-[12rem_minmax(0,1fr)]">
          <div className="space-y-2">
            <div className="flex aspect-square items-center justify-center overflow-hidden rounded-lg border bg-muted text-sm text-muted-foreground">
              {images.length > 0 ? (
                <img src={images[imageIndex]} alt={`${item.name} picture ${imageIndex + 1}`} className="size-full object-cover" />
              ) : (
                "No image"
              )}
            </div>
            {images.length > 1 ? (
              <div className="flex items-center justify-between text-sm">
                <Button
                  variant="outline"
                  size="icon"
                  aria-label="Previous picture"
                  onClick={() => setImageIndex((i) => (i - 1 + images.length) % images.length)}
                >
                  <ChevronLeft />
                </Button>
                <span>
                  {imageIndex + 1} / {images.length}
                </span>
                <Button
                  variant="outline"
                  size="icon"
                  aria-label="Next picture"
                  onClick={() => setImageIndex((i) => (i + 1) % images.length)}
                >
                  <ChevronRight />
                </Button>
              </div>
            ) : null}
          </div>
          <div className="space-y-3 text-sm">
            <div className="space-y-1 rounded-lg border p-3">
              <div className="flex justify-between">
                <span>Base price</span>
                <span className="tabular-nums">{formatMoney(item.price)}</span>
              </div>
              <div className="flex justify-between">
                <span>Selected add-ons</span>
                <span className="tabular-nums">{formatMoney(addonsTotal)}</span>
              </div>
              <div className="flex justify-between font-semibold">
                <span>Unit total</span>
                <span className="tabular-nums">{formatMoney(unitTotal)}</span>
              </div>
            </div>
            <div className="space-y-1.5">
              <Label htmlFor="item-dialog-quantity">Quantity</Label>
              <div className="flex items-center gap-2">
                <Button
                  variant="outline"
                  size="icon"
                  aria-label="Decrease quantity"
                  onClick={() => setBoth(Math.max(1, shownQuantity - 1))}
                >
                  <Minus />
                </Button>
                <Input
                  id="item-dialog-quantity"
                  inputMode="decimal"
                  autoComplete="off"
                  className="w-24 text-center tabular-nums"
                  value={quantityText}
                  onChange={(event) => setQuantityText(event.target.value)}
                  onBlur={() => setBoth(settleDialogQuantity(quantityText, quantity))}
                />
                <Button variant="outline" size="icon" aria-label="Increase quantity" onClick={() => setBoth(shownQuantity + 1)}>
                  <Plus />
                </Button>
              </div>
            </div>
            <div className="space-y-1.5">
              <Label htmlFor="item-dialog-notes">Notes</Label>
              <Input
                id="item-dialog-notes"
                placeholder="No onions, less sugar..."
                value={notes}
                onChange={(event) => setNotes(event.target.value)}
              />
            </div>
          </div>
        </div>

        {groups === null ? (
          <p role="status" className="text-sm text-muted-foreground">
            Loading add-ons...
          </p>
        ) : lookupFailed ? (
          <p role="alert" className="text-sm text-destructive">
            {addonLookupFailedText(item.name)}
          </p>
        ) : groups.length === 0 ? (
          <p className="text-sm text-muted-foreground">No add-ons configured for this item.</p>
        ) : (
          groups.map((group) => (
            <OptionGroup key={group.id} group={group} counts={counts} onCountsChange={setChosen} />
          ))
        )}

        {error ? (
          <p role="alert" className="text-sm text-destructive">
            {error}
          </p>
        ) : null}
      </ModalBody>
      <ModalFooter>
        <Button variant="outline" onClick={onClose}>
          Cancel
        </Button>
        <Button onClick={add} disabled={groups === null}>
          Add to Cart ({formatMoney(unitTotal * Math.max(1, shownQuantity))})
        </Button>
      </ModalFooter>
    </>
  );
}

function OptionGroup({
  group,
  counts,
  onCountsChange,
}: {
  group: CatalogModifier;
  counts: OptionCounts;
  onCountsChange: (counts: OptionCounts) => void;
}) {
  const single = group.selection_type === "single";
  const countable = group.modifier_kind === "addon" && !single;
  const active = group.options.filter((o) => o.is_active);
  return (
    <fieldset className="space-y-2">
      <legend className="flex flex-wrap items-center gap-2 text-sm font-semibold">
        {group.name}
        <Badge>{group.modifier_kind}</Badge>
        <span className="font-normal text-muted-foreground">
          {single ? "Choose one" : `Choose up to ${group.max_select > 0 ? group.max_select : "many"}`}
        </span>
      </legend>
      <p className="text-xs text-muted-foreground">
        {group.modifier_kind === "variant" ? "This changes the version of the same item." : "This adds extras to the same item."}
      </p>
      <div className="grid gap-2 sm:grid-cols-2">
        {active.map((option) => (
          <OptionCard
            key={option.id}
            group={group}
            option={option}
            single={single}
            countable={countable}
            count={optionCount(counts, group.id, option.id)}
            onToggle={() => onCountsChange(toggleOption(counts, group, option))}
            onChecked={(checked) => onCountsChange(setOptionCount(counts, group, option.id, checked ? 1 : 0))}
            onCount={(n) => onCountsChange(setOptionCount(counts, group, option.id, n))}
          />
        ))}
      </div>
    </fieldset>
  );
}

function OptionCard({
  group,
  option,
  single,
  countable,
  count,
  onToggle,
  onChecked,
  onCount,
}: {
  group: CatalogModifier;
  option: CatalogModifierOption;
  single: boolean;
  countable: boolean;
  count: number;
  onToggle: () => void;
  onChecked: (checked: boolean) => void;
  onCount: (n: number) => void;
}) {
  const out = isOptionOutOfStock(option);
  const image = parseImageList(option.image_urls_json)[0] ?? parseImageList(option.linked_item_image_urls_json)[0];
  const meta = [
    group.modifier_kind === "variant" ? "Variant" : "Add-on",
    option.price_delta > 0 ? `+${formatMoney(option.price_delta)}` : null,
    typeof option.linked_item_stock_qty === "number" ? `${option.linked_item_stock_qty} left` : null,
  ].filter((part) => part !== null);
  return (
    <div
      className={cn(
        "flex items-center gap-3 rounded-lg border p-2 text-sm",
        count > 0 && "border-primary bg-primary/5",
        out && "opacity-50",
      )}
      onClick={(event) => {
        // A click on the card (not on its own controls) toggles the option.
        if ((event.target as HTMLElement).closest("input,button")) return;
        onToggle();
      }}
    >
      <input
        type={single ? "radio" : "checkbox"}
        name={`group-${group.id}`}
        aria-label={option.name}
        checked={count > 0}
        disabled={out}
        onChange={(event) => onChecked(event.target.checked)}
        onClick={(event) => {
          // A radio that is already chosen clears the group when activated again.
          if (single && count > 0) {
            event.preventDefault();
            onChecked(false);
          }
        }}
        className="size-4 shrink-0 accent-primary"
      />
      <div className="flex size-10 shrink-0 items-center justify-center overflow-hidden rounded bg-muted text-[10px] text-muted-foreground">
        {image ? <img src={image} alt="" className="size-full object-cover" /> : "No image"}
      </div>
      <div className="min-w-0 flex-1">
        {/* Both lines wrap rather than cut off in a narrow card; a part of the second (the price) stays whole. */}
        <div className="font-medium break-words">{option.name}</div>
        <div className="text-xs text-muted-foreground">
          {meta.map((part, i) => (
            <Fragment key={part}>
              {i > 0 ? " • " : null}
              <span className="whitespace-nowrap">{part}</span>
            </Fragment>
          ))}
        </div>
      </div>
      {countable ? (
        <div className="flex items-center gap-1">
          <Button
            variant="outline"
            size="icon"
            className="size-7"
            aria-label={`Fewer ${option.name}`}
            disabled={out || count <= 0}
            onClick={() => onCount(count - 1)}
          >
            <Minus />
          </Button>
          <span className="w-5 text-center tabular-nums" aria-label={`${option.name} count`}>
            {count}
          </span>
          <Button
            variant="outline"
            size="icon"
            className="size-7"
            aria-label={`More ${option.name}`}
            disabled={out}
            onClick={() => onCount(count + 1)}
          >
            <Plus />
          </Button>
        </div>
      ) : null}
    </div>
  );
}

