// Guards against late answers: an answer that arrives after the user chose another row (or left) is dropped.
import { useRef } from "react";

/** A ref that always holds the value of the last render: `selected.current !== id` after an await means "moved on". */
export function useLatest<T>(value: T) {
  const ref = useRef(value);
  ref.current = value;
  return ref;
}
