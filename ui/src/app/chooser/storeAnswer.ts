// What the chooser reads from check_has_store, and the owner PIN's length.
import type { StoreSummary } from "../../api";

/** The owner PIN is typed on the chooser's field, which holds at most six characters. */
export const OWNER_PIN_MAX_LENGTH = 6;
export const OWNER_PIN_MIN_LENGTH = 4;

export const UNREADABLE_STORE_ANSWER = "The store check gave an answer that cannot be read.";

/**
 * check_has_store answers the store's summary or null. Anything else (a text, a list) is refused as a failed
 * call, so the chooser never offers store creation, or a choice, on an answer it cannot read.
 */
export function readStoreAnswer(answer: unknown): StoreSummary | null {
  if (answer === null) return null;
  if (
    typeof answer === "object" &&
    !Array.isArray(answer) &&
    typeof (answer as StoreSummary).store_name === "string" &&
    typeof (answer as StoreSummary).kiosk_show_on_login === "boolean"
  ) {
    return answer as StoreSummary;
  }
  throw new Error(UNREADABLE_STORE_ANSWER);
}
