// The hook behind every writing button (save, pay, complete, delete): one press, one write.
import { useMutation, useQueryClient, type QueryClient, type QueryKey } from "@tanstack/react-query";
import { useCallback, useRef, useState } from "react";
import { toast } from "sonner";
import { errorText } from "../api";
import { createInFlightGuard, nextTask } from "./inFlight";

export type MutationOutcome<T> = { ok: true; data: T } | { ok: false; error: unknown } | { ok: false; skipped: true };

export interface GuardedMutationOptions<TVars, TData> {
  mutationFn: (vars: TVars) => Promise<TData>;
  /** Queries to load afresh after a success (for example the list the record belongs to). */
  invalidates?: QueryKey[];
  /** A success toast, fixed or made from the answer. */
  successText?: string | ((data: TData, vars: TVars) => string);
  /** Clears, closes or refills the form; the button stays busy until it has run (and, when it answers a promise, settled). */
  onSuccess?: (data: TData, vars: TVars) => unknown;
  /** Called on failure; by default the error's text is shown in an error toast. */
  onError?: (error: unknown, vars: TVars) => void;
}

/**
 * One write and what follows it: the error toast (or onError) on a failure; on a success the invalidated queries
 * loaded afresh, the success toast and onSuccess settled, and a task for the reloaded answers to reach the screen.
 */
async function writeAndSettle<TVars, TData>(
  o: GuardedMutationOptions<TVars, TData>,
  vars: TVars,
  write: (vars: TVars) => Promise<TData>,
  queryClient: QueryClient,
): Promise<MutationOutcome<TData>> {
  let data: TData;
  try {
    data = await write(vars);
  } catch (error) {
    if (o.onError) o.onError(error, vars);
    else toast.error(errorText(error));
    return { ok: false, error };
  }
  await Promise.all((o.invalidates ?? []).map((queryKey) => queryClient.invalidateQueries({ queryKey })));
  try {
    if (o.successText) toast.success(typeof o.successText === "string" ? o.successText : o.successText(data, vars));
    await o.onSuccess?.(data, vars);
  } catch (error) {
    if (o.onError) o.onError(error, vars);
    else toast.error(errorText(error));
    return { ok: false, error };
  }
  await nextTask();
  return { ok: true, data };
}

/**
 * `run` starts the write unless one is running (a second press is refused synchronously, before React has
 * drawn the button disabled); `busy` is true from the press until the screen has moved on: the write has
 * answered, the invalidated queries have loaded afresh and reached the screen, and `onSuccess` has cleared or
 * closed the form. Give it to the button's `disabled`: a form still showing what was just written can never
 * be sent a second time.
 */
export function useGuardedMutation<TVars = void, TData = unknown>(options: GuardedMutationOptions<TVars, TData>) {
  const queryClient = useQueryClient();
  const guard = useRef(createInFlightGuard()).current;
  const [running, setRunning] = useState(false);
  const latest = useRef(options);
  latest.current = options;
  const mutation = useMutation({ mutationFn: (vars: TVars) => latest.current.mutationFn(vars) });

  const run = useCallback(
    async (vars: TVars): Promise<MutationOutcome<TData>> => {
      const started = guard.run(async (): Promise<MutationOutcome<TData>> => {
        setRunning(true);
        try {
          return await writeAndSettle(latest.current, vars, mutation.mutateAsync, queryClient);
        } finally {
          setRunning(false);
        }
      });
      return started ?? { ok: false, skipped: true };
    },
    [guard, mutation, queryClient],
  );

  return { run, busy: running || mutation.isPending || guard.busy, error: mutation.error };
}

export interface GuardedRowMutationOptions<TVars, TData, Row> extends GuardedMutationOptions<TVars, TData> {
  /** The row a write belongs to. */
  rowOf: (vars: TVars) => Row;
}

/**
 * The same for the writing buttons of a list's rows (a row's switch, its "Save Count"): each row takes one
 * press at a time, refused synchronously like `run` above, while the other rows stay free, so that saves of
 * several rows run side by side. `busyRow(row)` is true from the row's press until the screen has moved on.
 */
export function useGuardedRowMutation<TVars, TData, Row>(options: GuardedRowMutationOptions<TVars, TData, Row>) {
  const queryClient = useQueryClient();
  const inFlight = useRef(new Set<Row>()).current;
  const [busyRows, setBusyRows] = useState<ReadonlySet<Row>>(() => new Set());
  const latest = useRef(options);
  latest.current = options;
  const mutation = useMutation({ mutationFn: (vars: TVars) => latest.current.mutationFn(vars) });

  const run = useCallback(
    async (vars: TVars): Promise<MutationOutcome<TData>> => {
      const row = latest.current.rowOf(vars);
      if (inFlight.has(row)) return { ok: false, skipped: true };
      inFlight.add(row);
      setBusyRows((rows) => new Set(rows).add(row));
      try {
        return await writeAndSettle(latest.current, vars, mutation.mutateAsync, queryClient);
      } finally {
        inFlight.delete(row);
        setBusyRows((rows) => {
          const next = new Set(rows);
          next.delete(row);
          return next;
        });
      }
    },
    [inFlight, mutation, queryClient],
  );

  return { run, busyRow: (row: Row) => busyRows.has(row) };
}
