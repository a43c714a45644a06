// The period presets of the cash screens: ranges of Manila calendar days.
import type { DayRange } from "../shared/dateRange";
import { addDays, manilaToday, monthOf, weekdayOf } from "../shared/manilaDay";

export type PeriodKey = "today" | "yesterday" | "this_week" | "this_month" | "custom";

export const PERIOD_PRESETS: ReadonlyArray<{ key: Exclude<PeriodKey, "custom">; label: string }> = [
  { key: "today", label: "Today" },
  { key: "yesterday", label: "Yesterday" },
  { key: "this_week", label: "This Week" },
  { key: "this_month", label: "This Month" },
];

/** The range of a preset on the Manila calendar (whatever the computer's zone); any other key is this month. */
export function periodRange(key: PeriodKey, now: Date = new Date()): DayRange {
  const today = manilaToday(now);
  switch (key) {
    case "today":
      return { start: today, end: today };
    case "yesterday": {
      const yesterday = addDays(today, -1);
      return { start: yesterday, end: yesterday };
    }
    case "this_week":
      return { start: addDays(today, -weekdayOf(today)), end: today };
    default:
      return monthOf(today);
  }
}

/** The preset still shown as chosen: the chosen one while the range is still its range, else "custom". */
export function shownPeriod(chosen: PeriodKey, range: DayRange, now: Date = new Date()): PeriodKey {
  if (chosen === "custom") return chosen;
  const preset = periodRange(chosen, now);
  return preset.start === range.start && preset.end === range.end ? chosen : "custom";
}
