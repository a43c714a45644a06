// Small hooks of the service and settings screens: a list loaded whole, and a one-press action guard.
import { useCallback, useEffect, useRef, useState } from "react";
import { toast } from "sonner";

/**
 * A list loaded whole from the back end. A failed load shows its fixed text and keeps the rows shown; an answer
 * that arrives after a newer load started, or after the screen was left, is dropped.
 */
export function useLoadedList<Row>(load: () => Promise<Row[]>, failureText: string, initiallyLoading = true) {
  const [rows, setRows] = useState<Row[]>([]);
  const [loading, setLoading] = useState(initiallyLoading);
  const [loaded, setLoaded] = useState(false);
  const sequence = useRef(0);
  const mounted = useRef(true);
  const loadRef = useRef(load);
  loadRef.current = load;

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const reload = useCallback(async (): Promise<boolean> => {
    const mine = ++sequence.current;
    setLoading(true);
    try {
      const fresh = await loadRef.current();
      if (!mounted.current || mine !== sequence.current) return false;
      setRows(fresh);
      setLoaded(true);
      return true;
    } catch (error) {
      console.error(failureText, error);
      if (mounted.current && mine === sequence.current) toast.error(failureText);
      return false;
    } finally {
      if (mounted.current && mine === sequence.current) setLoading(false);
    }
  }, [failureText]);

  return { rows, setRows, loading, loaded, reload };
}

/** Loads once when the screen opens. */
export function useOnOpen(run: () => void) {
  const ran = useRef(false);
  useEffect(() => {
    if (ran.current) return;
    ran.current = true;
    run();
  });
}

/**
 * One press per action: the in-flight flag is set synchronously before the first await, so a second click
 * that arrives before the re-render disabled the button does nothing.
 */
export function useGuardedAction() {
  const inFlight = useRef(false);
  const [busy, setBusy] = useState(false);
  const run = useCallback(async (action: () => Promise<void>) => {
    if (inFlight.current) return;
    inFlight.current = true;
    setBusy(true);
    try {
      await action();
    } finally {
      inFlight.current = false;
      setBusy(false);
    }
  }, []);
  return { busy, run };
}
