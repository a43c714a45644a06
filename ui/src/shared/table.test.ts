import { describe, expect, it } from "vitest";
import {
  INITIAL_LIST_STATE,
  listView,
  NEUTRAL_SORT,
  clampPage,
  filterRows,
  itemCountText,
  nextSort,
  pageCount,
  pageRows,
  sortRows,
  sortValue,
  type SortState,
} from "./table";

describe("nextSort", () => {
  it("cycles one column through asc, desc and neutral", () => {
    let state: SortState = NEUTRAL_SORT;
    const seen: SortState[] = [];
    for (let i = 0; i < 4; i += 1) {
      state = nextSort(state, "name");
      seen.push(state);
    }
    expect(seen).toEqual([
      { key: "name", direction: "asc" },
      { key: "name", direction: "desc" },
      NEUTRAL_SORT,
      { key: "name", direction: "asc" },
    ]);
  });

  it("starts a different column ascending", () => {
    expect(nextSort({ key: "name", direction: "desc" }, "price")).toEqual({ key: "price", direction: "asc" });
  });
});

describe("sortValue", () => {
  it.each([
    [null, ""],
    [undefined, ""],
    [12.5, 12.5],
    [Number.NaN, 0],
    [Number.POSITIVE_INFINITY, 0],
    [true, 1],
    [false, 0],
    [new Date(5), 5],
    ["  MiXed Case ", "mixed case"],
  ])("sortValue(%j) = %j", (value, expected) => {
    expect(sortValue(value)).toEqual(expected);
  });
});

describe("sortRows", () => {
  const rows = [
    { id: 1, name: "banana", amount: 5 as number | null },
    { id: 2, name: " Apple", amount: null },
    { id: 3, name: "cherry", amount: -2 },
    { id: 4, name: "apple", amount: 5 },
  ];
  const accessors = { name: (r: (typeof rows)[number]) => r.name, amount: (r: (typeof rows)[number]) => r.amount };
  const ids = (list: typeof rows) => list.map((r) => r.id);

  it.each([
    [{ key: "name", direction: "asc" }, [2, 4, 1, 3]],
    [{ key: "name", direction: "desc" }, [3, 1, 2, 4]],
    [{ key: "amount", direction: "asc" }, [3, 2, 1, 4]],
    [{ key: "amount", direction: "desc" }, [1, 4, 2, 3]],
    [NEUTRAL_SORT, [1, 2, 3, 4]],
    [{ key: "unknown", direction: "asc" }, [1, 2, 3, 4]],
  ] as Array<[SortState, number[]]>)("%j gives %j (stable; a missing amount counts as 0)", (state, expected) => {
    expect(ids(sortRows(rows, state, accessors))).toEqual(expected);
  });

  it("does not change the rows it was given", () => {
    sortRows(rows, { key: "name", direction: "asc" }, accessors);
    expect(ids(rows)).toEqual([1, 2, 3, 4]);
  });
});

describe("filter and pages", () => {
  it("keeps rows whose joined fields contain the trimmed lower-cased search", () => {
    const rows = [
      { name: "Iced Coffee", sku: "IC-1" },
      { name: "Tea", sku: null },
    ];
    // The fields are joined by blanks, so a search may run across two of them.
    expect(filterRows(rows, "  coffee ic ", (r) => [r.name, r.sku])).toEqual([rows[0]]);
    expect(filterRows(rows, "tea ic", (r) => [r.name, r.sku])).toEqual([]);
    expect(filterRows(rows, " COFFEE ", (r) => [r.name, r.sku])).toEqual([rows[0]]);
    expect(filterRows(rows, "   ", (r) => [r.name, r.sku])).toEqual(rows);
  });

  it.each([
    [0, 25, 1],
    [1, 25, 1],
    [25, 25, 1],
    [26, 25, 2],
    [101, 100, 2],
  ])("%i rows at %i per page make %i pages", (total, size, pages) => {
    expect(pageCount(total, size)).toBe(pages);
  });

  it("moves to the last page when the pages shrink below the current one", () => {
    expect(clampPage(2, 26, 25)).toBe(2);
    expect(clampPage(2, 25, 25)).toBe(1);
    expect(clampPage(0, 0, 25)).toBe(1);
  });

  it("cuts one page of rows", () => {
    const rows = Array.from({ length: 26 }, (_, i) => i);
    expect(pageRows(rows, 2, 25)).toEqual([25]);
    expect(pageRows(rows, 1, 10)).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8, 9]);
  });

  it.each([
    [0, "0 items"],
    [1, "1 item"],
    [2, "2 items"],
  ])("counts %i as %j", (total, text) => {
    expect(itemCountText(total)).toBe(text);
  });
});

describe("list view", () => {
  const rows = Array.from({ length: 26 }, (_, i) => ({ id: i + 1, name: i % 2 ? `Latte ${i + 1}` : `Mocha ${i + 1}` }));
  const config = { searchFields: (r: { name: string }) => [r.name], sortAccessors: { id: (r: { id: number }) => r.id } };

  it.each([
    // state changes, total, pages, page shown, first id of the page
    [{}, 26, 2, 1, 1],
    [{ page: 2 }, 26, 2, 2, 26],
    [{ page: 5 }, 26, 2, 2, 26],
    [{ search: "  LATTE " }, 13, 1, 1, 2],
    [{ search: "latte", page: 2 }, 13, 1, 1, 2],
    [{ sort: { key: "id", direction: "desc" as const } }, 26, 2, 1, 26],
    [{ pageSize: 10, page: 3 }, 26, 3, 3, 21],
    [{ search: "nothing" }, 0, 1, 1, undefined],
  ])("%j", (change, total, pages, page, firstId) => {
    const view = listView(rows, { ...INITIAL_LIST_STATE, ...change }, config);
    expect([view.total, view.pages, view.page, view.pageRows[0]?.id]).toEqual([total, pages, page, firstId]);
  });

  it("steps back a page when the last row of the last page goes", () => {
    const state = { ...INITIAL_LIST_STATE, page: 2 };
    expect(listView(rows, state, config).pageRows.map((r) => r.id)).toEqual([26]);
    const after = listView(rows.slice(0, 25), state, config);
    expect([after.page, after.pages, after.pageRows.length]).toEqual([1, 1, 25]);
  });

  it("keeps the rows of a date range by the given day rule", () => {
    const dated = [
      { id: 1, at: "2026-03-02" },
      { id: 2, at: "2026-03-05" },
      { id: 3, at: "2026-03-09" },
    ];
    const inRange = (v: string | Date, start: string, end: string) =>
      (start === "" || String(v) >= start) && (end === "" || String(v) <= end);
    const view = listView(dated, { ...INITIAL_LIST_STATE, range: { start: "2026-03-03", end: "2026-03-09" } }, {
      dateOf: (r) => r.at,
      inRange,
    });
    expect(view.rows.map((r) => r.id)).toEqual([2, 3]);
  });
});
