import { afterEach, describe, expect, it } from "vitest";
import { dayKey } from "./format";
import { addDays, manilaToday, monthOf, weekdayOf } from "./manilaDay";

// The computer's zone is switched for each case (Node reads TZ again when it changes).
const ZONES = ["UTC", "America/Los_Angeles", "Europe/London", "Pacific/Kiritimati", "Asia/Manila"];
const savedZone = process.env.TZ;
afterEach(() => {
  process.env.TZ = savedZone;
});

describe.each(ZONES)("on a computer set to %s", (zone) => {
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
