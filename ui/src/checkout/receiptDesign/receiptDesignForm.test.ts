import { describe, expect, it } from "vitest";
import { DEFAULT_RECEIPT_SETTINGS } from "../../receipts";
import { formFromSettings, receiptDesignSchema, receiptSettingsInput } from "./receiptDesignForm";

describe("receipt design form", () => {
  it("holds a missing logo as empty text and sends every setting", () => {
    const form = formFromSettings({ ...DEFAULT_RECEIPT_SETTINGS, logo_url: null, business_name: "Harbor Lane", updated_at: "x" });
    expect(form.logo_url).toBe("");
    expect(form.business_name).toBe("Harbor Lane");
    const input = receiptSettingsInput(form);
    expect(Object.keys(input).sort()).toEqual(Object.keys(DEFAULT_RECEIPT_SETTINGS).sort());
    expect(input).not.toHaveProperty("updated_at");
  });

  it.each([
    ["", null],
    ["   ", null],
    [" data:image/png;base64,AAAA ", "data:image/png;base64,AAAA"],
  ])("sends the logo %j as %j", (logo, sent) => {
    expect(receiptDesignSchema.parse({ ...formFromSettings(DEFAULT_RECEIPT_SETTINGS), logo_url: logo }).logo_url).toBe(sent);
  });
});
