// Sorting and paging of the list screens: whole lists are loaded, then searched, sorted and paged here.

export type SortDirection = "asc" | "desc";
export interface SortState {
  key: string | null;
  direction: SortDirection | null;
}
export const NEUTRAL_SORT: SortState = { key: null, direction: null };

export const PAGE_SIZES = [10, 25, 50, 100] as const;
export const DEFAULT_PAGE_SIZE = 25;

/** Clicking a heading: a new column sorts ascending; the same column goes asc -> desc -> neutral -> asc. */
export function nextSort(state: SortState, key: string): SortState {
  if (state.key !== key || state.direction === null) return { key, direction: "asc" };
  if (state.direction === "asc") return { key, direction: "desc" };
  return NEUTRAL_SORT;
}

export type SortKeyValue = string | number;

/** The comparable form of a cell value. */
export function sortValue(value: unknown): SortKeyValue {
  if (value === null || value === undefined) return "";
  if (typeof value === "number") return Number.isFinite(value) ? value : 0;
  if (typeof value === "boolean") return value ? 1 : 0;
  if (value instanceof Date) return value.getTime();
  return String(value).trim().toLowerCase();
}

/** Ordinary comparison; where a text meets a number the text counts as its numeric value (empty as 0). */
export function compareSortValues(a: SortKeyValue, b: SortKeyValue): number {
  let left: SortKeyValue = a;
  let right: SortKeyValue = b;
  if (typeof left !== typeof right) {
    left = Number(left);
    right = Number(right);
  }
  if (left < right) return -1;
  if (left > right) return 1;
  return 0;
}

export type SortAccessors<Row> = Record<string, (row: Row) => unknown>;

/** A stable sorted copy; the rows as given when the state is neutral or names no accessor. */
export function sortRows<Row>(rows: readonly Row[], state: SortState, accessors: SortAccessors<Row>): Row[] {
  const accessor = state.key !== null ? accessors[state.key] : undefined;
  if (state.direction === null || accessor === undefined) return [...rows];
  const factor = state.direction === "asc" ? 1 : -1;
  return rows
    .map((row, index) => ({ row, index, value: sortValue(accessor(row)) }))
    .sort((a, b) => factor * compareSortValues(a.value, b.value) || a.index - b.index)
    .map((entry) => entry.row);
}

/** The searched text of a row: its fields joined by blanks and lower-cased. */
export function searchKey<Row>(row: Row, fields: (row: Row) => unknown[]): string {
  return fields(row)
    .map((field) => (field === null || field === undefined ? "" : String(field)))
    .join(" ")
    .toLowerCase();
}

/**
 * Rows whose searched fields, joined by blanks and lower-cased, contain the trimmed lower-cased text. `keys`,
 * when given, holds each row's searchKey in the rows' order (made once per list, not once per keystroke).
 */
export function filterRows<Row>(
  rows: readonly Row[],
  search: string,
  fields: (row: Row) => unknown[],
  keys?: readonly string[],
): Row[] {
  const needle = search.trim().toLowerCase();
  if (needle === "") return [...rows];
  if (keys && keys.length === rows.length) return rows.filter((_, index) => keys[index].includes(needle));
  return rows.filter((row) => searchKey(row, fields).includes(needle));
}

/** The number of pages: at least 1. */
export function pageCount(total: number, pageSize: number): number {
  return Math.max(1, Math.ceil(total / pageSize));
}

/** The requested page clamped to 1..pages. */
export function clampPage(page: number, total: number, pageSize: number): number {
  return Math.min(Math.max(1, page), pageCount(total, pageSize));
}

/** The rows of one page. */
export function pageRows<Row>(rows: readonly Row[], page: number, pageSize: number): Row[] {
  const start = (page - 1) * pageSize;
  return rows.slice(start, start + pageSize);
}

/** "1 item", "0 items", "26 items". */
export function itemCountText(total: number): string {
  return `${total} ${total === 1 ? "item" : "items"}`;
}

/** What a list screen keeps: search text, date range, sort, page and page size. */
export interface ListState {
  search: string;
  range: { start: string; end: string };
  sort: SortState;
  page: number;
  pageSize: number;
}

export const INITIAL_LIST_STATE: ListState = {
  search: "",
  range: { start: "", end: "" },
  sort: NEUTRAL_SORT,
  page: 1,
  pageSize: DEFAULT_PAGE_SIZE,
};

export interface ListConfig<Row> {
  /** The fields the search looks in, joined by blanks. */
  searchFields?: (row: Row) => unknown[];
  /** The sortable columns' values. */
  sortAccessors?: SortAccessors<Row>;
  /** The row's time stamp, when the screen filters by a date range. */
  dateOf?: (row: Row) => string | Date;
  /** The range filter, given by the caller (the shared format's calendar-day rule). */
  inRange?: (value: string | Date, start: string, end: string) => boolean;
  /** Each row's searchKey, in the rows' order, when the caller keeps them. */
  searchKeys?: readonly string[];
}

export interface ListView<Row> {
  /** Rows after search and range, sorted: what the count and the pages are made of. */
  rows: Row[];
  /** The rows of the current page. */
  pageRows: Row[];
  total: number;
  pages: number;
  /** The requested page clamped to 1..pages. */
  page: number;
}

/** The whole list filtered and sorted: what the pages are cut from. */
export function listRows<Row>(
  all: readonly Row[],
  state: Pick<ListState, "search" | "range" | "sort">,
  config: ListConfig<Row>,
): Row[] {
  let rows = config.searchFields ? filterRows(all, state.search, config.searchFields, config.searchKeys) : [...all];
  const { dateOf, inRange } = config;
  if (dateOf && inRange && (state.range.start !== "" || state.range.end !== "")) {
    rows = rows.filter((row) => inRange(dateOf(row), state.range.start, state.range.end));
  }
  return sortRows(rows, state.sort, config.sortAccessors ?? {});
}

/** One page of rows already filtered and sorted. */
export function pageView<Row>(rows: Row[], state: Pick<ListState, "page" | "pageSize">): ListView<Row> {
  const page = clampPage(state.page, rows.length, state.pageSize);
  return { rows, pageRows: pageRows(rows, page, state.pageSize), total: rows.length, pages: pageCount(rows.length, state.pageSize), page };
}

/** Filter, sort and page the whole list, in that order. */
export function listView<Row>(all: readonly Row[], state: ListState, config: ListConfig<Row>): ListView<Row> {
  return pageView(listRows(all, state, config), state);
}
