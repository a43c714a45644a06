import { describe, expect, it } from "vitest";
import type { CatalogDiscount, InventoryItem } from "../../api/types";
import {
  discountArchivePayload,
  discountFormFrom,
  discountFormOnTab,
  discountPayload,
  discountSchema,
  discountValueText,
  newDiscountForm,
} from "./discountForm";
import { targetFromValue, targetNames, targetOptions } from "../targetItems";
import { fieldErrors } from "../../shared/schemaIssues";

const RULE: CatalogDiscount = {
  id: 5,
  name: " Summer ",
  scope: "item",
  target_item_id: 3,
  discount_type: "fixed",
  value: 20,
  min_purchase: 0,
  is_active: true,
  starts_at: "2026-12-01 00:00:00",
  ends_at: "",
  notes: " promo ",
  created_at: "",
  updated_at: "",
};

describe("discount rule form", () => {
  it("a new item discount sends its defaults, the target chosen", () => {
    const form = { ...newDiscountForm("item"), name: "Item Sale", target_item_id: 3, value: "12.5", min_purchase: "", notes: "  " };
    expect(discountPayload(discountSchema.parse(form))).toEqual({
      id: null,
      name: "Item Sale",
      scope: "item",
      target_item_id: 3,
      discount_type: "percentage",
      value: 12.5,
      min_purchase: 0,
      is_active: true,
      starts_at: null,
      ends_at: null,
      notes: null,
    });
  });

  it("switching to cart promos drops the target; back on the item tab it stays dropped", () => {
    const form = { ...newDiscountForm("item"), name: "Promo", target_item_id: 3 };
    const cart = discountFormOnTab(form, "cart");
    expect(cart).toMatchObject({ scope: "cart", target_item_id: null });
    expect(discountPayload(discountSchema.parse(cart)).target_item_id).toBeNull();
    expect(discountFormOnTab(form, "item").target_item_id).toBe(3);
  });

  it("an edit keeps the stored dates; the archive payload sends stored values untrimmed, flag reversed", () => {
    expect(discountPayload(discountSchema.parse(discountFormFrom(RULE)))).toMatchObject({ starts_at: "2026-12-01 00:00:00", ends_at: null, notes: "promo" });
    expect(discountArchivePayload(RULE)).toEqual({
      id: 5,
      name: " Summer ",
      scope: "item",
      target_item_id: 3,
      discount_type: "fixed",
      value: 20,
      min_purchase: 0,
      is_active: false,
      starts_at: "2026-12-01 00:00:00",
      ends_at: null,
      notes: " promo ",
    });
  });

  it.each([
    [{ value: "" }, {}],
    [{ value: "150" }, {}],
    [{ value: "12,5" }, { value: "Enter a number." }],
    [{ min_purchase: "1,000" }, { min_purchase: "Enter a number." }],
    [{ value: "1e3", min_purchase: "1000000000" }, { value: "Enter a number.", min_purchase: "Enter a number below 1,000,000,000." }],
    [{ name: " " }, { name: "Discount name is required." }],
  ])("number boxes %j give %j", (patch, errors) => {
    expect(fieldErrors(discountSchema, { ...newDiscountForm("cart"), name: "Promo", ...patch })).toEqual(errors);
  });

  it.each([
    [{ discount_type: "percentage", value: 12.5 }, "12.5%"],
    [{ discount_type: "percentage", value: 150 }, "150%"],
    [{ discount_type: "fixed", value: 20 }, "PHP 20.00"],
  ])("value column of %j: %s", (rule, text) => {
    expect(discountValueText(rule)).toBe(text);
  });
});

describe("target items", () => {
  const items = [{ id: 3, name: "Burger", category: "Meals", sku: "B1", barcode: null }] as InventoryItem[];
  it("offers 'Select an item' then each active item", () => {
    expect(targetOptions(items)).toEqual([
      { value: "", label: "Select an item", keywords: "select item" },
      { value: "3", label: "Burger [Meals]", keywords: "Burger Meals B1 " },
    ]);
    expect(targetFromValue("3")).toBe(3);
    expect(targetFromValue("")).toBeNull();
  });

  it.each([
    [3, { shown: "Burger", searched: "Burger" }],
    [8, { shown: "Item #8", searched: "" }],
    [null, { shown: "Whole Cart", searched: "whole cart" }],
  ])("target %j is named %j", (id, names) => {
    expect(targetNames(items, id, { shown: "Whole Cart", searched: "whole cart" })).toEqual(names);
  });
});
