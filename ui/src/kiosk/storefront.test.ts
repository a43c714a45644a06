import { describe, expect, it } from "vitest";
import { DEMO_CATALOG, FALLBACK_SESSION_ID, kioskPrice, normalizeModifierGroups, shownCatalog, type KioskCatalogEntry } from "./model";
import { accentTints, applyTextCase, categoriesOf, effectiveCategory, itemsShown, themePalette } from "./storefront";

const entry = (id: number, name: string, category: string, price: number, stock = 5, details: string | null = null): KioskCatalogEntry => ({
  id, name, category, price, unit: "pcs", stock_qty: stock, image_urls_json: null, details_json: details,
});

const CATALOG = [
  entry(1, "Iced Latte", "Drinks", 145, 12),
  entry(2, "Ube Cake", "  ", 95.5, 3, '{"size":"slice"}'),
  entry(3, "Hot Mocha", " Drinks ", 130, 40),
  entry(4, "Clubhouse", "Sandwiches", 210, 7),
];

describe("categories", () => {
  it("lists trimmed categories once, in first-seen order, blank as General", () => {
    expect(categoriesOf(CATALOG)).toEqual(["Drinks", "General", "Sandwiches"]);
  });
  it.each([
    [null, "Drinks"],
    ["Sandwiches", "Sandwiches"],
    ["Pastries", "Drinks"],
  ])("selected %s shows %s", (selected, shown) => {
    expect(effectiveCategory(categoriesOf(CATALOG), selected)).toBe(shown);
  });
});

describe("items shown", () => {
  it.each([
    ["", "Drinks", [1, 3]],
    ["", "General", [2]],
    ["95.50", "Drinks", [2]], // the price with two decimals, whatever the category
    ["40", "Sandwiches", [3]], // the stock number
    ["SLICE", "Drinks", [2]], // the details text, case-blind
    ["  mocha ", "General", [3]],
    ["drinks", "Sandwiches", [1, 3]],
    ["nothing like this", "Drinks", []],
  ])("search %j in %s gives %j", (search, category, ids) => {
    expect(itemsShown(CATALOG, category, search).map((i) => i.id)).toEqual(ids);
  });
});

describe("look", () => {
  it.each([
    ["upper", "Drinks", "DRINKS"],
    ["lower", "Iced Latte", "iced latte"],
    ["original", "Iced Latte", "Iced Latte"],
    ["shouting", "Iced Latte", "Iced Latte"],
  ])("text case %s of %s", (mode, value, shown) => {
    expect(applyTextCase(value, mode)).toBe(shown);
  });
  it("an unknown theme looks classic", () => {
    expect(themePalette("neon")).toEqual(themePalette("classic"));
    expect(themePalette("ocean").header).toBe("bg-cyan-700");
  });
  it.each([
    ["#0EA5E9", "rgba(14, 165, 233, 0.16)"],
    ["#ABCD", "rgba(220, 38, 38, 0.16)"],
    ["#GGGGGG", "rgba(220, 38, 38, 0.16)"],
  ])("accent %s tints %s", (accent, background) => {
    expect(accentTints(accent).background).toBe(background);
  });
});

describe("catalog", () => {
  it("an empty or missing catalog shows the display-only demo", () => {
    expect(shownCatalog([])).toEqual({ items: DEMO_CATALOG, demo: true });
    expect(shownCatalog(undefined).demo).toBe(true);
    expect(shownCatalog(CATALOG)).toEqual({ items: CATALOG, demo: false });
    expect(categoriesOf(DEMO_CATALOG)).toEqual(["Drinks", "Best Sellers", "Sides"]);
    expect(FALLBACK_SESSION_ID).toBe("00000000-0001");
  });

  const charge = (over: Partial<Parameters<typeof kioskPrice>[2][number]>) => ({
    is_active: true, scope: "item", target_item_id: 7, rate_percent: 0, fixed_amount: 0, ...over,
  });
  it.each([
    ["no charges", [], 100],
    ["12 percent", [charge({ rate_percent: 12 })], 112],
    ["12 percent and 5 fixed", [charge({ rate_percent: 12 }), charge({ fixed_amount: 5 })], 117],
    ["inactive", [charge({ rate_percent: 12, is_active: false })], 100],
    ["another item", [charge({ rate_percent: 12, target_item_id: 8 })], 100],
    ["overall scope", [charge({ rate_percent: 12, scope: "overall" })], 100],
    ["scope in capitals", [charge({ rate_percent: 10, scope: "ITEM" })], 110],
    ["negative parts count as 0", [charge({ rate_percent: -50, fixed_amount: -3 })], 100],
  ])("card price with %s", (_name, charges, price) => {
    expect(kioskPrice(7, 100, charges)).toBe(price);
  });
});

describe("add-on groups as answered", () => {
  it("reads groups leniently and drops what cannot be a group", () => {
    const groups = normalizeModifierGroups([
      "junk",
      { id: 0, name: "No id" },
      {
        id: 4, name: "Size", description: 12, modifier_kind: "Variant", selection_type: "multiple",
        min_select: 1, is_required: 1,
        options: [null, { id: 9, modifier_id: 4, name: "Large", price_delta: 20, is_default: true, is_active: true, inventory_item_id: 0, linked_item_stock_qty: "3" }],
      },
    ]);
    expect(groups).toEqual([
      {
        id: 4, name: "Size", description: null, modifier_kind: "addon", selection_type: "multiple",
        min_select: 1, max_select: 0, is_required: true,
        options: [{
          id: 9, modifier_id: 4, name: "Large", price_delta: 20, is_default: true, is_active: true,
          image_urls_json: null, inventory_item_id: null, linked_item_name: null, linked_item_stock_qty: null,
          linked_item_image_urls_json: null,
        }],
      },
    ]);
    expect(normalizeModifierGroups({ not: "a list" })).toEqual([]);
  });
});
