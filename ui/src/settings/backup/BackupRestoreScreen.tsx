// Backups: create a plain or secure file, list the backup folder, and restore one after confirming.
// A long export or restore shows how far it is; a failure tells its cause and what to do.
import { useId, useState } from "react";
import { z } from "zod";
import { useQuery } from "@tanstack/react-query";
import { toast } from "sonner";
import { createSystemBackup, importSystemBackup } from "../../api";
import { backupProgressQuery, systemBackupsQuery } from "../../api/queries";
import type { BackupFileInfo, BackupProgress } from "../../api/types";
import { useZodForm } from "../../shared/form";
import { formatDateTime } from "../../shared/format";
import { useGuardedMutation } from "../../shared/mutation";
import { useFailureToast } from "../../shared/query";
import { useListScreen } from "../../shared/useListScreen";
import { ConfirmDialog } from "../../shared/ui/ConfirmDialog";
import { ListTable, type ListColumn } from "../../shared/ui/ListTable";
import { Modal } from "../../shared/ui/Modal";
import { Button, Input } from "../../shared/ui/primitives";
import { ListSection, TitledCard } from "../../shared/ui/sections";
import { PageHeader } from "../../shared/ui/table";
import { createFailure, importFailure, progressText } from "./failures";
import { formatFileSize } from "./fileSize";

const PROGRESS_EVERY_MS = 500;

/** The path typed to import from, trimmed. */
const importSchema = z.object({ path: z.string().trim().min(1, "Backup path is required.") });

/** The two writes of this screen; one runs at a time. */
type Job = { kind: "create"; secure: boolean } | { kind: "restore"; filePath: string };

export function BackupRestoreScreen() {
  const backups = useQuery(systemBackupsQuery());
  useFailureToast(backups, "Failed to load backups.");
  const list = useListScreen(backups.data, {
    searchFields: (row) => [row.file_name, row.file_path],
    sortAccessors: {
      file_name: (row) => row.file_name,
      modified_unix_ms: (row) => row.modified_unix_ms,
      size_bytes: (row) => row.size_bytes,
      file_path: (row) => row.file_path,
    },
  });
  const importForm = useZodForm(importSchema, { defaultValues: { path: "" } });
  const pathError = importForm.formState.errors.path?.message;
  const pathErrorId = useId();
  const [createOpen, setCreateOpen] = useState(false);
  const [pendingRestore, setPendingRestore] = useState<string | null>(null);

  const work = useGuardedMutation({
    mutationFn: async (job: Job) => {
      if (job.kind === "create") return `Backup created: ${(await createSystemBackup(job.secure)).file_name}`;
      const result = await importSystemBackup(job.filePath);
      return `Restore complete. ${result.imported_rows} rows from ${result.imported_tables} tables.`;
    },
    invalidates: [systemBackupsQuery().queryKey],
    successText: (text) => text,
    onSuccess: (_text, job) => (job.kind === "create" ? setCreateOpen(false) : setPendingRestore(null)),
    onError: (error, job) => {
      const notice = job.kind === "create" ? createFailure(error) : importFailure(error);
      if (job.kind === "create") console.error("Failed to create backup.", error);
      else setPendingRestore(null);
      toast.error(notice.title, { description: notice.description });
    },
  });
  // While a backup or restore runs, how far it is (the window stays free meanwhile: the work runs in
  // the back end, and these reads take no lock).
  const progress = useQuery({
    ...backupProgressQuery(),
    enabled: work.busy,
    refetchInterval: work.busy ? PROGRESS_EVERY_MS : false,
  });

  // Restoring replaces the shop's data, so it is asked for first, naming the file.
  const askRestore = (filePath: string) => setPendingRestore(filePath);

  const columns: ListColumn<BackupFileInfo>[] = [
    { key: "file_name", label: "File Name", sortable: true, className: "font-medium break-all", cell: (row) => row.file_name },
    { key: "modified_unix_ms", label: "Modified", sortable: true, className: "whitespace-nowrap", cell: (row) => formatDateTime(new Date(row.modified_unix_ms)) },
    { key: "size_bytes", label: "Size", sortable: true, className: "whitespace-nowrap", cell: (row) => formatFileSize(row.size_bytes) },
    { key: "file_path", label: "Path", sortable: true, className: "break-all", cell: (row) => <span className="font-mono text-xs">{row.file_path}</span> },
    {
      key: "action",
      label: "Action",
      align: "right",
      cell: (row) => (
        <Button variant="outline" size="sm" disabled={work.busy} aria-label={`Restore ${row.file_name}`} onClick={() => askRestore(row.file_path)}>
          Restore
        </Button>
      ),
    },
  ];

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title="Backup & Restore" description="Offline-first protection. Export and import your full local data safely." />
      {work.busy && <ProgressLine progress={progress.data} />}
      <div className="grid gap-6 md:grid-cols-2">
        <TitledCard title="Create Backup">
          <Button disabled={work.busy} onClick={() => setCreateOpen(true)}>
            {work.busy ? "Processing..." : "Create New Backup"}
          </Button>
        </TitledCard>
        <TitledCard title="Import Backup">
          <form
            noValidate
            className="flex flex-col gap-2 sm:flex-row sm:items-start"
            onSubmit={importForm.handleSubmit(({ path }) => askRestore(path))}
          >
            <div className="flex min-w-0 flex-1 flex-col gap-1.5">
              <Input
                aria-label="Backup file path"
                placeholder="Paste backup file path here..."
                aria-invalid={pathError ? true : undefined}
                aria-describedby={pathError ? pathErrorId : undefined}
                className="aria-[invalid=true]:border-destructive"
                {...importForm.register("path")}
              />
              {pathError ? (
                <p id={pathErrorId} className="text-xs font-medium text-destructive">
                  {pathError}
                </p>
              ) : null}
            </div>
            <Button type="submit" variant="outline" disabled={work.busy}>
              Import from Path
            </Button>
          </form>
        </TitledCard>
      </div>

      <ListSection
        title="Available Local Backups"
        description="Browse recent local exports and restore from any saved snapshot."
      >
        <ListTable
          list={list}
          columns={columns}
          rowKey={(row) => row.file_path}
          loading={backups.isPending}
          loadingText="Loading backups..."
          emptyText="No backups found."
          searchPlaceholder="Search backup files..."
          searchLabel="Search backup files"
          onRefresh={() => void backups.refetch()}
        />
      </ListSection>

      <Modal
        open={createOpen}
        onOpenChange={(open) => !work.busy && setCreateOpen(open)}
        title="Create Backup"
        description="Choose whether to export a normal backup or an account-bound secure backup."
        className="max-w-xl"
        footer={
          <Button variant="outline" onClick={() => setCreateOpen(false)}>
            Cancel
          </Button>
        }
      >
        <div className="grid gap-3 sm:grid-cols-2">
          <ChoiceButton
            title="Normal Backup"
            text="Standard export for local safekeeping. Sensitive account fields are excluded, but any compatible Korvane POS device can import it."
            disabled={work.busy}
            onClick={() => void work.run({ kind: "create", secure: false })}
          />
          <ChoiceButton
            title="Secure Backup"
            text="Account-bound export with encrypted payload. It can only be restored when the linked business token matches the current logged-in account."
            disabled={work.busy}
            onClick={() => void work.run({ kind: "create", secure: true })}
          />
        </div>
      </Modal>

      <ConfirmDialog
        open={pendingRestore !== null}
        title="Restore this backup?"
        description={`Restoring ${pendingRestore ?? ""} replaces the current data of every table that the file holds. This cannot be undone.`}
        confirmLabel="Restore"
        working={work.busy}
        onOpenChange={(open) => {
          if (!open && !work.busy) setPendingRestore(null);
        }}
        onConfirm={() => {
          // The dialog closes: the page shows how far the restore is.
          if (pendingRestore === null) return;
          setPendingRestore(null);
          void work.run({ kind: "restore", filePath: pendingRestore });
        }}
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

function ProgressLine({ progress }: { progress: BackupProgress | undefined }) {
  const running = progress?.active === true && progress.total > 0;
  const share = running ? Math.min(100, Math.floor((progress.done * 100) / progress.total)) : 0;
  return (
    <div className="flex flex-col gap-2 rounded-lg border p-4" aria-live="polite">
      <div
        role="progressbar"
        aria-label="Backup progress"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={running ? share : undefined}
        className="h-2 w-full overflow-hidden rounded-full bg-muted"
      >
        <div className="h-full rounded-full bg-primary" style={{ width: `${running ? share : 0}%` }} />
      </div>
      <span className="text-sm text-muted-foreground">{running ? progressText(progress) : "Starting…"}</span>
    </div>
  );
}
