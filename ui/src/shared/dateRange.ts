// The calendar logic of the date-range picker, on the computer's local calendar at midday.

export interface DayRange {
  start: string;
  end: string;
}

export const EMPTY_RANGE: DayRange = { start: "", end: "" };
export const WEEKDAY_HEADS = ["Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"];

const pad = (n: number) => String(n).padStart(2, "0");

/** The "YYYY-MM-DD" key of a local date. */
export function localDayKey(date: Date): string {
  return `${String(date.getFullYear()).padStart(4, "0")}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** A key read back as local midday, so a daylight-saving change never moves the day. */
export function dateFromKey(key: string): Date {
  const [year, month, day] = key.split("-").map(Number);
  return new Date(year, month - 1, day, 12, 0, 0, 0);
}

/** 42 days (six weeks) from the Sunday on or before the first of the month. */
export function monthGrid(year: number, month: number): Date[] {
  const first = new Date(year, month, 1, 12);
  const start = new Date(year, month, 1 - first.getDay(), 12);
  return Array.from({ length: 42 }, (_, i) => new Date(start.getFullYear(), start.getMonth(), start.getDate() + i, 12));
}

/** Picking a day: a first pick (or a pick after a finished range) starts anew; an earlier day swaps. */
export function pickDay(range: DayRange, key: string): { range: DayRange; done: boolean } {
  if (range.start === "" || (range.start !== "" && range.end !== "")) {
    return { range: { start: key, end: "" }, done: false };
  }
  if (key < range.start) return { range: { start: key, end: range.start }, done: true };
  return { range: { start: range.start, end: key }, done: true };
}

const labelFormat = new Intl.DateTimeFormat("en-PH", { month: "short", day: "numeric", year: "numeric" });

export function formatRangeDay(key: string): string {
  return key === "" ? "Choose end date" : labelFormat.format(dateFromKey(key));
}

/** The button label: the placeholder, one day, or "start - end". */
export function rangeLabel(range: DayRange, placeholder: string): string {
  if (range.start === "" && range.end === "") return placeholder;
  if (range.start === range.end) return formatRangeDay(range.start);
  return `${formatRangeDay(range.start)} - ${formatRangeDay(range.end)}`;
}

export function rangeHint(range: DayRange): string {
  if (range.start === "") return "No date range selected yet.";
  if (range.end === "") return "Choose the end date to finish the range.";
  return "Date range ready.";
}
