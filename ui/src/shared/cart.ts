// The cart of checkout and the kiosk storefront: its lines, the choice of variants and add-ons for a line, the
// selection payload (`modifiers_json`) that travels to the back end, and the lines rebuilt from a kiosk order or
// a held order. Pure functions only; the screens hold the state.
import type {
  CatalogModifier,
  CatalogModifierOption,
  HeldOrderDraft,
  InventoryItem,
  ServiceSelectedOption,
} from "../api/types";
import { readStoredSelection } from "./selection";
import { fromCentavos, toCentavos } from "./centavos";
import { parseImageList, twoDecimals } from "./format";
import { saleUnitPrice, type PricingLineInput } from "./pricing";

export interface CartLine {
  id: string;
  item: InventoryItem;
  quantity: number;
  /** Item price plus the chosen options per unit, as shown in the cart. */
  unitPrice: number;
  modifiersJson: string | null;
  selectedOptions: ServiceSelectedOption[];
  notes: string | null;
}

/** For the item being configured: group id -> option id -> count. An option is chosen when its count is above 0. */
export type OptionCounts = Record<number, Record<number, number>>;

/** What the choice rules read of an option; the checkout's catalog options and the kiosk's both have it. */
export type ChoiceOption = Pick<
  CatalogModifierOption,
  | "id"
  | "modifier_id"
  | "name"
  | "price_delta"
  | "is_default"
  | "is_active"
  | "image_urls_json"
  | "inventory_item_id"
  | "linked_item_name"
  | "linked_item_stock_qty"
  | "linked_item_image_urls_json"
>;

/** What the choice rules read of a modifier group. */
export interface ChoiceGroup
  extends Pick<CatalogModifier, "id" | "name" | "modifier_kind" | "selection_type" | "min_select" | "max_select" | "is_required"> {
  options: ReadonlyArray<ChoiceOption>;
}

let lineSerial = 0;

/** A cart line's id, unique within the page. */
export function newLineId(): string {
  lineSerial += 1;
  const random = Math.floor(Math.random() * 0x1000000)
    .toString(16)
    .padStart(6, "0");
  return `cart-${Date.now()}-${random}${lineSerial.toString(16)}`;
}

export function makeCartLine(
  item: InventoryItem,
  quantity = 1,
  unitPrice: number = item.price,
  modifiersJson: string | null = null,
  selectedOptions: ServiceSelectedOption[] = [],
  notes: string | null = null,
): CartLine {
  return {
    id: newLineId(),
    item,
    quantity,
    unitPrice,
    modifiersJson: modifiersJson === "" ? null : modifiersJson,
    selectedOptions,
    notes: notes == null || notes === "" ? null : notes,
  };
}

const isSingle = (group: ChoiceGroup) => group.selection_type === "single";

/** An add-on group with several choices: its options take counts (a stepper); the others are chosen or not. */
export const isMultipleAddon = (group: ChoiceGroup) => group.modifier_kind === "addon" && !isSingle(group);

/** The options shown and counted: the active ones. */
export function activeOptions<O extends ChoiceOption>(group: { options: ReadonlyArray<O> }): O[] {
  return group.options.filter((o) => o.is_active);
}

/**
 * The defaults chosen when an item's options open, among active options that are in stock (an option the
 * customer or cashier could not choose is never chosen for them): a single group takes its first default, or
 * when it has none and is required its first such option; any other group takes every default once.
 */
export function initialOptionCounts(groups: ReadonlyArray<ChoiceGroup>): OptionCounts {
  const counts: OptionCounts = {};
  for (const group of groups) {
    const active = activeOptions(group).filter((o) => !isOptionOutOfStock(o));
    const chosen: Record<number, number> = {};
    if (isSingle(group)) {
      const pick = active.find((o) => o.is_default) ?? (group.is_required ? active[0] : undefined);
      if (pick) chosen[pick.id] = 1;
    } else {
      for (const o of active) if (o.is_default) chosen[o.id] = 1;
    }
    counts[group.id] = chosen;
  }
  return counts;
}

export function isOptionOutOfStock(option: Pick<CatalogModifierOption, "linked_item_stock_qty">): boolean {
  return typeof option.linked_item_stock_qty === "number" && option.linked_item_stock_qty <= 0;
}

const groupSum = (counts: Record<number, number>) => Object.values(counts).reduce((a, b) => a + b, 0);

export function setOptionCount(counts: OptionCounts, group: ChoiceGroup, optionId: number, n: number): OptionCounts {
  const value = Math.max(0, Math.round(Number.isFinite(n) ? n : 0));
  const current = { ...(counts[group.id] ?? {}) };
  if (isSingle(group)) {
    return { ...counts, [group.id]: value === 0 ? {} : { [optionId]: 1 } };
  }
  if (value === 0) {
    delete current[optionId];
    return { ...counts, [group.id]: current };
  }
  const others = groupSum(current) - (current[optionId] ?? 0);
  if (group.max_select > 0 && others + value > group.max_select) return counts;
  current[optionId] = value;
  return { ...counts, [group.id]: current };
}

export function optionCount(counts: OptionCounts, groupId: number, optionId: number): number {
  return counts[groupId]?.[optionId] ?? 0;
}

/** Activating an option's card: a multiple add-on group only starts a count; other groups switch the choice. */
export function toggleOption(counts: OptionCounts, group: ChoiceGroup, option: ChoiceOption): OptionCounts {
  if (isOptionOutOfStock(option)) return counts;
  const chosen = optionCount(counts, group.id, option.id) > 0;
  if (isMultipleAddon(group)) return chosen ? counts : setOptionCount(counts, group, option.id, 1);
  return setOptionCount(counts, group, option.id, chosen ? 0 : 1);
}

export function selectedOptionsOf(groups: ReadonlyArray<ChoiceGroup>, counts: OptionCounts): ServiceSelectedOption[] {
  const out: ServiceSelectedOption[] = [];
  for (const group of groups) {
    for (const option of activeOptions(group)) {
      const count = optionCount(counts, group.id, option.id);
      if (!(count > 0)) continue;
      const ownImages = parseImageList(option.image_urls_json).length > 0 ? option.image_urls_json : null;
      const linkedImages =
        parseImageList(option.linked_item_image_urls_json).length > 0 ? option.linked_item_image_urls_json : null;
      out.push({
        id: option.id,
        modifier_id: option.modifier_id,
        modifier_name: group.name,
        modifier_kind: group.modifier_kind,
        name: option.name,
        quantity: Math.max(1, count),
        price_delta: option.price_delta,
        image_urls_json: ownImages ?? linkedImages ?? null,
        inventory_item_id: option.inventory_item_id ?? null,
        inventory_item_name: option.inventory_item_id != null ? (option.linked_item_name ?? null) : null,
      });
    }
  }
  return out;
}

/**
 * The price per unit shown on a line, which is what the sale charges per unit (`saleUnitPrice`): the item's
 * price plus each option's delta times its count, a negative delta counting as 0, never below 0.
 */
export function unitTotalOf(
  item: Pick<InventoryItem, "price">,
  options: ReadonlyArray<Pick<ServiceSelectedOption, "price_delta" | "quantity">>,
): number {
  return saleUnitPrice(
    item.price,
    options.map((o) => ({ price_delta: o.price_delta, quantity: Math.max(1, o.quantity) })),
  );
}

/** The chosen options' price changes for one unit of the item. */
function optionsTotal(options: ReadonlyArray<Pick<ServiceSelectedOption, "price_delta" | "quantity">>): number {
  return unitTotalOf({ price: 0 }, options);
}

/** The first group short of its minimum, as the message shown to the cashier; null when every group is met. */
export function checkRequiredGroups(groups: ReadonlyArray<ChoiceGroup>, counts: OptionCounts): string | null {
  for (const group of groups) {
    const chosen = counts[group.id] ?? {};
    const count = isMultipleAddon(group)
      ? groupSum(chosen)
      : Object.values(chosen).filter((n) => n > 0).length;
    const need = group.is_required ? Math.max(1, group.min_select) : group.min_select;
    if (count < need) return `Select ${need} option(s) for ${group.name}.`;
  }
  return null;
}

/** The `modifiers_json` payload of a line, or null when nothing is chosen and there is no note. */
export function buildSelectionPayload(counts: OptionCounts, notes: string | null | undefined): string | null {
  const groups = Object.keys(counts)
    .map(Number)
    .filter((id) => id > 0)
    .sort((a, b) => a - b)
    .map((modifierId) => {
      const selections = Object.keys(counts[modifierId] ?? {})
        .map(Number)
        .filter((id) => id > 0)
        .sort((a, b) => a - b)
        .filter((id) => {
          const n = counts[modifierId][id];
          return Number.isFinite(n) && n > 0;
        })
        .map((optionId) => ({ option_id: optionId, quantity: Math.max(1, Math.round(counts[modifierId][optionId])) }));
      return { modifier_id: modifierId, option_ids: [] as number[], selections };
    })
    .filter((g) => g.selections.length > 0);
  const note = (notes ?? "").trim();
  if (groups.length === 0 && note === "") return null;
  return JSON.stringify({ notes: note === "" ? null : note, groups });
}

/** The counts that give back the payload of a line's chosen options. */
export function selectionFromOptions(
  options: ReadonlyArray<Pick<ServiceSelectedOption, "id" | "modifier_id" | "quantity">>,
): OptionCounts {
  const counts: OptionCounts = {};
  for (const o of options) {
    if (!(o.id > 0 && o.modifier_id > 0)) continue;
    const quantity = typeof o.quantity === "number" && Number.isFinite(o.quantity) ? o.quantity : 1;
    counts[o.modifier_id] = { ...(counts[o.modifier_id] ?? {}), [o.id]: Math.max(1, Math.round(quantity)) };
  }
  return counts;
}

export interface KioskOrderLine {
  item_id: number;
  item_name: string;
  unit: string;
  quantity: number;
  unit_price: number;
  line_total: number;
  image_urls_json: string | null;
  modifiers_json: string | null;
}

/** The lines of a kiosk order's `order_json`; unreadable text or lines without name or quantity give nothing. */
export function parseKioskOrderLines(orderJson: string | null | undefined): KioskOrderLine[] {
  let parsed: unknown;
  try {
    parsed = JSON.parse(orderJson ?? "");
  } catch {
    return [];
  }
  if (parsed === null || typeof parsed !== "object" || !Array.isArray((parsed as { lines?: unknown }).lines)) return [];
  const n = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);
  const t = (v: unknown) => (typeof v === "string" ? v : null);
  const out: KioskOrderLine[] = [];
  for (const entry of (parsed as { lines: unknown[] }).lines) {
    if (entry === null || typeof entry !== "object" || Array.isArray(entry)) continue;
    const e = entry as Record<string, unknown>;
    const line: KioskOrderLine = {
      item_id: n(e.item_id),
      item_name: typeof e.item_name === "string" ? e.item_name : "",
      unit: typeof e.unit === "string" ? e.unit : "pcs",
      quantity: n(e.quantity),
      unit_price: n(e.unit_price),
      line_total: n(e.line_total),
      image_urls_json: t(e.image_urls_json),
      modifiers_json: t(e.modifiers_json),
    };
    if (line.item_name.trim() === "" || line.quantity <= 0) continue;
    out.push(line);
  }
  return out;
}

/** Stands in for a kiosk order line's item that is no longer among the catalog's items. */
export function placeholderItemFromOrderLine(
  line: KioskOrderLine,
  options: ReadonlyArray<Pick<ServiceSelectedOption, "price_delta" | "quantity">> = [],
): InventoryItem {
  return {
    id: line.item_id,
    name: line.item_name,
    category: "Queued Order",
    item_type: "retail",
    sku: null,
    barcode: null,
    machine_part_id: null,
    allergens: null,
    details_json: null,
    unit: line.unit,
    allows_decimal: true,
    stock_qty: 0,
    reorder_level: 0,
    cost_price: 0,
    // The line's unit price already carries its add-ons, which the pricing adds to the item's price again.
    price: line.unit_price - optionsTotal(options),
    image_urls_json: line.image_urls_json,
    show_on_kiosk: true,
    hide_when_out_of_stock: false,
    is_active: true,
    created_at: "",
    updated_at: "",
  };
}

/** Cart lines from a kiosk order: catalog items where they still exist, their stored choices as payloads. */
export function cartLinesFromKioskOrder(orderJson: string, catalog: ReadonlyArray<InventoryItem>): CartLine[] {
  return parseKioskOrderLines(orderJson).map((line) => {
    const stored = readStoredSelection(line.modifiers_json);
    const options: ServiceSelectedOption[] = stored.selectedOptions.map((o) => ({ ...o }));
    const item = catalog.find((i) => i.id === line.item_id) ?? placeholderItemFromOrderLine(line, options);
    return makeCartLine(
      item,
      line.quantity,
      line.unit_price,
      buildSelectionPayload(selectionFromOptions(options), stored.notes),
      options,
      stored.notes,
    );
  });
}

/** Cart lines from a held order, each exactly as it was saved. */
export function cartLinesFromHeldOrder(draft: Pick<HeldOrderDraft, "lines">): CartLine[] {
  return draft.lines.map((line) =>
    makeCartLine(
      line.item,
      line.quantity,
      line.unit_price,
      line.modifiers_json ?? null,
      line.selected_options ?? [],
      line.notes ?? null,
    ),
  );
}

/**
 * The lines priced from their items and add-on options as they are now: each line takes its item's current
 * record (a line whose item is no longer offered keeps the one it has) and each chosen option the current price
 * of that option, where the item's groups are known; the unit price follows. Quantities, payloads and notes
 * stay as they are.
 */
export function repricedLines(
  lines: ReadonlyArray<CartLine>,
  items: ReadonlyArray<InventoryItem>,
  groupsOf: (itemId: number) => ReadonlyArray<ChoiceGroup> | undefined,
): CartLine[] {
  return lines.map((line) => {
    const item = items.find((i) => i.id === line.item.id) ?? line.item;
    const current = (groupsOf(line.item.id) ?? []).flatMap((g) => g.options);
    const selectedOptions = line.selectedOptions.map((o) => {
      const now = current.find((c) => c.id === o.id);
      return now && now.price_delta !== o.price_delta ? { ...o, price_delta: now.price_delta } : o;
    });
    return { ...line, item, selectedOptions, unitPrice: unitTotalOf(item, selectedOptions) };
  });
}

/** The picture of a line: the first chosen variant's image, else the item's. */
export function cartThumbnail(line: Pick<CartLine, "item" | "selectedOptions">): string | undefined {
  for (const o of line.selectedOptions) {
    if (o.modifier_kind !== "variant") continue;
    const image = parseImageList(o.image_urls_json)[0];
    if (image) return image;
  }
  return parseImageList(line.item.image_urls_json)[0];
}

/** The shown cart total: quantity x unit price summed; no discount, tax or fee (see `priceCart` for those). */
export function cartSubtotal(lines: ReadonlyArray<Pick<CartLine, "quantity" | "unitPrice">>): number {
  return lines.reduce((sum, l) => sum + l.quantity * l.unitPrice, 0);
}

/** The lines as the sale's pricing reads them. */
export function pricingLines(lines: ReadonlyArray<CartLine>): PricingLineInput[] {
  return lines.map((l) => ({
    item_id: l.item.id,
    quantity: l.quantity,
    unit_price: saleUnitPrice(l.item.price, l.selectedOptions),
  }));
}

/** Quick cash amounts for a total: the total and the next multiples of 20, 50, 100, 500 and 1000, at most 5. */
export function quickTenderAmounts(total: number): number[] {
  if (!(total > 0)) return [];
  const shown = toCentavos(total);
  const candidates = [total, ...[20, 50, 100, 500, 1000].map((step) => Math.ceil(total / step) * step)];
  const out: number[] = [];
  for (const candidate of candidates) {
    const centavos = toCentavos(candidate);
    const value = fromCentavos(centavos);
    if (out.includes(value) || centavos < shown || !(centavos > 0)) continue;
    out.push(value);
  }
  return out.slice(0, 5);
}

/** The amount that pays the total exactly as it is shown, with two decimals ("0.00" for no total). */
export function amountCovering(total: number): string {
  return total > 0 ? twoDecimals(total) : "0.00";
}
