// The frame shared by the rule screens: a form card at the left, the saved rules at the right.
import type { ReactNode } from "react";
import { cn } from "../shared/ui/cn";
import {
  PageHeader,
  Pagination,
  RowActions,
  SortHeader,
  Table,
  TableBody,
  TableCard,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
} from "../shared/ui/table";
import type { SortState } from "../shared/table";
import { swallowEnter } from "./forms";

export function RuleLayout({
  title,
  description,
  form,
  listTitle,
  listText,
  list,
  confirm,
  stacked = false,
}: {
  /** The form above the list at every width (for a form too tall to sit beside it). */
  stacked?: boolean;
  title: string;
  description: string;
  form: ReactNode;
  listTitle: string;
  listText: string;
  list: ReactNode;
  confirm: ReactNode;
}) {
  return (
    <div className="space-y-4">
      <PageHeader title={title} description={description} />
      <div className={cn("grid gap-4", stacked ? "2xl:grid-cols-[minmax(24rem,2fr)_3fr]" : "xl:grid-cols-[minmax(18rem,2fr)_3fr]")}>
        <section className="h-fit space-y-4 rounded-xl border bg-card p-5 shadow-sm" onKeyDown={swallowEnter}>
          {form}
        </section>
        <section className="min-w-0 space-y-3">
          <div className="space-y-1">
            <h2 className="text-lg font-semibold">{listTitle}</h2>
            <p className="text-sm text-muted-foreground">{listText}</p>
          </div>
          {list}
        </section>
      </div>
      {confirm}
    </div>
  );
}

export function ScopeTabs({
  tabs,
  current,
  onChange,
}: {
  tabs: Array<[string, string]>;
  current: string;
  onChange: (value: string) => void;
}) {
  return (
    <div className="inline-flex rounded-lg border p-1" role="group">
      {tabs.map(([value, label]) => (
        <button
          key={value}
          type="button"
          aria-pressed={current === value}
          onClick={() => onChange(value)}
          className={cn(
            "rounded-md px-3 py-1.5 text-sm font-medium transition-colors focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring",
            current === value ? "bg-primary text-primary-foreground" : "hover:bg-accent",
          )}
        >
          {label}
        </button>
      ))}
    </div>
  );
}

/** A plain select of fixed choices. */
export function SelectBox({
  value,
  onChange,
  options,
  disabled,
  ...props
}: {
  value: string;
  onChange: (value: string) => void;
  options: Array<[string, string]>;
  disabled?: boolean;
  id?: string;
  "aria-label"?: string;
}) {
  return (
    <select
      {...props}
      disabled={disabled}
      value={value}
      onChange={(event) => onChange(event.target.value)}
      className="flex h-9 w-full rounded-md border border-input bg-background px-3 text-sm shadow-sm focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring disabled:opacity-50"
    >
      {options.map(([optionValue, label]) => (
        <option key={optionValue} value={optionValue}>
          {label}
        </option>
      ))}
    </select>
  );
}

interface ListView<Row> {
  search: string;
  setSearch: (value: string) => void;
  sort: SortState;
  onSort: (key: string) => void;
  page: number;
  setPage: (page: number) => void;
  pageSize: number;
  setPageSize: (size: number) => void;
  total: number;
  shown: Row[];
}

export function RuleTable<Row>({
  view,
  searchPlaceholder,
  searchLabel,
  onRefresh,
  loading,
  loadingText,
  emptyText,
  columns,
  rowKey,
  cells,
  actions,
}: {
  view: ListView<Row>;
  searchPlaceholder: string;
  searchLabel: string;
  onRefresh: () => void;
  loading: boolean;
  loadingText: string;
  emptyText: string;
  columns: Array<{ label: string; key: string }>;
  rowKey: (row: Row) => number;
  cells: (row: Row) => ReactNode[];
  actions: (row: Row) => ReactNode;
}) {
  const span = columns.length + 1;
  return (
    <TableCard
      searchValue={view.search}
      onSearchChange={view.setSearch}
      searchPlaceholder={searchPlaceholder}
      searchLabel={searchLabel}
      onRefresh={onRefresh}
      table={
        <Table>
          <TableHeader>
            <TableRow>
              {columns.map((column) => (
                <TableHead key={column.key}>
                  <SortHeader label={column.label} columnKey={column.key} sort={view.sort} onSort={view.onSort} />
                </TableHead>
              ))}
              <TableHead className="text-right">Actions</TableHead>
            </TableRow>
          </TableHeader>
          <TableBody>
            {loading ? (
              <TableRow>
                <TableCell colSpan={span} className="h-24 text-center text-muted-foreground">
                  {loadingText}
                </TableCell>
              </TableRow>
            ) : view.shown.length === 0 ? (
              <TableRow>
                <TableCell colSpan={span} className="h-24 text-center text-muted-foreground">
                  {emptyText}
                </TableCell>
              </TableRow>
            ) : (
              view.shown.map((row) => (
                <TableRow key={rowKey(row)}>
                  {cells(row).map((cell, index) => (
                    <TableCell key={index} className={index > 0 ? "whitespace-nowrap" : undefined}>
                      {cell}
                    </TableCell>
                  ))}
                  <TableCell>
                    <RowActions>{actions(row)}</RowActions>
                  </TableCell>
                </TableRow>
              ))
            )}
          </TableBody>
        </Table>
      }
      footer={
        <Pagination
          page={view.page}
          pageSize={view.pageSize}
          totalItems={view.total}
          onPageChange={view.setPage}
          onPageSizeChange={view.setPageSize}
        />
      }
    />
  );
}
