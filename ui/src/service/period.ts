// The period presets of the cash screens: ranges of local calendar days.
import { localDayKey, type DayRange } from "../shared/dateRange";

export type PeriodKey = "today" | "yesterday" | "this_week" | "this_month" | "custom";

export const PERIOD_PRESETS: ReadonlyArray<{ key: Exclude<PeriodKey, "custom">; label: string }> = [
  { key: "today", label: "Today" },
  { key: "yesterday", label: "Yesterday" },
  { key: "this_week", label: "This Week" },
  { key: "this_month", label: "This Month" },
];

/** The range of a preset, taking today at local midday as the reference; any other key is this month. */
export function periodRange(key: PeriodKey, now: Date = new Date()): DayRange {
  const today = new Date(now.getFullYear(), now.getMonth(), now.getDate(), 12, 0, 0, 0);
  const day = (offset: number) =>
    localDayKey(new Date(today.getFullYear(), today.getMonth(), today.getDate() + offset, 12));
  switch (key) {
    case "today":
      return { start: day(0), end: day(0) };
    case "yesterday":
      return { start: day(-1), end: day(-1) };
    case "this_week":
      return { start: day(-today.getDay()), end: day(0) };
    default: {
      const first = new Date(today.getFullYear(), today.getMonth(), 1, 12);
      const last = new Date(today.getFullYear(), today.getMonth() + 1, 0, 12);
      return { start: localDayKey(first), end: localDayKey(last) };
    }
  }
}

/** The preset still shown as chosen: the chosen one while the range is still its range, else "custom". */
export function shownPeriod(chosen: PeriodKey, range: DayRange, now: Date = new Date()): PeriodKey {
  if (chosen === "custom") return chosen;
  const preset = periodRange(chosen, now);
  return preset.start === range.start && preset.end === range.end ? chosen : "custom";
}
