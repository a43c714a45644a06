// The list-screen pattern as one hook: the whole list in, the page to draw out, with search, date range, sort and
// paging; the page steps back when its rows go (after a delete or a narrower search).
import { useDeferredValue, useEffect, useMemo, useState } from "react";
import { inDayRange } from "./format";
import { INITIAL_LIST_STATE, listRows, nextSort, pageView, searchKey, type ListConfig, type ListState, type ListView } from "./table";

export interface ListScreenOptions<Row> extends Omit<ListConfig<Row>, "inRange"> {
  /** A change of the search text goes back to page 1 (true unless the screen says otherwise). */
  searchResetsPage?: boolean;
  initialPageSize?: number;
  initialRange?: ListState["range"];
}

export interface ListScreen<Row> extends ListView<Row> {
  state: ListState;
  setSearch(text: string): void;
  setRange(range: ListState["range"]): void;
  toggleSort(key: string): void;
  setPage(page: number): void;
  setPageSize(size: number): void;
}

export function useListScreen<Row>(rows: readonly Row[] | undefined, options: ListScreenOptions<Row> = {}): ListScreen<Row> {
  const { searchFields, sortAccessors, dateOf, searchResetsPage = true, initialPageSize, initialRange } = options;
  const [state, setState] = useState<ListState>(() => ({
    ...INITIAL_LIST_STATE,
    pageSize: initialPageSize ?? INITIAL_LIST_STATE.pageSize,
    range: initialRange ?? INITIAL_LIST_STATE.range,
  }));
  // The searched text of each row, made once per list rather than at every keystroke.
  const searchKeys = useMemo(
    () => (searchFields && rows ? rows.map((row) => searchKey(row, searchFields)) : undefined),
    // The fields are usually written inline; the rows decide the keys.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [rows],
  );
  // The field shows every keystroke at once; a long list is searched behind it, without holding the typing up.
  const shownState = useDeferredValue(state);
  const { search, range, sort } = shownState;
  // Filtered and sorted once per list, search, range and sort; a new page only cuts another slice.
  const sorted = useMemo(
    () => listRows(rows ?? [], { search, range, sort }, { searchFields, sortAccessors, dateOf, inRange: inDayRange, searchKeys }),
    // The accessors are usually written inline; the rows and the state decide what is shown.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [rows, search, range, sort, searchKeys],
  );
  const view = useMemo(() => pageView(sorted, shownState), [sorted, shownState]);

  // When the pages shrink below the current one, the page moves to the last page and stays there.
  useEffect(() => {
    if (shownState === state && view.page !== state.page) setState((s) => ({ ...s, page: view.page }));
  }, [view.page, state, shownState]);

  return {
    ...view,
    state,
    setSearch: (search) => setState((s) => ({ ...s, search, page: searchResetsPage ? 1 : s.page })),
    setRange: (range) => setState((s) => ({ ...s, range, page: 1 })),
    toggleSort: (key) => setState((s) => ({ ...s, sort: nextSort(s.sort, key) })),
    setPage: (page) => setState((s) => ({ ...s, page })),
    setPageSize: (pageSize) => setState((s) => ({ ...s, pageSize, page: 1 })),
  };
}
