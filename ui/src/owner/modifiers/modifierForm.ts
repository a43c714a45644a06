// The modifier group editor's form, its payload, and the stock link of each option.
import type {
  CatalogModifier,
  CatalogModifierInput,
  InventoryItem,
  InventoryItemInput,
} from "../../api/types";
import type { SelectOption } from "../../shared/ui/SearchableSelect";
import { numberOrZero, numberToText } from "../../shared/numberText";
import { isOptionStockItem, picturesForForm, serializePictures } from "../pictures";
import { textOrNull } from "../../shared/text";
import { NOT_A_NUMBER, numberBoxError } from "../../shared/formChecks";

export type ModifierKind = "addon" | "variant";

export interface OptionForm {
  /** The card's own key: stable while options are added and removed, so the ids of its fields stay unique. */
  key: string;
  id: number | null;
  name: string;
  price_delta: string;
  is_default: boolean;
  sort_order: string;
  is_active: boolean;
  image_urls: string[];
  inventory_item_id: number | null;
}

export interface ModifierForm {
  id: number | null;
  name: string;
  description: string;
  modifier_kind: string;
  selection_type: string;
  min_select: string;
  max_select: string;
  is_required: boolean;
  is_active: boolean;
  image_urls: string[];
  options: OptionForm[];
  item_ids: number[];
}

let optionKeys = 0;
function nextOptionKey(): string {
  optionKeys += 1;
  return `option-${optionKeys}`;
}

export function newOption(sortOrder: number): OptionForm {
  return {
    key: nextOptionKey(),
    id: null,
    name: "",
    price_delta: "0",
    is_default: false,
    sort_order: String(sortOrder),
    is_active: true,
    image_urls: [],
    inventory_item_id: null,
  };
}

export function newModifierForm(): ModifierForm {
  return {
    id: null,
    name: "",
    description: "",
    modifier_kind: "addon",
    selection_type: "single",
    min_select: "0",
    max_select: "1",
    is_required: false,
    is_active: true,
    image_urls: [],
    options: [newOption(0)],
    item_ids: [],
  };
}

export function modifierFormFrom(group: CatalogModifier): ModifierForm {
  const options: OptionForm[] = group.options.map((option) => ({
    key: nextOptionKey(),
    id: option.id,
    name: option.name,
    price_delta: numberToText(option.price_delta),
    is_default: option.is_default,
    sort_order: numberToText(option.sort_order),
    is_active: option.is_active,
    image_urls: picturesForForm(option.image_urls_json, null),
    inventory_item_id: option.inventory_item_id ? option.inventory_item_id : null,
  }));
  return {
    id: group.id,
    name: group.name,
    description: group.description ?? "",
    modifier_kind: group.modifier_kind === "" ? "addon" : group.modifier_kind,
    selection_type: group.selection_type,
    min_select: numberToText(group.min_select),
    max_select: numberToText(group.max_select),
    is_required: group.is_required,
    is_active: group.is_active,
    image_urls: picturesForForm(group.image_urls_json, null),
    options: options.length > 0 ? options : [newOption(0)],
    item_ids: [...group.item_ids],
  };
}

/** Choosing the behaviour: a variant is one choice at most; going back to add-on keeps what was set. */
export function withBehaviour(form: ModifierForm, kind: ModifierKind): ModifierForm {
  if (kind === "variant") return { ...form, modifier_kind: kind, selection_type: "single", max_select: "1" };
  return { ...form, modifier_kind: kind };
}

export function withAddedOption(form: ModifierForm): ModifierForm {
  return { ...form, options: [...form.options, newOption(form.options.length)] };
}

/** Removes an option; the form always keeps at least one. */
export function withoutOption(form: ModifierForm, index: number): ModifierForm {
  if (form.options.length <= 1) return form;
  return { ...form, options: form.options.filter((_, i) => i !== index) };
}

export function withOption(form: ModifierForm, index: number, patch: Partial<OptionForm>): ModifierForm {
  return { ...form, options: form.options.map((option, i) => (i === index ? { ...option, ...patch } : option)) };
}

/** Ticking appends the item; unticking removes every occurrence. */
export function withAssignment(itemIds: readonly number[], itemId: number, ticked: boolean): number[] {
  const rest = itemIds.filter((id) => id !== itemId);
  return ticked ? (itemIds.includes(itemId) ? [...itemIds] : [...itemIds, itemId]) : rest;
}

/** Active items that may carry modifier groups: not the stock items behind options. */
export function parentItems(activeItems: readonly InventoryItem[]): InventoryItem[] {
  return activeItems.filter((item) => !isOptionStockItem(item.item_type));
}

export function filterParentItems(parents: readonly InventoryItem[], search: string): InventoryItem[] {
  const needle = search.trim().toLowerCase();
  if (needle === "") return [...parents];
  return parents.filter((item) =>
    [item.name, item.category, item.sku ?? "", item.barcode ?? "", item.machine_part_id ?? ""]
      .join(" ")
      .toLowerCase()
      .includes(needle),
  );
}

export function selectedLine(parents: readonly InventoryItem[], itemIds: readonly number[]): string {
  const names = parents.filter((item) => itemIds.includes(item.id)).map((item) => item.name);
  return names.length === 0 ? "No linked items" : names.join(", ");
}

/** The accessible name part of an option: its name, or "option {n}" while it has none. */
export function optionLabel(option: Pick<OptionForm, "name">, index: number): string {
  return option.name === "" ? `option ${index + 1}` : option.name;
}

export const MODIFIER_NUMBER_FIELDS = ["min_select", "max_select"] as const;
export const OPTION_NUMBER_FIELDS = ["price_delta", "sort_order"] as const;
export { NOT_A_NUMBER };

export interface ModifierFormErrors {
  min_select?: string;
  max_select?: string;
  options: Array<{ price_delta?: string; sort_order?: string }>;
}

export function modifierNumberErrors(form: ModifierForm): ModifierFormErrors | null {
  let any = false;
  const errors: ModifierFormErrors = { options: form.options.map(() => ({})) };
  for (const field of MODIFIER_NUMBER_FIELDS) {
    const error = numberBoxError(form[field], { integer: true });
    if (error) {
      errors[field] = error;
      any = true;
    }
  }
  form.options.forEach((option, index) => {
    for (const field of OPTION_NUMBER_FIELDS) {
      const error = numberBoxError(option[field], { integer: field === "sort_order" });
      if (error) {
        errors.options[index][field] = error;
        any = true;
      }
    }
  });
  return any ? errors : null;
}

/** The group payload; call only after modifierNumberErrors found nothing. */
export function modifierPayload(form: ModifierForm): CatalogModifierInput {
  return {
    id: form.id,
    name: form.name,
    description: textOrNull(form.description),
    modifier_kind: form.modifier_kind,
    selection_type: form.selection_type,
    min_select: numberOrZero(form.min_select) ?? 0,
    max_select: numberOrZero(form.max_select) ?? 0,
    is_required: form.is_required,
    is_active: form.is_active,
    image_urls_json: serializePictures(form.image_urls),
    item_ids: [...form.item_ids],
    options: form.options.map((option) => ({
      id: option.id,
      name: option.name,
      price_delta: numberOrZero(option.price_delta) ?? 0,
      is_default: option.is_default,
      sort_order: numberOrZero(option.sort_order) ?? 0,
      image_urls_json: serializePictures(option.image_urls),
      inventory_item_id: option.inventory_item_id,
      is_active: option.is_active,
    })),
  };
}

/** The payload of "Archive" or "Restore": the listed group sent again whole, the active flag reversed. */
export function modifierArchivePayload(group: CatalogModifier): CatalogModifierInput {
  return { ...modifierPayload(modifierFormFrom(group)), is_active: !group.is_active };
}

// ---- the option's stock link ----

export function linkOptions(activeItems: readonly InventoryItem[]): SelectOption[] {
  return [
    { value: "", label: "Not linked", keywords: "clear none not linked" },
    ...activeItems.map((item) => ({
      value: String(item.id),
      label: `${item.name} (${item.stock_qty} ${item.unit}) [${item.category}]`,
      keywords: [item.name, item.category, item.sku ?? "", item.barcode ?? ""].join(" "),
    })),
  ];
}

/** What the link picker shows for an option's link. */
export function linkLabel(
  activeItems: readonly InventoryItem[],
  itemId: number | null,
  options: readonly SelectOption[] = linkOptions(activeItems),
): string {
  if (itemId === null) return "Not linked";
  return options.find((option) => option.value === String(itemId))?.label ?? `Item #${itemId}`;
}

/** The line under the picker. */
export function linkSummary(activeItems: readonly InventoryItem[], itemId: number | null): string {
  if (itemId === null) return "No linked inventory item yet.";
  const item = activeItems.find((candidate) => candidate.id === itemId);
  return `Linked to ${item ? item.name : `Item #${itemId}`}`;
}

export interface LinkDialogForm {
  name: string;
  category: string;
  unit: string;
  stock_qty: string;
  cost_price: string;
  price: string;
  image_urls: string[];
}

export function emptyLinkDialogForm(): LinkDialogForm {
  return { name: "", category: "Add-ons", unit: "pcs", stock_qty: "0", cost_price: "0", price: "0", image_urls: [] };
}

export function linkDialogFormFor(option: OptionForm, kind: string): LinkDialogForm {
  const priceAdd = numberOrZero(option.price_delta);
  return {
    name: option.name.trim(),
    category: kind === "variant" ? "Variants" : "Add-ons",
    unit: "pcs",
    stock_qty: "0",
    cost_price: "0",
    price: priceAdd === null || priceAdd < 0 ? "0" : String(priceAdd),
    image_urls: [...option.image_urls],
  };
}

export const LINK_NAME_REQUIRED = "Inventory item name is required.";

export type LinkItemDecision =
  | { kind: "refuse"; message: string; field?: keyof LinkDialogForm }
  | { kind: "create"; input: InventoryItemInput };

/** The stock item "Create and Link" creates for an option, or why it cannot. */
export function linkItemDecision(dialog: LinkDialogForm, option: OptionForm, kind: string): LinkItemDecision {
  const name = dialog.name.trim() || option.name.trim();
  if (name === "") return { kind: "refuse", message: LINK_NAME_REQUIRED };
  const numbers = { stock_qty: 0, cost_price: 0, price: 0 };
  for (const field of ["stock_qty", "cost_price", "price"] as const) {
    const error = numberBoxError(dialog[field]);
    const value = numberOrZero(dialog[field]);
    if (error || value === null) return { kind: "refuse", message: error ?? NOT_A_NUMBER, field };
    numbers[field] = Math.max(0, value);
  }
  return {
    kind: "create",
    input: {
      name,
      category: dialog.category.trim() || "General",
      item_type: kind === "variant" ? "variant" : "addon",
      sku: null,
      barcode: null,
      machine_part_id: null,
      unit: dialog.unit.trim() || "pcs",
      allows_decimal: false,
      stock_qty: numbers.stock_qty,
      reorder_level: 0,
      cost_price: numbers.cost_price,
      price: numbers.price,
      allergens: null,
      details_json: null,
      image_urls_json: serializePictures(dialog.image_urls),
      show_on_kiosk: false,
      hide_when_out_of_stock: true,
      is_active: true,
    },
  };
}

/** The active items after a created stock item joins them, sorted by name. */
export function withCreatedItem(activeItems: readonly InventoryItem[], created: InventoryItem): InventoryItem[] {
  return [...activeItems, created].sort((a, b) => a.name.localeCompare(b.name));
}
