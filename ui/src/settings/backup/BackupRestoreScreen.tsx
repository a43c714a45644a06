// Backups: create a plain or secure file, list the backup folder, and restore one after confirming.
import { useState } from "react";
import { Dialog } from "radix-ui";
import { toast } from "sonner";
import { createSystemBackup, importSystemBackup, listSystemBackups } from "../../api";
import type { BackupFileInfo } from "../../api/types";
import { formatDateTime } from "../../shared/format";
import { filterRows } from "../../shared/table";
import { ConfirmDialog } from "../../shared/ui/ConfirmDialog";
import { Button, Card, CardContent, CardHeader, CardTitle, Input } from "../../shared/ui/primitives";
import { PageHeader, Pagination, SortHeader, Table, TableBody, TableCard, TableCell, TableHead, TableHeader, TableRow } from "../../shared/ui/table";
import { useGuardedAction, useLoadedList, useOnOpen } from "../../service/screenHooks";
import { useTableState } from "../../service/tableState";
import { formatFileSize } from "./fileSize";

const SORT_ACCESSORS = {
  file_name: (row: BackupFileInfo) => row.file_name,
  modified_unix_ms: (row: BackupFileInfo) => row.modified_unix_ms,
  size_bytes: (row: BackupFileInfo) => row.size_bytes,
  file_path: (row: BackupFileInfo) => row.file_path,
};

/** A failed import: the back end's text, else the error's message, else the fixed text. */
export function importFailureText(error: unknown): string {
  if (typeof error === "string" && error.trim() !== "") return error;
  if (error instanceof Error && error.message.trim() !== "") return error.message;
  return "Failed to import backup.";
}

export function BackupRestoreScreen() {
  const list = useLoadedList(() => listSystemBackups(), "Failed to load backups.");
  useOnOpen(() => void list.reload());
  // One create or import at a time.
  const work = useGuardedAction();
  const table = useTableState();
  const [path, setPath] = useState("");
  const [createOpen, setCreateOpen] = useState(false);
  const [pendingRestore, setPendingRestore] = useState<string | null>(null);

  const filtered = filterRows(list.rows, table.search, (row) => [row.file_name, row.file_path]);
  const { current, pageItems } = table.view(filtered, SORT_ACCESSORS);

  const create = (secure: boolean) =>
    work.run(async () => {
      try {
        const file = await createSystemBackup(secure);
        toast.success(`Backup created: ${file.file_name}`);
        setCreateOpen(false);
      } catch (error) {
        console.error("Failed to create backup.", error);
        toast.error("Failed to create backup.");
        return;
      }
      await list.reload();
    });

  /** Restoring replaces the shop's data, so it is asked for first, naming the file. */
  const askRestore = (filePath: string) => {
    const trimmed = filePath.trim();
    if (trimmed === "") {
      toast.error("Backup path is required.");
      return;
    }
    setPendingRestore(trimmed);
  };

  const restore = () =>
    work.run(async () => {
      const filePath = pendingRestore;
      if (filePath === null) return;
      try {
        const result = await importSystemBackup(filePath);
        setPendingRestore(null);
        toast.success(`Restore complete. ${result.imported_rows} rows from ${result.imported_tables} tables.`);
      } catch (error) {
        setPendingRestore(null);
        toast.error(importFailureText(error));
        return;
      }
      await list.reload();
    });

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title="Backup & Restore" description="Offline-first protection. Export and import your full local data safely." />
      <div className="grid gap-6 md:grid-cols-2">
        <Card>
          <CardHeader>
            <CardTitle>Create Backup</CardTitle>
          </CardHeader>
          <CardContent>
            <Button disabled={work.busy} onClick={() => setCreateOpen(true)}>
              {work.busy ? "Processing..." : "Create New Backup"}
            </Button>
          </CardContent>
        </Card>
        <Card>
          <CardHeader>
            <CardTitle>Import Backup</CardTitle>
          </CardHeader>
          <CardContent className="flex flex-col gap-2 sm:flex-row">
            <Input
              aria-label="Backup file path"
              placeholder="Paste backup file path here..."
              value={path}
              onChange={(event) => setPath(event.target.value)}
            />
            <Button variant="outline" disabled={work.busy} onClick={() => askRestore(path)}>
              Import from Path
            </Button>
          </CardContent>
        </Card>
      </div>

      <section className="flex flex-col gap-3">
        <div>
          <h2 className="text-lg font-semibold">Available Local Backups</h2>
          <p className="text-sm text-muted-foreground">Browse recent local exports and restore from any saved snapshot.</p>
        </div>
        <TableCard
          searchValue={table.search}
          onSearchChange={table.setSearch}
          searchPlaceholder="Search backup files..."
          searchLabel="Search backup files"
          onRefresh={() => void list.reload()}
          table={
            <Table>
              <TableHeader>
                <TableRow>
                  <TableHead><SortHeader label="File Name" columnKey="file_name" sort={table.sort} onSort={table.onSort} /></TableHead>
                  <TableHead><SortHeader label="Modified" columnKey="modified_unix_ms" sort={table.sort} onSort={table.onSort} /></TableHead>
                  <TableHead><SortHeader label="Size" columnKey="size_bytes" sort={table.sort} onSort={table.onSort} /></TableHead>
                  <TableHead><SortHeader label="Path" columnKey="file_path" sort={table.sort} onSort={table.onSort} /></TableHead>
                  <TableHead className="text-right">Action</TableHead>
                </TableRow>
              </TableHeader>
              <TableBody>
                {pageItems.length === 0 ? (
                  <TableRow>
                    <TableCell colSpan={5} className="py-8 text-center text-muted-foreground">No backups found.</TableCell>
                  </TableRow>
                ) : (
                  pageItems.map((row) => (
                    <TableRow key={row.file_path}>
                      <TableCell className="font-medium break-all">{row.file_name}</TableCell>
                      <TableCell className="whitespace-nowrap">{formatDateTime(new Date(row.modified_unix_ms))}</TableCell>
                      <TableCell className="whitespace-nowrap">{formatFileSize(row.size_bytes)}</TableCell>
                      <TableCell className="font-mono text-xs break-all">{row.file_path}</TableCell>
                      <TableCell className="text-right">
                        <Button
                          variant="outline"
                          size="sm"
                          disabled={work.busy}
                          aria-label={`Restore ${row.file_name}`}
                          onClick={() => askRestore(row.file_path)}
                        >
                          Restore
                        </Button>
                      </TableCell>
                    </TableRow>
                  ))
                )}
              </TableBody>
            </Table>
          }
          footer={
            <Pagination
              page={current}
              pageSize={table.pageSize}
              totalItems={filtered.length}
              onPageChange={table.setPage}
              onPageSizeChange={table.setPageSize}
            />
          }
        />
      </section>

      <Dialog.Root open={createOpen} onOpenChange={(open) => !work.busy && setCreateOpen(open)}>
        <Dialog.Portal>
          <Dialog.Overlay className="fixed inset-0 z-50 bg-black/50" />
          <Dialog.Content className="fixed top-1/2 left-1/2 z-50 w-[calc(100%-2rem)] max-w-xl -translate-x-1/2 -translate-y-1/2 rounded-xl border bg-background p-6 shadow-xl">
            <Dialog.Title className="text-lg font-semibold">Create Backup</Dialog.Title>
            <Dialog.Description className="mt-1 text-sm text-muted-foreground">
              Choose whether to export a normal backup or an account-bound secure backup.
            </Dialog.Description>
            <div className="mt-4 grid gap-3 sm:grid-cols-2">
              <ChoiceButton
                title="Normal Backup"
                text="Standard export for local safekeeping. Sensitive account fields are excluded, but any compatible Korvane POS device can import it."
                disabled={work.busy}
                onClick={() => void create(false)}
              />
              <ChoiceButton
                title="Secure Backup"
                text="Account-bound export with encrypted payload. It can only be restored when the linked business token matches the current logged-in account."
                disabled={work.busy}
                onClick={() => void create(true)}
              />
            </div>
            <div className="mt-4 flex justify-end">
              <Button variant="outline" onClick={() => setCreateOpen(false)}>
                Cancel
              </Button>
            </div>
          </Dialog.Content>
        </Dialog.Portal>
      </Dialog.Root>

      <ConfirmDialog
        open={pendingRestore !== null}
        title="Restore this backup?"
        description={`Restoring ${pendingRestore ?? ""} replaces the current data of every table that the file holds. This cannot be undone.`}
        confirmLabel="Restore"
        working={work.busy}
        onOpenChange={(open) => {
          if (!open && !work.busy) setPendingRestore(null);
        }}
        onConfirm={() => void restore()}
      />
    </div>
  );
}

function ChoiceButton({ title, text, disabled, onClick }: { title: string; text: string; disabled: boolean; onClick: () => void }) {
  return (
    <button
      type="button"
      disabled={disabled}
      onClick={onClick}
      className="flex flex-col items-start gap-1 rounded-lg border p-4 text-left transition-colors hover:bg-accent focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none disabled:opacity-50"
    >
      <span className="font-semibold">{title}</span>
      <span className="text-xs text-muted-foreground">{text}</span>
    </button>
  );
}
