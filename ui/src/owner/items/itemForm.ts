// The item dialog's form: its defaults, the filling from a listed item, the checks of its number boxes and
// the payload sent to the back end.
import type { InventoryItem, InventoryItemInput } from "../../api/types";
import { numberOrZero, numberToText } from "../../shared/numberText";
import { serializePictures } from "../pictures";
import { trimmedOrNull } from "../../shared/text";
import { parseImageList } from "../../shared/format";
import { NOT_A_NUMBER, numberBoxError } from "../../shared/formChecks";

/** The form: texts as typed (number boxes included), flags as ticked, pictures as a list. */
export interface ItemFormValues {
  name: string;
  category: string;
  item_type: string;
  sku: string;
  barcode: string;
  machine_part_id: string;
  unit: string;
  allows_decimal: boolean;
  stock_qty: string;
  reorder_level: string;
  cost_price: string;
  price: string;
  allergens: string;
  details_json: string;
  images: string[];
  show_on_kiosk: boolean;
  hide_when_out_of_stock: boolean;
  is_active: boolean;
}

export const NUMBER_FIELDS = ["stock_qty", "reorder_level", "cost_price", "price"] as const;
export type ItemNumberField = (typeof NUMBER_FIELDS)[number];

export { NOT_A_NUMBER };

export function newItemForm(): ItemFormValues {
  return {
    name: "",
    category: "General",
    item_type: "retail",
    sku: "",
    barcode: "",
    machine_part_id: "",
    unit: "pcs",
    allows_decimal: false,
    stock_qty: "0",
    reorder_level: "0",
    cost_price: "0",
    price: "0",
    allergens: "",
    details_json: "",
    images: [],
    show_on_kiosk: true,
    hide_when_out_of_stock: false,
    is_active: true,
  };
}

export function itemFormFrom(item: InventoryItem): ItemFormValues {
  return {
    name: item.name,
    category: item.category,
    item_type: item.item_type,
    sku: item.sku ?? "",
    barcode: item.barcode ?? "",
    machine_part_id: item.machine_part_id ?? "",
    unit: item.unit,
    allows_decimal: item.allows_decimal,
    stock_qty: numberToText(item.stock_qty),
    reorder_level: numberToText(item.reorder_level),
    cost_price: numberToText(item.cost_price),
    price: numberToText(item.price),
    allergens: item.allergens ?? "",
    details_json: item.details_json ?? "",
    images: parseImageList(item.image_urls_json).slice(0, 5),
    show_on_kiosk: item.show_on_kiosk,
    hide_when_out_of_stock: item.hide_when_out_of_stock,
    is_active: item.is_active,
  };
}

/** The number boxes holding text that is not a number, or one too large (an empty box is 0 and passes). */
export function itemNumberErrors(values: ItemFormValues): Partial<Record<ItemNumberField, string>> {
  const errors: Partial<Record<ItemNumberField, string>> = {};
  for (const field of NUMBER_FIELDS) {
    const error = numberBoxError(values[field]);
    if (error) errors[field] = error;
  }
  return errors;
}

/**
 * The stock figure a save sends. An edit whose "Stock Quantity" was left as it opened sends the stock stored
 * at the moment of the save, so sales and receipts booked while the dialog was open are not undone; a figure
 * the owner typed is sent as typed.
 */
export function stockToSend(typed: string, openedWith: string, storedNow: number | null): number {
  const typedNumber = numberOrZero(typed) ?? 0;
  if (storedNow === null) return typedNumber;
  const unchanged = typed.trim() === openedWith.trim() || numberOrZero(typed) === numberOrZero(openedWith);
  return unchanged ? storedNow : typedNumber;
}

/** The 18-key payload; call only after itemNumberErrors found nothing. */
export function itemPayload(values: ItemFormValues, stockQty?: number): InventoryItemInput {
  return {
    name: values.name,
    category: values.category,
    item_type: values.item_type,
    sku: trimmedOrNull(values.sku),
    barcode: trimmedOrNull(values.barcode),
    machine_part_id: trimmedOrNull(values.machine_part_id),
    unit: values.unit,
    allows_decimal: values.allows_decimal,
    stock_qty: stockQty ?? numberOrZero(values.stock_qty) ?? 0,
    reorder_level: numberOrZero(values.reorder_level) ?? 0,
    cost_price: numberOrZero(values.cost_price) ?? 0,
    price: numberOrZero(values.price) ?? 0,
    allergens: trimmedOrNull(values.allergens),
    details_json: trimmedOrNull(values.details_json),
    image_urls_json: serializePictures(values.images),
    show_on_kiosk: values.show_on_kiosk,
    hide_when_out_of_stock: values.hide_when_out_of_stock,
    is_active: values.is_active,
  };
}

/** The screen's own filter on the loaded list: name, category, SKU or barcode. */
export function itemSearchFields(item: InventoryItem): unknown[] {
  return [item.name, item.category, item.sku, item.barcode];
}
