// Guards against late answers: an answer that arrives after the user chose another row (or left) is dropped.
import { useEffect, useRef } from "react";
import { createRequestSequence } from "./inFlight";

/** A ref that always holds the value of the last render: `selected.current !== id` after an await means "moved on". */
export function useLatest<T>(value: T) {
  const ref = useRef(value);
  ref.current = value;
  return ref;
}

/**
 * For a panel filled by a call that is not a query: `begin()` before the call, `isCurrent(ticket)` after it.
 * Leaving the screen makes every ticket stale.
 */
export function useLatestRequest() {
  const sequence = useRef(createRequestSequence()).current;
  useEffect(() => () => sequence.cancel(), [sequence]);
  return sequence;
}
