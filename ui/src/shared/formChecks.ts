// The check of a lone number box outside a form (the payment methods' sort orders), by the rules of ./number.
import { amountRules, checkNumberText } from "./number";

export { AMOUNT_LIMIT, NOT_A_NUMBER, NOT_A_WHOLE_NUMBER, TOO_LARGE } from "./number";

/** The error of a number box, or null when it passes: an empty box (0) or a plain number below the limit. */
export function numberBoxError(text: string, { integer = false }: { integer?: boolean } = {}): string | null {
  const checked = checkNumberText(text, amountRules({ integer }));
  return checked.ok ? null : checked.message;
}
