// The modifier group editor's form, its checks and payload, and the stock link of each option.
import { z } from "zod";
import type { CatalogModifier, CatalogModifierInput, InventoryItem, InventoryItemInput } from "../../api/types";
import type { SelectOption } from "../../shared/ui/SearchableSelect";
import { amountRules, numberFromText, numberText, numberToText } from "../../shared/number";
import { isOptionStockItem, picturesForForm, serializePictures } from "../pictures";
import { requiredText, trimmedOrNull } from "../../shared/text";

export type ModifierKind = "addon" | "variant";

const optionSchema = z.object({
  id: z.number().nullable(),
  name: requiredText("Modifier option name is required."),
  price_delta: numberText(amountRules()),
  is_default: z.boolean(),
  sort_order: numberText(amountRules({ integer: true })),
  is_active: z.boolean(),
  image_urls: z.array(z.string()),
  inventory_item_id: z.number().nullable(),
});

/** The group form's checks: names for the group and each option; the counts and display orders are whole numbers, the
 *  price adds numbers (empty is 0). */
export const modifierSchema = z.object({
  id: z.number().nullable(),
  name: requiredText("Modifier name is required."),
  description: z.string(),
  modifier_kind: z.string(),
  selection_type: z.string(),
  min_select: numberText(amountRules({ integer: true })),
  max_select: numberText(amountRules({ integer: true })),
  is_required: z.boolean(),
  is_active: z.boolean(),
  image_urls: z.array(z.string()),
  options: z.array(optionSchema),
  item_ids: z.array(z.number()),
});

/** The form as typed. */
export type ModifierForm = z.input<typeof modifierSchema>;
export type OptionForm = ModifierForm["options"][number];
/** The form as saved: the number boxes read. */
export type ModifierValues = z.output<typeof modifierSchema>;

export function newOption(sortOrder: number): OptionForm {
  return {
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
export function behaviourFields(kind: string): Partial<Pick<ModifierForm, "selection_type" | "max_select">> {
  return kind === "variant" ? { selection_type: "single", max_select: "1" } : {};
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

export function selectedLine(parents: readonly InventoryItem[], itemIds: readonly number[]): string {
  const names = parents.filter((item) => itemIds.includes(item.id)).map((item) => item.name);
  return names.length === 0 ? "No linked items" : names.join(", ");
}

/** The accessible name part of an option: its name, or "option {n}" while it has none. */
export function optionLabel(option: Pick<OptionForm, "name">, index: number): string {
  return option.name === "" ? `option ${index + 1}` : option.name;
}

export function modifierPayload(form: ModifierValues): CatalogModifierInput {
  return {
    id: form.id,
    name: form.name,
    description: trimmedOrNull(form.description),
    modifier_kind: form.modifier_kind,
    selection_type: form.selection_type,
    min_select: form.min_select,
    max_select: form.max_select,
    is_required: form.is_required,
    is_active: form.is_active,
    image_urls_json: serializePictures(form.image_urls),
    item_ids: [...form.item_ids],
    options: form.options.map((option) => ({
      id: option.id,
      name: option.name,
      price_delta: option.price_delta,
      is_default: option.is_default,
      sort_order: option.sort_order,
      image_urls_json: serializePictures(option.image_urls),
      inventory_item_id: option.inventory_item_id,
      is_active: option.is_active,
    })),
  };
}

/** The payload of "Archive" or "Restore": the listed group sent again whole, the active flag reversed. */
export function modifierArchivePayload(group: CatalogModifier): CatalogModifierInput {
  const form = modifierFormFrom(group);
  const stored = (text: string) => numberFromText(text, { emptyValue: 0 }) ?? 0;
  const options = form.options.map((option) => ({ ...option, price_delta: stored(option.price_delta), sort_order: stored(option.sort_order) }));
  const values: ModifierValues = { ...form, min_select: stored(form.min_select), max_select: stored(form.max_select), options };
  return { ...modifierPayload(values), is_active: !group.is_active };
}

// ---- the option's stock link ----

/** An item as the link picker offers it. */
export function linkOption(item: InventoryItem): SelectOption {
  return {
    value: String(item.id),
    label: `${item.name} (${item.stock_qty} ${item.unit}) [${item.category}]`,
    keywords: [item.name, item.category, item.sku ?? "", item.barcode ?? ""].join(" "),
  };
}

export function linkOptions(activeItems: readonly InventoryItem[]): SelectOption[] {
  return [{ value: "", label: "Not linked", keywords: "clear none not linked" }, ...activeItems.map(linkOption)];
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

const LINK_NUMBER = numberText(amountRules());

export const LINK_NAME_REQUIRED = "Inventory item name is required.";

/**
 * The "Create Linked Inventory Item" dialog's checks, for an option of a group of the given kind: its submitted
 * value is the stock item to create. The name falls back to the option's; negative figures are raised to 0.
 */
export function linkItemSchema(optionName: string, kind: string) {
  return z
    .object({
      name: z.string(),
      category: z.string(),
      unit: z.string(),
      stock_qty: LINK_NUMBER,
      cost_price: LINK_NUMBER,
      price: LINK_NUMBER,
      image_urls: z.array(z.string()),
    })
    .transform((dialog, ctx): InventoryItemInput => {
      const name = dialog.name.trim() || optionName.trim();
      if (name === "") {
        ctx.addIssue({ code: "custom", path: ["name"], message: LINK_NAME_REQUIRED });
        return z.NEVER;
      }
      return {
        name,
        category: dialog.category.trim() || "General",
        item_type: kind === "variant" ? "variant" : "addon",
        sku: null,
        barcode: null,
        machine_part_id: null,
        unit: dialog.unit.trim() || "pcs",
        allows_decimal: false,
        stock_qty: Math.max(0, dialog.stock_qty),
        reorder_level: 0,
        cost_price: Math.max(0, dialog.cost_price),
        price: Math.max(0, dialog.price),
        allergens: null,
        details_json: null,
        image_urls_json: serializePictures(dialog.image_urls),
        show_on_kiosk: false,
        hide_when_out_of_stock: true,
        is_active: true,
      };
    });
}

export type LinkDialogForm = z.input<ReturnType<typeof linkItemSchema>>;

/** The dialog as it opens for an option: its name, the group's category, its price add as the selling price. */
export function linkDialogFormFor(option: Pick<OptionForm, "name" | "price_delta" | "image_urls">, kind: string): LinkDialogForm {
  const priceAdd = numberFromText(option.price_delta, { emptyValue: 0 });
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
