// The search, sort and paging state of one table, with the page falling back when the rows shrink.
import { useState } from "react";
import { clampPage, DEFAULT_PAGE_SIZE, nextSort, NEUTRAL_SORT, pageRows, sortRows, type SortAccessors, type SortState } from "../shared/table";

export function useTableState(initialPageSize: number = DEFAULT_PAGE_SIZE) {
  const [search, setSearchText] = useState("");
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(initialPageSize);
  const [sort, setSort] = useState<SortState>(NEUTRAL_SORT);
  return {
    search,
    setSearch: (text: string) => {
      setSearchText(text);
      setPage(1);
    },
    page,
    setPage,
    pageSize,
    setPageSize,
    sort,
    onSort: (key: string) => setSort((state) => nextSort(state, key)),
    /** The sorted rows and the rows of the current page (clamped to the last page). */
    view<Row>(filtered: readonly Row[], accessors: SortAccessors<Row>) {
      const sorted = sortRows(filtered, sort, accessors);
      const current = clampPage(page, sorted.length, pageSize);
      return { sorted, current, pageItems: pageRows(sorted, current, pageSize) };
    },
  };
}

export type TableState = ReturnType<typeof useTableState>;
