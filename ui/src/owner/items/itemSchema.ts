import { z } from "zod";
import { numberText } from "../forms";

/** The item dialog's checks: the four number boxes hold numbers (or nothing, which is 0). */
export const itemFormSchema = z.looseObject({
  stock_qty: numberText,
  reorder_level: numberText,
  cost_price: numberText,
  price: numberText,
});
