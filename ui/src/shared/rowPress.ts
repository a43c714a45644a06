// One press per row: each row's writing button takes one press at a time, the other rows stay free.
import { useCallback, useRef, useState } from "react";
import { nextTask } from "./inFlight";

export function useRowPress<Key>(): [Key | null, (key: Key, action: () => Promise<void>) => Promise<void>] {
  const inFlight = useRef(new Set<Key>());
  const [busyKey, setBusyKey] = useState<Key | null>(null);
  const run = useCallback(async (key: Key, action: () => Promise<void>) => {
    // Taken synchronously, before the first await: a second click before the re-render does nothing.
    if (inFlight.current.has(key)) return;
    inFlight.current.add(key);
    setBusyKey(key);
    // The action ends once its row shows the answer (it awaits the reload); the row is free after that.
    try {
      await action();
      await nextTask();
    } finally {
      inFlight.current.delete(key);
      setBusyKey((current) => (current === key ? null : current));
    }
  }, []);
  return [busyKey, run];
}
