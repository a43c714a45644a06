// The storefront's pure rules: categories, search, text case and the look chosen by the display configuration.
import { twoDecimals } from "../shared/format";
import type { KioskCatalogEntry } from "./model";

export const GENERAL_CATEGORY = "General";

export function categoryOf(item: Pick<KioskCatalogEntry, "category">): string {
  const trimmed = (item.category ?? "").trim();
  return trimmed === "" ? GENERAL_CATEGORY : trimmed;
}

/** Distinct categories in the order they first occur. */
export function categoriesOf(items: readonly KioskCatalogEntry[]): string[] {
  return [...new Set(items.map(categoryOf))];
}

/** The selected category when it is still listed, else the first. */
export function effectiveCategory(categories: readonly string[], selected: string | null): string | null {
  if (selected !== null && categories.includes(selected)) return selected;
  return categories[0] ?? null;
}

/** The text an item is searched by: name, category, unit, details, price with two decimals and stock. */
function searchText(item: KioskCatalogEntry): string {
  return [item.name, item.category, item.unit, item.details_json ?? "", twoDecimals(item.price), String(item.stock_qty)]
    .join(" ")
    .toLowerCase();
}

/** Items of the selected category, or, with a search text, every matching item whatever its category. */
export function itemsShown(
  items: readonly KioskCatalogEntry[],
  category: string | null,
  search: string,
): KioskCatalogEntry[] {
  const needle = search.trim().toLowerCase();
  if (needle !== "") return items.filter((item) => searchText(item).includes(needle));
  return items.filter((item) => categoryOf(item) === category);
}

export function applyTextCase(value: string, textCase: string): string {
  if (textCase === "lower") return value.toLowerCase();
  if (textCase === "upper") return value.toUpperCase();
  return value;
}

export interface ThemePalette {
  page: string;
  header: string;
  bottom: string;
  category: string;
}

const PALETTES: Record<string, ThemePalette> = {
  classic: { page: "bg-zinc-50", header: "bg-red-600", bottom: "bg-zinc-900", category: "bg-zinc-100 text-zinc-600 hover:bg-zinc-200" },
  sunrise: { page: "bg-orange-50", header: "bg-orange-600", bottom: "bg-orange-950", category: "bg-orange-50 text-zinc-700 hover:bg-orange-100" },
  ocean: { page: "bg-cyan-50", header: "bg-cyan-700", bottom: "bg-cyan-950", category: "bg-cyan-50 text-zinc-700 hover:bg-cyan-100" },
  forest: { page: "bg-emerald-50", header: "bg-emerald-700", bottom: "bg-emerald-950", category: "bg-emerald-50 text-zinc-700 hover:bg-emerald-100" },
  sand: { page: "bg-amber-50", header: "bg-amber-700", bottom: "bg-stone-900", category: "bg-amber-50 text-zinc-700 hover:bg-amber-100" },
};

export function themePalette(theme: string): ThemePalette {
  return PALETTES[theme] ?? PALETTES.classic;
}

/** The translucent accent forms: the colour after its first "#" when that is six characters, else red. */
export function accentTints(accent: string): { background: string; border: string } {
  const hex = accent.replace("#", "");
  let rgb = "220, 38, 38";
  if (hex.length === 6 && /^[0-9a-fA-F]{6}$/.test(hex)) {
    rgb = [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16)).join(", ");
  }
  return { background: `rgba(${rgb}, 0.16)`, border: `rgba(${rgb}, 0.32)` };
}

export function gridClasses(layout: string): { grid: string; card: string } {
  // Widths are those of the storefront itself (a container), so previews lay out like the kiosk they show.
  if (layout === "compact") return { grid: "grid-cols-2 @[40rem]:grid-cols-3 @[80rem]:grid-cols-5", card: "h-44" };
  return { grid: "grid-cols-2 @[48rem]:grid-cols-3 @[80rem]:grid-cols-4", card: "h-56" };
}

export function categoryShapeClass(shape: string): string {
  if (shape === "pill") return "rounded-full";
  if (shape === "soft") return "rounded-3xl";
  return "rounded-xl";
}

export function cardStyleClass(style: string): string {
  if (style === "glass") return "bg-white/85 border border-white/70 backdrop-blur";
  if (style === "panel") return "bg-zinc-50 border border-zinc-200";
  return "bg-white border border-zinc-200";
}
