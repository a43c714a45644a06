import { describe, expect, it } from "vitest";
import { filterRows } from "./table";
import { eachOnItsOwn } from "./search";

describe("fields searched each on their own", () => {
  const rows = [{ id: 1, notes: "closing shift", stamp: "2026-01-05" }, { id: 2, notes: null, stamp: "2026-01-06" }];
  it.each([
    ["inside the first", "shift", [1]],
    ["inside the second", "01-0", [1, 2]],
    ["not across the two", "shift 2026", []],
    ["not a missing field's name", "null", []],
  ])("matches %s", (_name, search, ids) => {
    expect(filterRows(rows, search, (row) => [eachOnItsOwn(row.notes, row.stamp)]).map((row) => row.id)).toEqual(ids);
  });
});
