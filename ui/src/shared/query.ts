// The data layer's settings: every screen loads afresh when it mounts and nothing is served from a cache.
import { QueryClient } from "@tanstack/react-query";
import { useEffect } from "react";
import { toast } from "sonner";
import { errorText } from "../api";

/**
 * Queries are stale at once and dropped as soon as no screen shows them, so a screen that mounts again
 * starts from its loading state and shows what the back end answers now. Calls are local and a failure is
 * reported at once, so nothing is retried; a write is never repeated on its own.
 */
export function createQueryClient(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: {
        staleTime: 0,
        gcTime: 0,
        refetchOnMount: "always",
        refetchOnWindowFocus: false,
        refetchOnReconnect: false,
        retry: false,
      },
      mutations: { retry: false },
    },
  });
}

/** Writes each failure of a query once to the console under `label` (a read whose failure the screen shows no toast for). */
export function useFailureLog(query: { error: unknown; errorUpdatedAt: number }, label: string): void {
  const { error, errorUpdatedAt } = query;
  useEffect(() => {
    if (!errorUpdatedAt || error == null) return;
    console.error(label, error);
    // Only a new failure (a new time stamp) is written again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [errorUpdatedAt]);
}

/**
 * Reports each failure of a query once: an error toast with the screen's fixed text (or the error's own
 * text when none is given) and the error on the console. The rows already shown stay.
 */
export function useFailureToast(
  query: { error: unknown; errorUpdatedAt: number },
  text?: string,
  consoleLabel = "Failed to load",
): void {
  const { error, errorUpdatedAt } = query;
  useEffect(() => {
    if (!errorUpdatedAt || error == null) return;
    console.error(consoleLabel, error);
    toast.error(text ?? errorText(error));
    // eslint-disable-next-line react-hooks/exhaustive-deps -- only a new failure (a new time stamp) reports again
  }, [errorUpdatedAt]);
}
