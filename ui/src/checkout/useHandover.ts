// A hand-over into the cart named by the address (a kiosk order from the queue, a held order): loaded once.
import { useEffect, useRef } from "react";
import { toast } from "sonner";
import { errorText } from "../api";
import { useLatest } from "../shared/latest";

/**
 * Loads the hand-over named by `key` (null: none, or not yet) once: `load` reads it, `apply` checks it (throwing
 * the text the cashier is shown) and puts it into the cart. A key loaded or loading already is not loaded again;
 * a newer key drops the older one's answer. Once the answer is applied or refused, `settled` runs (the screen
 * clears the address).
 */
export function useHandover<T>(key: string | null, load: () => Promise<T>, apply: (value: T) => void, settled: () => void) {
  const latest = useLatest({ load, apply, settled });
  const keys = useRef<{ loaded: string | null; inFlight: string | null }>({ loaded: null, inFlight: null });
  useEffect(() => {
    if (key === null || key === keys.current.loaded || key === keys.current.inFlight) return;
    keys.current.inFlight = key;
    const current = () => keys.current.inFlight === key;
    void (async () => {
      try {
        const value = await latest.current.load();
        if (!current()) return;
        latest.current.apply(value);
        keys.current.loaded = key;
      } catch (error) {
        if (!current()) return;
        toast.error(errorText(error));
      }
      if (!current()) return;
      keys.current.inFlight = null;
      latest.current.settled();
    })();
  }, [key, latest]);
}
