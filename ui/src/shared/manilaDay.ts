// The shop's calendar: Manila days (UTC+8 all year, no daylight saving), whatever zone the computer is set
// to. Every "today", preset range and day test of the screens is taken from here. Day keys are
// "YYYY-MM-DD"; calendar arithmetic on keys runs on UTC dates, so it never depends on the computer's zone.

const MANILA_OFFSET_MS = 8 * 60 * 60 * 1000;

const pad = (n: number, width = 2) => String(n).padStart(width, "0");

/** The key of a date's UTC calendar day. */
function utcKey(date: Date): string {
  return `${pad(date.getUTCFullYear(), 4)}-${pad(date.getUTCMonth() + 1)}-${pad(date.getUTCDate())}`;
}

/** The key of a calendar date; a day or month outside its range carries over (day 0 is the last of the month before). */
export function calendarKey(year: number, month: number, day: number): string {
  const date = new Date(0);
  date.setUTCFullYear(year, month, day);
  return utcKey(date);
}

/** A key read back as its calendar parts (month 0-11). */
export function keyParts(key: string): { year: number; month: number; day: number } {
  const [year, month, day] = key.split("-").map(Number);
  return { year, month: month - 1, day };
}

/** The Manila calendar day of an instant; "" for a date that is not valid. */
export function manilaDayKey(instant: Date): string {
  const time = instant.getTime();
  if (!Number.isFinite(time)) return "";
  return utcKey(new Date(time + MANILA_OFFSET_MS));
}

/** Today in Manila. */
export function manilaToday(now: Date = new Date()): string {
  return manilaDayKey(now);
}

/** The key `days` calendar days after the key (before it when negative). */
export function addDays(key: string, days: number): string {
  const { year, month, day } = keyParts(key);
  return calendarKey(year, month, day + days);
}

/** The weekday of a key, Sunday being 0. */
export function weekdayOf(key: string): number {
  const { year, month, day } = keyParts(key);
  const date = new Date(0);
  date.setUTCFullYear(year, month, day);
  return date.getUTCDay();
}

/** The first and the last day of the key's month. */
export function monthOf(key: string): { start: string; end: string } {
  const { year, month } = keyParts(key);
  return { start: calendarKey(year, month, 1), end: calendarKey(year, month + 1, 0) };
}
