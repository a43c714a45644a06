import { describe, expect, it } from "vitest";
import { EMPTY_RANGE, localDayKey, monthGrid, pickDay, rangeHint, rangeLabel } from "./dateRange";

describe("date range picking", () => {
  it("picking 12 March then 3 March gives 3 to 12 March and finishes; a third pick starts anew", () => {
    const first = pickDay(EMPTY_RANGE, "2026-03-12");
    expect(first).toEqual({ range: { start: "2026-03-12", end: "" }, done: false });
    const second = pickDay(first.range, "2026-03-03");
    expect(second).toEqual({ range: { start: "2026-03-03", end: "2026-03-12" }, done: true });
    const third = pickDay(second.range, "2026-03-20");
    expect(third).toEqual({ range: { start: "2026-03-20", end: "" }, done: false });
  });

  it("a later second pick becomes the end", () => {
    expect(pickDay({ start: "2026-03-03", end: "" }, "2026-03-03").range).toEqual({ start: "2026-03-03", end: "2026-03-03" });
  });

  it.each([
    [EMPTY_RANGE, "Choose dates"],
    [{ start: "2026-03-03", end: "2026-03-03" }, "Mar 3, 2026"],
    [{ start: "2026-03-03", end: "2026-03-12" }, "Mar 3, 2026 - Mar 12, 2026"],
    [{ start: "2026-03-03", end: "" }, "Mar 3, 2026 - Choose end date"],
  ])("labels %j as %j", (range, label) => {
    expect(rangeLabel(range, "Choose dates")).toBe(label);
  });

  it.each([
    [EMPTY_RANGE, "No date range selected yet."],
    [{ start: "2026-03-03", end: "" }, "Choose the end date to finish the range."],
    [{ start: "2026-03-03", end: "2026-03-04" }, "Date range ready."],
  ])("hints %j", (range, hint) => {
    expect(rangeHint(range)).toBe(hint);
  });

  it("draws six weeks from the Sunday on or before the first", () => {
    const days = monthGrid(2026, 2); // March 2026 starts on a Sunday
    expect(days).toHaveLength(42);
    expect(localDayKey(days[0])).toBe("2026-03-01");
    const april = monthGrid(2026, 3); // April 2026 starts on a Wednesday
    expect(localDayKey(april[0])).toBe("2026-03-29");
    expect(localDayKey(april[41])).toBe("2026-05-09");
  });
});
