// Choosing variants and add-ons for one item in the storefront's detail dialog. The rules follow the back end's
// own check of an order line, so a cart the storefront accepts is one the back end accepts.
import type { KioskModifierGroup, KioskModifierOption } from "./model";

/** Group id to (option id to quantity). */
export type Selection = Record<number, Record<number, number>>;

export interface SelectedOption extends KioskModifierOption {
  modifier_name: string;
  modifier_kind: string;
  quantity: number;
  image: string | null;
}

/** An option whose linked stock item is known to be out of stock. */
export function isUnavailable(option: KioskModifierOption): boolean {
  return option.linked_item_stock_qty !== null && option.linked_item_stock_qty <= 0;
}

/** Options the customer can see and pick. */
export function activeOptions(group: KioskModifierGroup): KioskModifierOption[] {
  return group.options.filter((o) => o.is_active);
}

/** Add-on groups with several choices take quantities; the others are chosen or not. */
export function takesQuantities(group: KioskModifierGroup): boolean {
  return group.modifier_kind === "addon" && group.selection_type === "multiple";
}

/**
 * The defaults chosen when the detail opens, among active options the customer could choose themselves: a single
 * group takes its first default option (or, when required and without defaults, its first available option);
 * a multiple group takes every default option once.
 */
export function initialSelection(groups: readonly KioskModifierGroup[]): Selection {
  const selection: Selection = {};
  for (const group of groups) {
    const usable = activeOptions(group).filter((o) => !isUnavailable(o));
    if (group.selection_type === "single") {
      const choice = usable.find((o) => o.is_default) ?? (group.is_required ? usable[0] : undefined);
      selection[group.id] = choice ? { [choice.id]: 1 } : {};
    } else {
      selection[group.id] = Object.fromEntries(usable.filter((o) => o.is_default).map((o) => [o.id, 1]));
    }
  }
  return selection;
}

const wholeNonNegative = (q: number) => (Number.isFinite(q) ? Math.max(0, Math.round(q)) : 0);

/** Sets one option's quantity; a change that would pass the group's maximum leaves the selection unchanged. */
export function setQuantity(selection: Selection, group: KioskModifierGroup, optionId: number, q: number): Selection {
  const quantity = wholeNonNegative(q);
  const current = selection[group.id] ?? {};
  if (group.selection_type === "single") {
    return { ...selection, [group.id]: quantity === 0 ? {} : { [optionId]: 1 } };
  }
  if (quantity === 0) {
    const rest = { ...current };
    delete rest[optionId];
    return { ...selection, [group.id]: rest };
  }
  const others = Object.entries(current)
    .filter(([id]) => Number(id) !== optionId)
    .reduce((sum, [, value]) => sum + wholeNonNegative(value), 0);
  if (group.max_select > 0 && others + quantity > group.max_select) return selection;
  return { ...selection, [group.id]: { ...current, [optionId]: quantity } };
}

export function quantityOf(selection: Selection, groupId: number, optionId: number): number {
  return selection[groupId]?.[optionId] ?? 0;
}

/** A tap on an option row. */
export function toggleOption(selection: Selection, group: KioskModifierGroup, option: KioskModifierOption): Selection {
  if (isUnavailable(option)) return selection;
  const current = quantityOf(selection, group.id, option.id);
  if (takesQuantities(group)) return current > 0 ? selection : setQuantity(selection, group, option.id, 1);
  return setQuantity(selection, group, option.id, current > 0 ? 0 : 1);
}

/** What the back end counts for a group: summed quantities where quantities are taken, else chosen options. */
export function chosenCount(selection: Selection, group: KioskModifierGroup): number {
  const chosen = Object.values(selection[group.id] ?? {}).filter((q) => q > 0);
  if (takesQuantities(group)) return chosen.reduce((sum, q) => sum + Math.round(q), 0);
  return chosen.length;
}

/** The least a group needs: its `min_select`, and at least one when it is required. */
export function neededCount(group: KioskModifierGroup): number {
  return Math.max(group.min_select, group.is_required ? 1 : 0);
}

/** The first group whose choices fall short of what it needs, or undefined when the line can be added. */
export function unmetGroup(groups: readonly KioskModifierGroup[], selection: Selection): KioskModifierGroup | undefined {
  return groups.find((group) => chosenCount(selection, group) < neededCount(group));
}

/** The chosen options in group order and option order, with their group's name and kind. */
export function selectedOptions(groups: readonly KioskModifierGroup[], selection: Selection): SelectedOption[] {
  const out: SelectedOption[] = [];
  for (const group of groups) {
    for (const option of activeOptions(group)) {
      const q = quantityOf(selection, group.id, option.id);
      if (!(q > 0)) continue;
      out.push({
        ...option,
        modifier_name: group.name,
        modifier_kind: group.modifier_kind,
        quantity: Math.max(1, q),
        image: option.image_urls_json ?? option.linked_item_image_urls_json ?? null,
      });
    }
  }
  return out;
}

/** The sum of the chosen options' price changes for one unit of the item. */
export function addOnsTotal(options: readonly SelectedOption[]): number {
  return options.reduce((sum, o) => sum + o.price_delta * o.quantity, 0);
}
