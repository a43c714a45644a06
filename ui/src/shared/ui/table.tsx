// The list-screen widgets: header, table card, sortable headings, pagination and plain table parts.
import { useLayoutEffect, useRef, useState, type HTMLAttributes, type ReactNode, type RefObject, type TdHTMLAttributes, type ThHTMLAttributes } from "react";
import { ArrowDown, ArrowUp, ArrowUpDown, RefreshCw, Search } from "lucide-react";
import { clampPage, itemCountText, pageCount, PAGE_SIZES, DEFAULT_PAGE_SIZE, type SortState } from "../table";
import type { DayRange } from "../dateRange";
import { cn } from "./cn";
import { Button, Input, Separator } from "./primitives";
import { DateRangePicker } from "./DateRangePicker";
import { SearchableSelect } from "./SearchableSelect";

export function PageHeader({
  title,
  description,
  actions,
  size = "xl",
}: {
  title: string;
  description?: ReactNode;
  actions?: ReactNode;
  size?: "xl" | "lg";
}) {
  return (
    <div className="flex flex-col gap-4 pb-2">
      <div className="flex flex-col gap-3 md:flex-row md:items-end md:justify-between">
        <div className="space-y-1">
          <h1 className={cn("font-bold tracking-tight", size === "xl" ? "text-3xl" : "text-2xl")}>{title}</h1>
          {description ? <p className="text-muted-foreground">{description}</p> : null}
        </div>
        {actions ? <div className="flex flex-wrap items-center gap-2">{actions}</div> : null}
      </div>
      <Separator />
    </div>
  );
}

const MIN_LIST_PX = 256; // 16rem
const MAX_LIST_PX = 672; // 42rem

/**
 * The height of a list's scrolling box that makes the page fit its window, so that the page and the list never
 * both scroll: the box takes the room the page leaves (between 16rem and 42rem); when the page cannot fit even
 * with the smallest box, the box grows with its rows and only the page scrolls. Null until measured, and on a
 * page with more than one such list (each keeps the default height).
 */
function useFittedHeight(box: RefObject<HTMLDivElement | null>): string | null {
  const [fitted, setFitted] = useState<string | null>(null);
  useLayoutEffect(() => {
    const element = box.current;
    const main = element?.closest("main");
    const content = main?.firstElementChild;
    if (!element || !main || !content) return;
    // A page that cannot fit at one window height stays scrolling whole until that height changes: a box that
    // grows with its rows would otherwise be measured again and shrunk back, over and over.
    let unfitAt = -1;
    const measure = () => {
      if (main.querySelectorAll("[data-fitted-list]").length !== 1) {
        setFitted(null);
        return;
      }
      if (main.clientHeight === unfitAt) return;
      const style = getComputedStyle(main);
      const room = main.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
      const slack = room - content.getBoundingClientRect().height;
      const target = element.getBoundingClientRect().height + slack;
      if (target < MIN_LIST_PX) unfitAt = main.clientHeight;
      const next = target < MIN_LIST_PX ? "auto" : `${Math.round(Math.min(target, MAX_LIST_PX))}px`;
      setFitted((current) => (current === next ? current : next));
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(main);
    observer.observe(content);
    return () => observer.disconnect();
  }, [box]);
  return fitted;
}

/** The height of a table on a page that holds little more than it: the table ends at the window's bottom, so
 * the page itself does not scroll beside it. */
export const TABLE_FITS_WINDOW = "clamp(14rem, calc(100vh - 24.5rem), 42rem)";
/** The height of a table beside a form or a panel taller than the window: it grows with its rows and the page
 * scrolls, one scroll bar rather than two. */
export const TABLE_GROWS = "auto";

export function TableCard({
  table,
  footer,
  searchValue,
  onSearchChange,
  searchPlaceholder = "Search...",
  searchLabel = "Search table data",
  onRefresh,
  toolbarActions,
  height,
}: {
  table: ReactNode;
  footer?: ReactNode;
  searchValue?: string;
  onSearchChange?: (value: string) => void;
  searchPlaceholder?: string;
  searchLabel?: string;
  onRefresh?: () => void;
  toolbarActions?: ReactNode;
  height?: string;
}) {
  const showToolbar = onSearchChange !== undefined || onRefresh !== undefined || toolbarActions !== undefined;
  const box = useRef<HTMLDivElement>(null);
  const fitted = useFittedHeight(box);
  return (
    <div className="flex flex-col overflow-hidden rounded-xl border bg-card shadow-sm">
      {showToolbar ? (
        <div className="flex flex-wrap items-center justify-between gap-3 border-b p-3">
          {onSearchChange ? (
            // The search gives up width before the buttons beside it wrap to a row of their own.
            <div className="relative max-w-sm min-w-48 flex-1 basis-48">
              <Search className="pointer-events-none absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
              <Input
                value={searchValue ?? ""}
                onChange={(event) => onSearchChange(event.target.value)}
                placeholder={searchPlaceholder}
                aria-label={searchLabel}
                className="pl-8"
              />
            </div>
          ) : (
            <div />
          )}
          <div className="ml-auto flex flex-wrap items-center gap-2">
            {toolbarActions}
            {onRefresh ? (
              <Button variant="outline" onClick={onRefresh}>
                <RefreshCw /> Refresh
              </Button>
            ) : null}
          </div>
        </div>
      ) : null}
      <div
        ref={box}
        data-fitted-list={height === undefined ? "" : undefined}
        className="overflow-auto"
        style={{ height: height ?? fitted ?? "clamp(22rem, 56vh, 42rem)" }}
      >
        {table}
      </div>
      {footer}
    </div>
  );
}

export function SortHeader({
  label,
  columnKey,
  sort,
  onSort,
  align = "left",
}: {
  label: string;
  columnKey: string;
  sort: SortState;
  onSort: (key: string) => void;
  align?: "left" | "center" | "right";
}) {
  const active = sort.key === columnKey ? sort.direction : null;
  const Icon = active === "asc" ? ArrowUp : active === "desc" ? ArrowDown : ArrowUpDown;
  return (
    <button
      type="button"
      onClick={() => onSort(columnKey)}
      className={cn(
        "inline-flex w-full items-center gap-1 font-medium hover:text-foreground",
        align === "center" && "justify-center",
        align === "right" && "justify-end",
      )}
    >
      {label}
      <Icon className="size-3.5" />
    </button>
  );
}

export function Pagination({
  page,
  pageSize,
  totalItems,
  onPageChange,
  onPageSizeChange,
  date,
  onDateChange,
  dateRange,
  onDateRangeChange,
}: {
  page: number;
  pageSize: number;
  totalItems: number;
  onPageChange: (page: number) => void;
  onPageSizeChange: (size: number) => void;
  date?: string;
  onDateChange?: (date: string) => void;
  dateRange?: DayRange;
  onDateRangeChange?: (range: DayRange) => void;
}) {
  const pages = pageCount(totalItems, pageSize);
  const current = clampPage(page, totalItems, pageSize);
  return (
    <div className="flex flex-wrap items-center justify-between gap-3 border-t px-3 py-2 text-sm">
      <div className="flex flex-wrap items-center gap-3">
        {onDateRangeChange ? (
          <DateRangePicker
            value={dateRange ?? { start: "", end: "" }}
            onChange={(range) => {
              onDateRangeChange(range);
              onPageChange(1);
            }}
            side="top"
          />
        ) : onDateChange ? (
          <label className="flex items-center gap-2">
            <span className="text-muted-foreground">Date</span>
            <Input
              type="date"
              value={date ?? ""}
              onChange={(event) => {
                onDateChange(event.target.value);
                onPageChange(1);
              }}
              className="h-8 w-40"
            />
          </label>
        ) : null}
        <div className="w-32">
          <SearchableSelect
            value={String(pageSize)}
            onChange={(value) => {
              onPageSizeChange(value === "" ? DEFAULT_PAGE_SIZE : Number(value));
              onPageChange(1);
            }}
            options={PAGE_SIZES.map((size) => ({ value: String(size), label: `${size} rows` }))}
            placeholder="Rows"
            showSearch={false}
            side="top"
          />
        </div>
        <span className="text-muted-foreground">{itemCountText(totalItems)}</span>
      </div>
      <div className="flex items-center gap-2">
        <Button variant="outline" size="sm" disabled={current <= 1} onClick={() => onPageChange(current - 1)}>
          Prev
        </Button>
        <span className="tabular-nums">
          Page {current} / {pages}
        </span>
        <Button variant="outline" size="sm" disabled={current >= pages} onClick={() => onPageChange(current + 1)}>
          Next
        </Button>
      </div>
    </div>
  );
}

export function Table({ className, ...props }: HTMLAttributes<HTMLTableElement>) {
  return <table className={cn("w-full caption-bottom text-sm", className)} {...props} />;
}
export function TableHeader({ className, ...props }: HTMLAttributes<HTMLTableSectionElement>) {
  return <thead className={cn("sticky top-0 z-10 bg-card [&_tr]:border-b", className)} {...props} />;
}
export function TableBody({ className, ...props }: HTMLAttributes<HTMLTableSectionElement>) {
  return <tbody className={cn("[&_tr:last-child]:border-0", className)} {...props} />;
}
export function TableRow({ className, ...props }: HTMLAttributes<HTMLTableRowElement>) {
  return <tr className={cn("border-b transition-colors hover:bg-muted/50", className)} {...props} />;
}
export function TableHead({ className, ...props }: ThHTMLAttributes<HTMLTableCellElement>) {
  return (
    <th
      className={cn("h-10 px-3 text-left align-middle font-medium whitespace-nowrap text-muted-foreground", className)}
      {...props}
    />
  );
}
export function TableCell({ className, ...props }: TdHTMLAttributes<HTMLTableCellElement>) {
  return <td className={cn("p-3 align-middle", className)} {...props} />;
}

/** The non-wrapping group of buttons at the right of a row. */
export function RowActions({ children }: { children: ReactNode }) {
  return <div className="flex flex-nowrap items-center justify-end gap-2">{children}</div>;
}
