// The list screens' table: toolbar (search, actions, "Refresh"), sortable headings, the loading and empty rows,
// the rows of the current page and the pagination footer, all driven by useListScreen.
import type { ReactNode } from "react";
import type { ListScreen } from "../useListScreen";
import { cn } from "./cn";
import { TableStatusRow } from "./states";
import { Pagination, SortHeader, Table, TableBody, TableCard, TableCell, TableHead, TableHeader, TableRow } from "./table";

export interface ListColumn<Row> {
  key: string;
  label: string;
  /** Sortable columns need a sort accessor of the same key in useListScreen's options. */
  sortable?: boolean;
  align?: "left" | "center" | "right";
  className?: string;
  cell: (row: Row) => ReactNode;
}

export interface ListTableProps<Row> {
  list: ListScreen<Row>;
  columns: ListColumn<Row>[];
  rowKey: (row: Row) => string | number;
  /** True while the list is being loaded (the first load and every refresh). */
  loading: boolean;
  loadingText: string;
  emptyText: string;
  /** Shows the search field. */
  searchable?: boolean;
  searchPlaceholder?: string;
  searchLabel?: string;
  onRefresh?: () => void;
  toolbarActions?: ReactNode;
  /** Shows the date-range picker in the footer. */
  dateRange?: boolean;
  /** A click on a row (for example to choose it). */
  onRowClick?: (row: Row) => void;
  selectedKey?: string | number | null;
  height?: string;
  /** Classes of the loading and empty rows (for example a lower row in a short table). */
  statusRowClassName?: string;
}

export function ListTable<Row>({
  list,
  columns,
  rowKey,
  loading,
  loadingText,
  emptyText,
  searchable = true,
  searchPlaceholder,
  searchLabel,
  onRefresh,
  toolbarActions,
  dateRange = false,
  onRowClick,
  selectedKey,
  height,
  statusRowClassName,
}: ListTableProps<Row>) {
  const alignClass = (align?: ListColumn<Row>["align"]) =>
    align === "right" ? "text-right" : align === "center" ? "text-center" : undefined;
  return (
    <TableCard
      searchValue={list.state.search}
      onSearchChange={searchable ? list.setSearch : undefined}
      searchPlaceholder={searchPlaceholder}
      searchLabel={searchLabel}
      onRefresh={onRefresh}
      toolbarActions={toolbarActions}
      height={height}
      table={
        <Table>
          <TableHeader>
            <TableRow>
              {columns.map((column) => (
                <TableHead key={column.key} className={cn(alignClass(column.align), column.className)}>
                  {column.sortable ? (
                    <SortHeader
                      label={column.label}
                      columnKey={column.key}
                      sort={list.state.sort}
                      onSort={list.toggleSort}
                      align={column.align}
                    />
                  ) : (
                    column.label
                  )}
                </TableHead>
              ))}
            </TableRow>
          </TableHeader>
          <TableBody>
            {loading ? (
              <TableStatusRow columns={columns.length} className={statusRowClassName}>
                {loadingText}
              </TableStatusRow>
            ) : list.pageRows.length === 0 ? (
              <TableStatusRow columns={columns.length} className={statusRowClassName}>
                {emptyText}
              </TableStatusRow>
            ) : (
              list.pageRows.map((row) => {
                const key = rowKey(row);
                return (
                  <TableRow
                    key={key}
                    data-state={selectedKey === key ? "selected" : undefined}
                    onClick={onRowClick ? () => onRowClick(row) : undefined}
                    className={cn(onRowClick && "cursor-pointer", selectedKey === key && "bg-muted")}
                  >
                    {columns.map((column) => (
                      <TableCell key={column.key} className={cn(alignClass(column.align), column.className)}>
                        {column.cell(row)}
                      </TableCell>
                    ))}
                  </TableRow>
                );
              })
            )}
          </TableBody>
        </Table>
      }
      footer={
        <Pagination
          page={list.page}
          pageSize={list.state.pageSize}
          totalItems={list.total}
          onPageChange={list.setPage}
          onPageSizeChange={list.setPageSize}
          dateRange={dateRange ? list.state.range : undefined}
          onDateRangeChange={dateRange ? list.setRange : undefined}
        />
      }
    />
  );
}
