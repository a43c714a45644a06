import { describe, expect, it } from "vitest";
import type { CatalogCharge } from "../../api/types";
import {
  chargeArchivePayload,
  chargeFormFrom,
  chargeFormOnTab,
  chargePayload,
  chargeSchema,
  newChargeForm,
  rateText,
} from "./chargeForm";
import { fieldErrors } from "../../shared/schemaIssues";

const RULE: CatalogCharge = {
  id: 4,
  name: "VAT",
  charge_type: "tax",
  scope: "item",
  target_item_id: 0,
  rate_percent: 12,
  fixed_amount: 5,
  is_active: false,
  sort_order: 2,
  notes: "",
  created_at: "",
  updated_at: "",
};

describe("tax and fee rule form", () => {
  it("an overall rule sends both rate and fixed amount and never a target", () => {
    const form = { ...newChargeForm("item"), name: "Service Charge", target_item_id: 3, rate_percent: "12", fixed_amount: "5", notes: " city " };
    const overall = chargeFormOnTab(form, "overall");
    expect(chargePayload(chargeSchema.parse(overall))).toEqual({
      id: null,
      name: "Service Charge",
      charge_type: "tax",
      scope: "overall",
      target_item_id: null,
      rate_percent: 12,
      fixed_amount: 5,
      is_active: true,
      sort_order: 0,
      notes: "city",
    });
  });

  it("an edited rule goes back with its values; the archive payload reverses the flag", () => {
    expect(chargePayload(chargeSchema.parse(chargeFormFrom(RULE)))).toMatchObject({ id: 4, target_item_id: null, sort_order: 2, notes: null });
    expect(chargeArchivePayload(RULE)).toEqual({
      id: 4,
      name: "VAT",
      charge_type: "tax",
      scope: "item",
      target_item_id: null,
      rate_percent: 12,
      fixed_amount: 5,
      is_active: true,
      sort_order: 2,
      notes: null,
    });
  });

  it.each([
    [{ rate_percent: "" }, {}],
    [{ rate_percent: "12,5", fixed_amount: "abc" }, { rate_percent: "Enter a number.", fixed_amount: "Enter a number." }],
    [{ sort_order: "1O" }, { sort_order: "Enter a number." }],
    [{ sort_order: "2.25" }, { sort_order: "Enter a whole number." }],
    [{ sort_order: "7.0" }, { sort_order: "Enter a whole number." }],
    [{ name: "" }, { name: "Tax/Fee name is required." }],
    [{ fixed_amount: "12345678901234567890", rate_percent: "-1000000000" }, { fixed_amount: "Enter a number below 1,000,000,000.", rate_percent: "Enter a number below 1,000,000,000." }],
  ])("number boxes %j give %j", (patch, errors) => {
    expect(fieldErrors(chargeSchema, { ...newChargeForm("overall"), name: "VAT", ...patch })).toEqual(errors);
  });

  it.each([
    [12, "12.00%"],
    [0.5, "0.50%"],
    [7.125, "7.13%"],
    [null, "-"],
    [Number.POSITIVE_INFINITY, "-"],
  ])("rate %j shows %s", (rate, text) => {
    expect(rateText(rate)).toBe(text);
  });
});
