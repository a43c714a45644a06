// The hook behind every writing button (save, pay, complete, delete): one press, one write.
import { useMutation, useQueryClient, type QueryKey } from "@tanstack/react-query";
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
        const o = latest.current;
        try {
          let data: TData;
          try {
            data = await mutation.mutateAsync(vars);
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
