// The row actions of a list of records that can be archived, restored and deleted: "Edit", "Archive" or
// "Restore", "Delete" (asked first in a confirm dialog), each write pressed once and the list loaded afresh.
import { useState, type ReactNode } from "react";
import { useQueryClient, type QueryKey } from "@tanstack/react-query";
import { toast } from "sonner";
import { useGuardedMutation } from "./mutation";
import { ConfirmDialog } from "./ui/ConfirmDialog";
import { ListTable, type ListColumn, type ListTableProps } from "./ui/ListTable";
import { Badge, Button } from "./ui/primitives";
import { RowActions } from "./ui/table";

interface NamedRecord {
  name: string;
}

export interface RecordActionsOptions<Row> {
  /** The lists the records come from: loaded afresh after every write. */
  invalidates: QueryKey[];
  isActive: (row: Row) => boolean;
  /** Archives an active record, restores an archived one. */
  toggleActive: (row: Row) => Promise<unknown>;
  /** "Item": the toasts say "Item archived." and "Item restored.". */
  noun: string;
  /** The toast when archiving or restoring fails, before the back end's reason (the list is loaded afresh all the same). */
  toggleFailedText: string;
  remove: (row: Row) => Promise<unknown>;
  removedText: string;
  /** After a delete, before the dialog closes (for example to clear a form that showed the record). */
  onRemoved?: (row: Row) => void;
}

export function useRecordActions<Row extends NamedRecord>(options: RecordActionsOptions<Row>) {
  const queryClient = useQueryClient();
  const [pendingDelete, setPendingDelete] = useState<Row | null>(null);
  const toggle = useGuardedMutation({
    mutationFn: options.toggleActive,
    invalidates: options.invalidates,
    successText: (_data, row: Row) => `${options.noun} ${options.isActive(row) ? "archived" : "restored"}.`,
    onError: (error) => {
      console.error(error);
      // The back end's reason follows when it gave one ("Target item does not exist.").
      toast.error(typeof error === "string" && error.trim() !== "" ? `${options.toggleFailedText} ${error}` : options.toggleFailedText);
      for (const queryKey of options.invalidates) void queryClient.invalidateQueries({ queryKey });
    },
  });
  const remove = useGuardedMutation({
    mutationFn: options.remove,
    invalidates: options.invalidates,
    successText: options.removedText,
    onSuccess: (_data, row: Row) => {
      options.onRemoved?.(row);
      setPendingDelete(null);
    },
  });
  return {
    isActive: options.isActive,
    toggle: (row: Row) => void toggle.run(row),
    /** An archive or restore is under way (until the list has loaded afresh). */
    toggling: toggle.busy,
    /** Opens the confirm dialog for the row. */
    askDelete: (row: Row) => setPendingDelete(row),
    pendingDelete,
    deleting: remove.busy,
    confirmDelete: () => {
      if (pendingDelete) void remove.run(pendingDelete);
    },
    /** Closes the dialog unless the delete is under way. */
    cancelDelete: () => {
      if (!remove.busy) setPendingDelete(null);
    },
  };
}

export type RecordActions<Row extends NamedRecord> = ReturnType<typeof useRecordActions<Row>>;

/** "Edit", "Archive" or "Restore", "Delete" at the right of a row. */
export function RecordRowActions<Row extends NamedRecord>({
  row,
  actions,
  onEdit,
}: {
  row: Row;
  actions: RecordActions<Row>;
  onEdit: () => void;
}) {
  return (
    <RowActions>
      <Button variant="outline" size="sm" onClick={onEdit}>
        Edit
      </Button>
      <Button variant="outline" size="sm" disabled={actions.toggling} onClick={() => actions.toggle(row)}>
        {actions.isActive(row) ? "Archive" : "Restore"}
      </Button>
      <Button variant="destructive" size="sm" onClick={() => actions.askDelete(row)}>
        Delete
      </Button>
    </RowActions>
  );
}

/** The "Actions" column of a ListTable with the three buttons. */
export function recordActionsColumn<Row extends NamedRecord>(
  actions: RecordActions<Row>,
  onEdit: (row: Row) => void,
): ListColumn<Row> {
  return {
    key: "actions",
    label: "Actions",
    align: "right",
    cell: (row) => <RecordRowActions row={row} actions={actions} onEdit={() => onEdit(row)} />,
  };
}

/** The confirm dialog of a delete; `describe` gets the record's name. */
export function DeleteRecordDialog<Row extends NamedRecord>({
  actions,
  title,
  describe,
  confirmLabel,
}: {
  actions: RecordActions<Row>;
  title: string;
  describe: (name: string) => string;
  confirmLabel: string;
}) {
  return (
    <ConfirmDialog
      open={actions.pendingDelete !== null}
      title={title}
      description={describe(actions.pendingDelete?.name ?? "")}
      confirmLabel={confirmLabel}
      working={actions.deleting}
      onOpenChange={(open) => {
        if (!open) actions.cancelDelete();
      }}
      onConfirm={actions.confirmDelete}
    />
  );
}

/** "Active" or "Archived". */
export function ActiveBadge({ active }: { active: boolean }) {
  return active ? (
    <Badge className="border-transparent bg-emerald-700 text-white">Active</Badge>
  ) : (
    <Badge className="border-transparent bg-muted text-muted-foreground">Archived</Badge>
  );
}

/**
 * The first column of a list of records: the name, and a second line under it. A long word (a 58-letter name,
 * a code) breaks anywhere rather than widening the table.
 */
export function nameColumn<R extends NamedRecord>(label: string, second: (row: R) => ReactNode): ListColumn<R> {
  return {
    key: "name",
    label,
    sortable: true,
    cell: (row) => (
      <>
        <div className="font-medium wrap-anywhere">{row.name}</div>
        <div className="text-xs wrap-anywhere text-muted-foreground">{second(row)}</div>
      </>
    ),
  };
}

/** The list table of a loaded list of records: refreshed from its query, its texts made from the noun. */
export function RecordListTable<Row extends { id: number }>({
  query,
  noun,
  ...table
}: Omit<ListTableProps<Row>, "rowKey" | "loading" | "onRefresh" | "loadingText" | "searchPlaceholder" | "searchLabel"> & {
  query: { isFetching: boolean; refetch: () => unknown };
  /** "categories": "Search categories...", "Loading categories...". */
  noun: string;
}) {
  return (
    <ListTable
      rowKey={(row) => row.id}
      loading={query.isFetching}
      onRefresh={() => void query.refetch()}
      searchPlaceholder={`Search ${noun}...`}
      searchLabel={`Search ${noun}`}
      loadingText={`Loading ${noun}...`}
      {...table}
    />
  );
}
