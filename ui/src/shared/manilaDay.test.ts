import { afterEach, describe, expect, it } from "vitest";
import { periodRange, type PeriodKey } from "../service/period";
import { dayKey, inDayRange } from "./format";
import { addDays, manilaToday, monthOf, weekdayOf } from "./manilaDay";

// The computer's zone is switched for each case (Node reads TZ again when it changes).
const ZONES = ["UTC", "America/Los_Angeles", "Europe/London", "Pacific/Kiritimati", "Asia/Manila"];
const savedZone = process.env.TZ;
afterEach(() => {
  process.env.TZ = savedZone;
});

describe.each(ZONES)("on a computer set to %s", (zone) => {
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

  it.each([
    // Back-end stamps are UTC text; a stamp with its own zone is read in it.
    ["2026-01-06 16:00:00", "2026-01-07"],
    ["2026-01-06 15:59:59", "2026-01-06"],
    ["2026-01-07T07:30:00+08:00", "2026-01-07"],
    ["2026-12-31 16:00:00", "2027-01-01"],
    ["not a time", ""],
  ])("the Manila day of %s is %j", (stamp, key) => {
    process.env.TZ = zone;
    expect(dayKey(stamp)).toBe(key);
  });

  it("keeps a sale of Manila's early morning in today's range", () => {
    const now = at("2026-01-06T17:00:00Z");
    const today = periodRange("today", now);
    expect(inDayRange("2026-01-06 16:30:00", today.start, today.end)).toBe(true);
    expect(inDayRange("2026-01-06 15:30:00", today.start, today.end)).toBe(false);
  });
});

describe("calendar arithmetic on day keys", () => {
  it.each([
    ["2026-03-01", -1, "2026-02-28"],
    ["2028-02-28", 1, "2028-02-29"],
    ["2026-12-31", 1, "2027-01-01"],
    ["2026-01-07", -3, "2026-01-04"],
  ])("%s %+d days is %s", (key, days, expected) => {
    expect(addDays(key, days)).toBe(expected);
  });

  it("names weekdays and months", () => {
    expect(weekdayOf("2026-01-04")).toBe(0);
    expect(weekdayOf("2026-01-10")).toBe(6);
    expect(monthOf("2026-02-14")).toEqual({ start: "2026-02-01", end: "2026-02-28" });
  });

  it("takes today from the instant, not the computer's calendar", () => {
    process.env.TZ = "America/Los_Angeles";
    expect(manilaToday(new Date("2026-06-30T16:00:00Z"))).toBe("2026-07-01");
  });
});
