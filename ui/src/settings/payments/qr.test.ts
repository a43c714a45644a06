import { describe, expect, it } from "vitest";
import type { PaymentMethod, PaymentQrSetting } from "../../api/types";
import { fillQrTemplate, qrImageUrl, qrRows, qrSettingsInput } from "./qr";

describe("fillQrTemplate", () => {
  it.each([
    ["x?a={amount}&r={reference}&s={store}", 500, "REF-2026-0001", "x?a=500.00&r=REF-2026-0001&s=korvane-pos"],
    ["{amount}/{amount}", 12.5, "", "12.50/12.50"],
    ["pay?amt={AMOUNT}&ref={Reference}", 10, "R", "pay?amt={AMOUNT}&ref={Reference}"],
    ["no placeholders", 1, "R", "no placeholders"],
    ["a={amount}", 0, "R", "a=0.00"],
    ["r={reference}", 1, "A&B C", "r=A&B C"],
    ["r={reference}", 1, "{store}", "r=korvane-pos"],
    ["a={amount}", 0.125, "", "a=0.13"],
  ])("%j with %s and %j", (template, amount, reference, payload) => {
    expect(fillQrTemplate(template, amount, reference)).toBe(payload);
  });

  it("builds the image address with the payload as one query component", () => {
    expect(qrImageUrl("https://qr.example.test/", "x?a=1.00&r=A B")).toBe(
      "https://qr.example.test/v1/create-qr-code/?size=260x260&data=x%3Fa%3D1.00%26r%3DA%20B",
    );
  });
});

describe("QR rows", () => {
  const method = (id: number, code: string, name: string, requires = false): PaymentMethod => ({
    id,
    method_code: code,
    display_name: name,
    is_enabled: true,
    requires_reference: requires,
    sort_order: id,
    metadata_json: null,
    created_at: "",
    updated_at: "",
  });
  const profile = (code: string, url: string | null, enabled: boolean): PaymentQrSetting => ({
    id: 1,
    method_code: code,
    display_name: "old name",
    qr_payload_url: url,
    is_enabled: enabled,
    created_at: "",
    updated_at: "",
  });

  it("joins profiles to methods by code; a method without one is disabled and empty; orphans are left out", () => {
    const rows = qrRows(
      [method(1, "cash", "Cash"), method(2, "gcash", "GCash", true)],
      [profile("gcash", "https://pay/{amount}", true), profile("legacy", "x", true)],
    );
    expect(rows).toEqual([
      { method_code: "cash", display_name: "Cash", requires_reference: false, is_enabled: false, qr_payload_url: "" },
      { method_code: "gcash", display_name: "GCash", requires_reference: true, is_enabled: true, qr_payload_url: "https://pay/{amount}" },
    ]);
    expect(qrSettingsInput([{ ...rows[0] }, { ...rows[1], qr_payload_url: "  https://pay/{amount} " }])).toEqual([
      { method_code: "cash", display_name: "Cash", qr_payload_url: null, is_enabled: false },
      { method_code: "gcash", display_name: "GCash", qr_payload_url: "https://pay/{amount}", is_enabled: true },
    ]);
  });
});
