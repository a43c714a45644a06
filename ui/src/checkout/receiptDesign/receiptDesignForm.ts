// The receipt design form: the settings record as the form holds it and as a save sends it.
import { z } from "zod";
import { receiptSettingsFrom, type ReceiptSettingsValues } from "../../receipts";

export type ReceiptDesignForm = ReceiptSettingsValues & { logo_url: string };

/** The loaded record as the form holds it: every setting, a missing logo as the empty text. */
export function formFromSettings(record: unknown): ReceiptDesignForm {
  const settings = receiptSettingsFrom(record);
  return { ...settings, logo_url: settings.logo_url ?? "" };
}

/** All settings of the form; the logo trimmed, an empty one as null. */
export function receiptSettingsInput(form: ReceiptDesignForm): ReceiptSettingsValues {
  const logo = form.logo_url.trim();
  return { ...form, logo_url: logo === "" ? null : logo };
}

/** The form's schema: every value is taken as the form holds it, and turned into the settings a save sends. */
export const receiptDesignSchema = z.custom<ReceiptDesignForm>().transform(receiptSettingsInput);
