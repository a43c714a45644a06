// The receipt's look as every screen that draws a receipt reads it.
import { useQuery } from "@tanstack/react-query";
import { receiptSettingsQuery } from "../api/queries";
import type { ReceiptSettings } from "../api/types";
import { useFailureLog } from "../shared/query";
import { DEFAULT_RECEIPT_SETTINGS, receiptSettingsFrom, type ReceiptSettingsValues } from "./document";

const settingsOf = (stored: Partial<ReceiptSettings> | null) => receiptSettingsFrom(stored ?? {});

/**
 * The stored receipt settings, or the defaults while they load or when they cannot be read (the failure goes to
 * the console, without a message on screen). The kiosk in a browser reads them over the shop's network
 * (`lanRead`).
 */
export function useReceiptSettings(lanRead?: () => Promise<Partial<ReceiptSettings> | null>): ReceiptSettingsValues {
  const query = useQuery({ ...receiptSettingsQuery(lanRead), select: settingsOf });
  useFailureLog(query, "Failed to load receipt settings");
  return query.data ?? DEFAULT_RECEIPT_SETTINGS;
}
