// The reading of a stored line's `modifiers_json` snapshot (what the checkout and kiosk order services wrote):
// its note and its chosen options. Receipts show them; the cart rebuilds a payload from them.
import { textOrNull } from "./text";

export interface StoredOption {
  id: number;
  modifier_id: number;
  modifier_name: string | null;
  modifier_kind: "variant" | "addon";
  name: string;
  quantity: number;
  price_delta: number;
  image_urls_json: string | null;
  inventory_item_id: number | null;
  inventory_item_name: string | null;
}

export interface StoredSelection {
  notes: string | null;
  selectedOptions: StoredOption[];
}

const num = (value: unknown, fallback: number): number =>
  typeof value === "number" && Number.isFinite(value) ? value : fallback;

function parseJsonObject(text: string | null | undefined): Record<string, unknown> | null {
  if (text == null || text.trim() === "") return null;
  try {
    const value: unknown = JSON.parse(text);
    return value !== null && typeof value === "object" && !Array.isArray(value)
      ? (value as Record<string, unknown>)
      : null;
  } catch {
    return null;
  }
}

/** Reads a stored line's `modifiers_json` snapshot: its note and chosen options; anything unreadable is none. */
export function readStoredSelection(modifiersJson: string | null | undefined): StoredSelection {
  const parsed = parseJsonObject(modifiersJson);
  if (!parsed) return { notes: null, selectedOptions: [] };
  const selectedOptions: StoredOption[] = [];
  const raw = parsed.selected_options;
  if (Array.isArray(raw)) {
    for (const entry of raw) {
      if (entry === null || typeof entry !== "object" || Array.isArray(entry)) continue;
      const o = entry as Record<string, unknown>;
      const kind = typeof o.modifier_kind === "string" ? o.modifier_kind : "addon";
      const quantity = num(o.quantity, 1);
      const linkedId = num(o.inventory_item_id, 0);
      const option: StoredOption = {
        id: num(o.id, 0),
        modifier_id: num(o.modifier_id, 0),
        modifier_name: textOrNull(o.modifier_name),
        modifier_kind: kind === "variant" ? "variant" : "addon",
        name: typeof o.name === "string" ? o.name : "",
        quantity: Math.max(1, quantity === 0 ? 1 : quantity),
        price_delta: num(o.price_delta, 0),
        image_urls_json: textOrNull(o.image_urls_json),
        inventory_item_id: linkedId === 0 ? null : linkedId,
        inventory_item_name: textOrNull(o.inventory_item_name),
      };
      if (option.id <= 0 || option.name.trim() === "") continue;
      selectedOptions.push(option);
    }
  }
  const notes = typeof parsed.notes === "string" && parsed.notes.trim() !== "" ? parsed.notes.trim() : null;
  return { notes, selectedOptions };
}

