import { describe, expect, it } from "vitest";
import { periodRange, shownPeriod, type PeriodKey } from "./period";

// Local times (the tests run in Asia/Manila).
const WEDNESDAY = new Date(2026, 0, 7, 9, 15); // 2026-01-07
const SUNDAY = new Date(2026, 0, 4, 23, 59); // 2026-01-04
const FIRST_OF_MARCH = new Date(2026, 2, 1, 0, 5); // a Sunday
const LEAP_FEBRUARY = new Date(2028, 1, 10, 12);

describe("periodRange", () => {
  it.each<[string, PeriodKey, Date, string, string]>([
    ["today", "today", WEDNESDAY, "2026-01-07", "2026-01-07"],
    ["yesterday", "yesterday", WEDNESDAY, "2026-01-06", "2026-01-06"],
    ["yesterday across a year", "yesterday", new Date(2026, 0, 1, 8), "2025-12-31", "2025-12-31"],
    ["this week from Sunday", "this_week", WEDNESDAY, "2026-01-04", "2026-01-07"],
    ["this week on a Sunday is today only", "this_week", SUNDAY, "2026-01-04", "2026-01-04"],
    ["this week across a month", "this_week", new Date(2026, 2, 3, 12), "2026-03-01", "2026-03-03"],
    ["this month runs to its last day", "this_month", WEDNESDAY, "2026-01-01", "2026-01-31"],
    ["this month on its first day", "this_month", FIRST_OF_MARCH, "2026-03-01", "2026-03-31"],
    ["leap February", "this_month", LEAP_FEBRUARY, "2028-02-01", "2028-02-29"],
    ["custom falls back to this month", "custom", WEDNESDAY, "2026-01-01", "2026-01-31"],
  ])("%s", (_name, key, now, start, end) => {
    expect(periodRange(key, now)).toEqual({ start, end });
  });
});

describe("shownPeriod", () => {
  it.each<[string, PeriodKey, string, string, PeriodKey]>([
    ["a preset over its own range", "this_week", "2026-01-04", "2026-01-04", "this_week"],
    ["a preset whose range was changed by the picker", "today", "2026-01-01", "2026-01-04", "custom"],
    ["a preset from a day that has passed", "today", "2026-01-03", "2026-01-03", "custom"],
    ["custom", "custom", "2026-01-04", "2026-01-04", "custom"],
  ])("%s", (_name, chosen, start, end, shown) => {
    expect(shownPeriod(chosen, { start, end }, SUNDAY)).toBe(shown);
  });
});
