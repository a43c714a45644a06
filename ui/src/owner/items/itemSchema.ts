import { z } from "zod";
import { amountRules, numberText } from "../../shared/number";
import { requiredText } from "../../shared/text";
import { ITEM_NAME_REQUIRED, type ItemFormText, type ItemFormValues } from "./itemForm";

/** The item dialog's checks: a name, and the four number boxes hold numbers (or nothing, which is 0). */
export const itemFormSchema: z.ZodType<ItemFormValues, ItemFormText> = z.object({
  name: requiredText(ITEM_NAME_REQUIRED),
  category: z.string(),
  item_type: z.string(),
  sku: z.string(),
  barcode: z.string(),
  machine_part_id: z.string(),
  unit: z.string(),
  allows_decimal: z.boolean(),
  stock_qty: numberText(amountRules()),
  reorder_level: numberText(amountRules()),
  cost_price: numberText(amountRules()),
  price: numberText(amountRules()),
  allergens: z.string(),
  details_json: z.string(),
  images: z.array(z.string()),
  show_on_kiosk: z.boolean(),
  hide_when_out_of_stock: z.boolean(),
  is_active: z.boolean(),
});
