// The shop's fixed display formats: amounts in Philippine pesos, times in Asia/Manila, image lists.
import { toCentavos } from "./centavos";
import { manilaDayKey } from "./manilaDay";

export const CURRENCY_CODE = "PHP";
export const SHOP_TIME_ZONE = "Asia/Manila";
export const SHOP_LOCALE = "en-PH";

/** What a screen shows for a figure it cannot write: a stored amount that is missing or not a finite number. */
export const NO_FIGURE = "-";

/**
 * Two decimals by the shop's one rounding rule (`toCentavos`: a half centavo goes away from zero, 1.005 too).
 * No digit grouping; the minus sign stays in front. A missing or not-finite amount (the back end answers an
 * amount it cannot write as null) shows as NO_FIGURE.
 */
export function twoDecimals(amount: number | null | undefined): string {
  if (typeof amount !== "number" || !Number.isFinite(amount)) return NO_FIGURE;
  return (toCentavos(amount) / 100).toFixed(2);
}

/** The screen amount: "PHP " and the amount with two decimals, no grouping, the minus sign kept; NO_FIGURE alone
 * for a missing or not-finite amount. */
export function formatMoney(amount: number | null | undefined): string {
  const digits = twoDecimals(amount);
  return digits === NO_FIGURE ? NO_FIGURE : `${CURRENCY_CODE} ${digits}`;
}

/** The receipt amount: as formatMoney, but a missing or negative amount shows as 0. */
export function formatReceiptMoney(amount: number | null | undefined): string {
  const value = amount == null || Number.isNaN(amount) || amount < 0 ? 0 : amount;
  return formatMoney(value);
}

const BACKEND_STAMP = /^\d{4}-\d{2}-\d{2}[ T]\d{2}:\d{2}(?::\d{2}(?:\.\d{1,3})?)?$/;
const ZONE_SUFFIX = /(?:z|[+-]\d{2}:\d{2})$/i;

/** Reads a time stamp: the back end's zone-less UTC text is read as UTC; other texts go to the platform parser. */
export function parseTimestamp(value: string | Date): Date {
  if (value instanceof Date) return value;
  const text = value.trim();
  if (BACKEND_STAMP.test(text) && !ZONE_SUFFIX.test(text)) {
    return new Date(`${text.replace(" ", "T")}Z`);
  }
  return new Date(value);
}

const dateTimeFormat = new Intl.DateTimeFormat(SHOP_LOCALE, {
  dateStyle: "medium",
  timeStyle: "short",
  timeZone: SHOP_TIME_ZONE,
});

function isValidDate(date: Date): boolean {
  return !Number.isNaN(date.getTime());
}

/** Date and time in Manila for tables and receipts; "-" for a stamp that cannot be read. */
export function formatDateTime(value: string | Date): string {
  const date = parseTimestamp(value);
  return isValidDate(date) ? dateTimeFormat.format(date) : "-";
}

/** The Manila calendar day of a stamp as "YYYY-MM-DD"; empty for a stamp that cannot be read. */
export function dayKey(value: string | Date): string {
  return manilaDayKey(parseTimestamp(value));
}

/** Whether a stamp's Manila day lies within the inclusive range; an empty bound is open. */
export function inDayRange(value: string | Date, start: string, end: string): boolean {
  const key = dayKey(value);
  if (start !== "" && key < start) return false;
  if (end !== "" && key > end) return false;
  return true;
}

/** The image addresses of an `image_urls_json` text: trimmed non-empty strings in their order. */
export function parseImageList(json: string | null | undefined): string[] {
  if (json == null || json.trim() === "") return [];
  let value: unknown;
  try {
    value = JSON.parse(json);
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  return value
    .filter((entry): entry is string => typeof entry === "string")
    .map((entry) => entry.trim())
    .filter((entry) => entry !== "");
}

/**
 * Whether an entry of a picture list can be shown as a picture: a picture sent as a data URL, or the address
 * of a stored one ("/pictures/{hash}", which the page's own server answers: the window or the kiosk page server).
 */
export function isPictureSource(entry: string): boolean {
  return entry.startsWith("data:image") || entry.startsWith("/pictures/");
}

/** The thumbnail of an image list: its first entry. */
export function firstImage(json: string | null | undefined): string | undefined {
  return parseImageList(json)[0];
}
