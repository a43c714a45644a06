// The item dialog's form: its defaults, the filling from a listed item and the payload sent to the back end.
// Its checks are the schema of ./itemSchema.
import type { InventoryItem, InventoryItemInput } from "../../api/types";
import { numberFromText, numberToText } from "../../shared/number";
import { serializePictures } from "../pictures";
import { trimmedOrNull } from "../../shared/text";
import { parseImageList } from "../../shared/format";

/** The form: texts as typed (number boxes included), flags as ticked, pictures as a list. */
export interface ItemFormText {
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

/** The back end's refusal of a nameless item, shown at the name box before anything is sent. */
export const ITEM_NAME_REQUIRED = "Item name is required.";
/** The back end's refusal of a SKU that another item holds. */
export const SKU_EXISTS = "SKU already exists.";

/**
 * The SKU box's message after the back end refused a SKU: its own sentence and the item that holds the SKU
 * (the item itself excluded; SKUs compare exactly, trimmed as saved), found among `candidates`.
 */
export function skuClashText(candidates: readonly InventoryItem[], sku: string, ownId: number | null): string {
  const wanted = sku.trim();
  const holder = candidates.find((item) => item.sku === wanted && item.id !== ownId);
  return holder ? `${SKU_EXISTS} It belongs to ${holder.name}.` : SKU_EXISTS;
}

export type ItemNumberField = "stock_qty" | "reorder_level" | "cost_price" | "price";

/** The form as saved: the number boxes read. */
export type ItemFormValues = Omit<ItemFormText, ItemNumberField> & Record<ItemNumberField, number>;

export function newItemForm(): ItemFormText {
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

export function itemFormFrom(item: InventoryItem): ItemFormText {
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

/**
 * The stock figure a save sends. An edit whose "Stock Quantity" was left as it opened sends the stock stored
 * at the moment of the save, so sales and receipts booked while the dialog was open are not undone; a figure
 * the owner typed is sent as typed.
 */
export function stockToSend(typed: number, openedWith: string, storedNow: number | null): number {
  if (storedNow === null) return typed;
  const opened = numberFromText(openedWith, { emptyValue: 0 });
  return typed === opened ? storedNow : typed;
}

/** The payload of a save. */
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
    stock_qty: stockQty ?? values.stock_qty,
    reorder_level: values.reorder_level,
    cost_price: values.cost_price,
    price: values.price,
    allergens: trimmedOrNull(values.allergens),
    details_json: trimmedOrNull(values.details_json),
    image_urls_json: serializePictures(values.images),
    show_on_kiosk: values.show_on_kiosk,
    hide_when_out_of_stock: values.hide_when_out_of_stock,
    is_active: values.is_active,
  };
}
