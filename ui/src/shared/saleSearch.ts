// Finding a sale of any age: the screens open on the newest sales, and a reference or a day range asks the
// back end to look through the whole history; what it finds joins the newest ones.
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { useMemo } from "react";
import { recentSalesQuery } from "../api/queries";
import type { SaleSearch, SalesTransaction } from "../api/types";
import { dayKey, SHOP_TIME_ZONE } from "./format";
import { useDebouncedValue } from "./useDebounced";

const wallClock = new Intl.DateTimeFormat("en-CA", {
  year: "numeric",
  month: "2-digit",
  day: "2-digit",
  hour: "2-digit",
  minute: "2-digit",
  second: "2-digit",
  hourCycle: "h23",
  timeZone: SHOP_TIME_ZONE,
});

/** The stored (UTC, "YYYY-MM-DD HH:MM:SS") form of an instant. */
function storedStamp(ms: number): string {
  return new Date(ms).toISOString().slice(0, 19).replace("T", " ");
}

/** The shop's wall-clock reading of an instant, read back as if it were UTC (its zone offset added). */
function wallClockAsUtc(ms: number): number {
  const parts = Object.fromEntries(wallClock.formatToParts(new Date(ms)).map((p) => [p.type, p.value]));
  return Date.UTC(+parts.year, +parts.month - 1, +parts.day, +parts.hour, +parts.minute, +parts.second);
}

/** The stored time stamp at which a shop day ("YYYY-MM-DD") begins; "" for a text that is no day. */
export function shopDayStart(day: string): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(day);
  if (!match) return "";
  const midnightUtc = Date.UTC(+match[1], +match[2] - 1, +match[3]);
  const start = midnightUtc - (wallClockAsUtc(midnightUtc) - midnightUtc);
  return dayKey(new Date(start)) === day ? storedStamp(start) : "";
}

/** The day after a "YYYY-MM-DD" day. */
function nextDay(day: string): string {
  const [y, m, d] = day.split("-").map(Number);
  return new Date(Date.UTC(y, m - 1, d + 1)).toISOString().slice(0, 10);
}

/** What to ask the back end for a search text and a day range; null when the newest sales are enough. */
export function saleSearchArgs(search: string, range: { start: string; end: string }): SaleSearch | null {
  const args: SaleSearch = {};
  const text = search.trim();
  if (text !== "") args.search = text;
  const from = range.start !== "" ? shopDayStart(range.start) : "";
  const before = range.end !== "" ? shopDayStart(nextDay(range.end)) : "";
  if (from !== "") args.createdFrom = from;
  if (before !== "") args.createdBefore = before;
  return Object.keys(args).length === 0 ? null : args;
}

/** The newest sales and the found ones, each once, newest (highest id) first. */
export function mergeSales(recent: readonly SalesTransaction[], found: readonly SalesTransaction[]): SalesTransaction[] {
  if (found.length === 0) return [...recent];
  const byId = new Map<number, SalesTransaction>();
  for (const sale of recent) byId.set(sale.id, sale);
  for (const sale of found) if (!byId.has(sale.id)) byId.set(sale.id, sale);
  return [...byId.values()].sort((a, b) => b.id - a.id);
}

/** How many sales one search answers at most. */
export const SALE_SEARCH_LIMIT = 200;

/** A list's search text and day range, as the sale search follows them. */
export interface SaleCriteria {
  search: string;
  range: { start: string; end: string };
}
export const NO_SALE_CRITERIA: SaleCriteria = { search: "", range: { start: "", end: "" } };

/**
 * The sales a screen lists: the newest ones it loaded, joined by what the back end finds for the list's
 * search text and day range (asked once the typing pauses). `searching` is true while an answer is awaited.
 */
export function useSaleSearch(recent: readonly SalesTransaction[] | undefined, { search, range }: SaleCriteria) {
  const asked = useMemo(() => saleSearchArgs(search, range), [search, range]);
  const args = useDebouncedValue(asked, 250);
  const found = useQuery({
    ...recentSalesQuery(SALE_SEARCH_LIMIT, args ?? {}),
    enabled: args !== null,
    placeholderData: keepPreviousData,
  });
  const foundRows = args !== null ? found.data : undefined;
  const rows = useMemo(() => mergeSales(recent ?? [], foundRows ?? []), [recent, foundRows]);
  return { rows, searching: asked !== null && (asked !== args || found.isFetching), query: found };
}
