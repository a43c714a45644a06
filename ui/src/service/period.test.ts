import { afterEach, describe, expect, it } from "vitest";
import { inDayRange } from "../shared/format";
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

// The computer's zone is switched for each case (Node reads TZ again when it changes): the ranges are Manila days.
const ZONES = ["UTC", "America/Los_Angeles", "Europe/London", "Pacific/Kiritimati", "Asia/Manila"];
const savedZone = process.env.TZ;
afterEach(() => {
  process.env.TZ = savedZone;
});

describe.each(ZONES)("periodRange on a computer set to %s", (zone) => {
  const at = (iso: string) => {
    process.env.TZ = zone;
    return new Date(iso);
  };

  it.each<[string, string, PeriodKey, string, string]>([
    // Manila 00:30 on Wednesday 2026-01-07 is still the 6th in UTC and the 5th/6th further west.
    ["early morning in Manila", "2026-01-06T16:30:00Z", "today", "2026-01-07", "2026-01-07"],
    ["the last second of a Manila day", "2026-01-07T15:59:59Z", "today", "2026-01-07", "2026-01-07"],
    ["yesterday from early morning", "2026-01-06T16:30:00Z", "yesterday", "2026-01-06", "2026-01-06"],
    ["yesterday across a year", "2025-12-31T16:05:00Z", "yesterday", "2025-12-31", "2025-12-31"],
    // Manila Sunday 2026-01-04 00:10 is Saturday in UTC: the week starts that Sunday.
    ["this week from a Manila Sunday morning", "2026-01-03T16:10:00Z", "this_week", "2026-01-04", "2026-01-04"],
    ["this week on the Saturday", "2026-01-10T15:00:00Z", "this_week", "2026-01-04", "2026-01-10"],
    ["this week across a month", "2026-03-02T17:00:00Z", "this_week", "2026-03-01", "2026-03-03"],
    // Manila 1 March 00:05 is 28 February in UTC: the month is March.
    ["this month from its first Manila hour", "2026-02-28T16:05:00Z", "this_month", "2026-03-01", "2026-03-31"],
    ["this month on its last Manila minute", "2026-03-31T15:59:00Z", "this_month", "2026-03-01", "2026-03-31"],
    ["leap February", "2028-02-28T18:00:00Z", "this_month", "2028-02-01", "2028-02-29"],
  ])("%s", (_name, iso, key, start, end) => {
    expect(periodRange(key, at(iso))).toEqual({ start, end });
  });

  it("keeps a sale of Manila's early morning in today's range", () => {
    const now = at("2026-01-06T17:00:00Z");
    const today = periodRange("today", now);
    expect(inDayRange("2026-01-06 16:30:00", today.start, today.end)).toBe(true);
    expect(inDayRange("2026-01-06 15:30:00", today.start, today.end)).toBe(false);
  });
});
