// The hook behind every writing button (save, pay, complete, delete): one press, one write.
import { useMutation, useQueryClient, type QueryKey } from "@tanstack/react-query";
import { useCallback, useRef } from "react";
import { toast } from "sonner";
import { errorText } from "../api";
import { createInFlightGuard } from "./inFlight";

export type MutationOutcome<T> = { ok: true; data: T } | { ok: false; error: unknown } | { ok: false; skipped: true };

export interface GuardedMutationOptions<TVars, TData> {
  mutationFn: (vars: TVars) => Promise<TData>;
  /** Queries to load afresh after a success (for example the list the record belongs to). */
  invalidates?: QueryKey[];
  /** A success toast, fixed or made from the answer. */
  successText?: string | ((data: TData, vars: TVars) => string);
  onSuccess?: (data: TData, vars: TVars) => void;
  /** Called on failure; by default the error's text is shown in an error toast. */
  onError?: (error: unknown, vars: TVars) => void;
}

/**
 * `run` starts the write unless one is running (a second press is refused synchronously, before React has
 * drawn the button disabled); `busy` is true while it runs: give it to the button's `disabled`.
 */
export function useGuardedMutation<TVars = void, TData = unknown>(options: GuardedMutationOptions<TVars, TData>) {
  const queryClient = useQueryClient();
  const guard = useRef(createInFlightGuard()).current;
  const latest = useRef(options);
  latest.current = options;
  const mutation = useMutation({ mutationFn: (vars: TVars) => latest.current.mutationFn(vars) });

  const run = useCallback(
    async (vars: TVars): Promise<MutationOutcome<TData>> => {
      const started = guard.run(() => mutation.mutateAsync(vars));
      if (!started) return { ok: false, skipped: true };
      const o = latest.current;
      try {
        const data = await started;
        await Promise.all((o.invalidates ?? []).map((queryKey) => queryClient.invalidateQueries({ queryKey })));
        if (o.successText) toast.success(typeof o.successText === "string" ? o.successText : o.successText(data, vars));
        o.onSuccess?.(data, vars);
        return { ok: true, data };
      } catch (error) {
        if (o.onError) o.onError(error, vars);
        else toast.error(errorText(error));
        return { ok: false, error };
      }
    },
    [guard, mutation, queryClient],
  );

  return { run, busy: mutation.isPending || guard.busy, error: mutation.error };
}
