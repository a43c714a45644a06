// The list-screen pattern as one hook: the whole list in, the page to draw out, with search, date range, sort and
// paging; the page steps back when its rows go (after a delete or a narrower search). A list too long to load
// whole uses the same state with the back end searching, sorting and paging (useServerListScreen).
import { useDeferredValue, useEffect, useMemo, useState } from "react";
import { keepPreviousData, useQuery, type QueryFunction, type QueryKey, type UseQueryResult } from "@tanstack/react-query";
import { inDayRange } from "./format";
import {
  INITIAL_LIST_STATE,
  listRows,
  nextSort,
  pageCount,
  pageView,
  searchKey,
  type ListConfig,
  type ListState,
  type ListView,
} from "./table";
import { useDebouncedValue } from "./useDebounced";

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

function useListState(options: Pick<ListScreenOptions<unknown>, "searchResetsPage" | "initialPageSize" | "initialRange">) {
  const { searchResetsPage = true, initialPageSize, initialRange } = options;
  const [state, setState] = useState<ListState>(() => ({
    ...INITIAL_LIST_STATE,
    pageSize: initialPageSize ?? INITIAL_LIST_STATE.pageSize,
    range: initialRange ?? INITIAL_LIST_STATE.range,
  }));
  const setters = {
    setSearch: (search: string) => setState((s) => ({ ...s, search, page: searchResetsPage ? 1 : s.page })),
    setRange: (range: ListState["range"]) => setState((s) => ({ ...s, range, page: 1 })),
    toggleSort: (key: string) => setState((s) => ({ ...s, sort: nextSort(s.sort, key) })),
    setPage: (page: number) => setState((s) => ({ ...s, page })),
    setPageSize: (pageSize: number) => setState((s) => ({ ...s, pageSize, page: 1 })),
  };
  return [state, setState, setters] as const;
}

export function useListScreen<Row>(rows: readonly Row[] | undefined, options: ListScreenOptions<Row> = {}): ListScreen<Row> {
  const { searchFields, sortAccessors, dateOf } = options;
  const [state, setState, setters] = useListState(options);
  // The searched text of each row, made once per list rather than at every keystroke.
  const searchKeys = useMemo(
    () => (searchFields && rows ? rows.map((row) => searchKey(row, searchFields)) : undefined),
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the fields are usually written inline; the rows decide the keys
    [rows],
  );
  // The field shows every keystroke at once; a long list is searched behind it, without holding the typing up.
  const shownState = useDeferredValue(state);
  const { search, range, sort } = shownState;
  // Filtered and sorted once per list, search, range and sort; a new page only cuts another slice.
  const sorted = useMemo(
    () => listRows(rows ?? [], { search, range, sort }, { searchFields, sortAccessors, dateOf, inRange: inDayRange, searchKeys }),
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the accessors are usually written inline; the rows and the state decide
    [rows, search, range, sort, searchKeys],
  );
  const view = useMemo(() => pageView(sorted, shownState), [sorted, shownState]);

  // When the pages shrink below the current one, the page moves to the last page and stays there.
  useEffect(() => {
    if (shownState === state && view.page !== state.page) setState((s) => ({ ...s, page: view.page }));
  }, [view.page, state, shownState, setState]);

  return { ...view, state, ...setters };
}

/** What the back end is asked for: the search as typed (it trims it), the sort and the rows of one page. */
export interface PageRequest {
  search: string;
  /** The back end's sort key, or none for the list's own order. */
  sort: string | undefined;
  descending: boolean;
  offset: number;
  limit: number;
}

export interface ServerPage<Row> {
  items: Row[];
  /** How many rows the whole list holds (after the search). */
  total: number;
}

/** How long the typing must pause before the back end is asked. */
export const SERVER_SEARCH_DELAY_MS = 50;

export interface ServerListScreen<Row> extends ListScreen<Row> {
  /** The page's query (its answer, failures, refetch). Keeps the last page on screen while the next one loads. */
  query: UseQueryResult<ServerPage<Row>>;
  /** True while a load of the list as it stands (first load or refresh) is awaited, not a page or sort change. */
  loading: boolean;
}

/**
 * The list screen of a list that the back end searches, sorts and pages: only the page shown travels. The page's
 * query is `pageQuery` of the page request (a factory of api/queries), so invalidating the factory's key of all
 * pages loads it again and a late answer of an older request is never shown. `sortKeys` maps a column to the back
 * end's sort key when the two differ. Rows stay in the back end's order: sorting and search follow its rules.
 */
export function useServerListScreen<Row>(
  pageQuery: (request: PageRequest) => { queryKey: QueryKey; queryFn?: QueryFunction<ServerPage<Row>, QueryKey, never> },
  options: Pick<ListScreenOptions<Row>, "initialPageSize"> & { sortKeys?: Record<string, string> } = {},
): ServerListScreen<Row> {
  const [state, setState, setters] = useListState(options);
  const search = useDebouncedValue(state.search, SERVER_SEARCH_DELAY_MS);
  const { key, direction } = state.sort;
  const request: PageRequest = {
    search,
    sort: key !== null && direction !== null ? (options.sortKeys?.[key] ?? key) : undefined,
    descending: direction === "desc",
    offset: (state.page - 1) * state.pageSize,
    limit: state.pageSize,
  };
  const { queryKey, queryFn } = pageQuery(request);
  const query = useQuery({ queryKey, queryFn, placeholderData: keepPreviousData });
  const total = query.data?.total ?? 0;
  const pages = pageCount(total, state.pageSize);

  // When the pages shrink below the current one (after a delete or a narrower search), the last page is asked for.
  useEffect(() => {
    if (query.data && !query.isPlaceholderData && state.page > pages) setState((s) => ({ ...s, page: pages }));
  }, [query.data, query.isPlaceholderData, state.page, pages, setState]);

  const rows = query.data?.items ?? [];
  return {
    rows,
    pageRows: rows,
    total,
    pages,
    page: Math.min(state.page, pages),
    state,
    ...setters,
    query,
    loading: query.isFetching && !query.isPlaceholderData,
  };
}
