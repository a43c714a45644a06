// Payment QR templates: the rows of the set-up screen, the filled template and the preview image address.
import { z } from "zod";
import type { PaymentMethod, PaymentQrSetting, PaymentQrSettingInput } from "../../api/types";
import { twoDecimals } from "../../shared/format";

export interface QrRow {
  method_code: string;
  display_name: string;
  requires_reference: boolean;
  is_enabled: boolean;
  qr_payload_url: string;
}

/** One row per payment method, with the QR profile of the same code; profiles of unknown codes are left out. */
export function qrRows(methods: readonly PaymentMethod[], profiles: readonly PaymentQrSetting[]): QrRow[] {
  const byCode = new Map(profiles.map((profile) => [profile.method_code, profile]));
  return methods.map((method) => {
    const profile = byCode.get(method.method_code);
    return {
      method_code: method.method_code,
      display_name: method.display_name,
      requires_reference: method.requires_reference,
      is_enabled: profile?.is_enabled ?? false,
      qr_payload_url: profile?.qr_payload_url ?? "",
    };
  });
}

/** The profiles as they are saved, one per row. */
export function qrSettingsInput(rows: readonly QrRow[]): PaymentQrSettingInput[] {
  return rows.map((row) => ({
    method_code: row.method_code,
    display_name: row.display_name,
    qr_payload_url: row.qr_payload_url.trim() === "" ? null : row.qr_payload_url.trim(),
    is_enabled: row.is_enabled,
  }));
}

/** The set-up table as a form: its answer is the list of profiles to save. */
export const qrSchema = z
  .object({
    rows: z.array(
      z.object({
        method_code: z.string(),
        display_name: z.string(),
        requires_reference: z.boolean(),
        is_enabled: z.boolean(),
        qr_payload_url: z.string(),
      }),
    ),
  })
  .transform((form) => qrSettingsInput(form.rows));

export const STORE_PLACEHOLDER_VALUE = "korvane-pos";

/** The template with {amount} (two decimals), then {reference}, then {store} filled in, exactly as written. */
export function fillQrTemplate(template: string, amount: number, reference: string): string {
  return template
    .replaceAll("{amount}", twoDecimals(amount))
    .replaceAll("{reference}", reference)
    .replaceAll("{store}", STORE_PLACEHOLDER_VALUE);
}

/** The address of the QR-image service's picture of a payload. */
export function qrImageUrl(serviceBase: string, payload: string): string {
  const base = serviceBase.replace(/\/+$/, "");
  return `${base}/v1/create-qr-code/?size=260x260&data=${encodeURIComponent(payload)}`;
}
