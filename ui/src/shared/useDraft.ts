// A copy of a loaded answer that the screen edits before saving it: every new answer (a load or a reload, even
// an unchanged one) starts the copy again from what the back end holds.
import { useState, type SetStateAction } from "react";

export interface LoadedAnswer<Data> {
  data: Data | undefined;
  /** The time of the last answer (TanStack Query's dataUpdatedAt): a new one starts the draft again. */
  dataUpdatedAt: number;
}

export function useDraft<Data, Draft>(loaded: LoadedAnswer<Data>, toDraft: (data: Data) => Draft, initial: Draft) {
  const [state, setState] = useState<{ loadedAt: number; draft: Draft }>({ loadedAt: 0, draft: initial });
  let current = state;
  if (loaded.data !== undefined && loaded.dataUpdatedAt !== state.loadedAt) {
    current = { loadedAt: loaded.dataUpdatedAt, draft: toDraft(loaded.data) };
    setState(current);
  }
  const setDraft = (next: SetStateAction<Draft>) =>
    setState((s) => ({ ...s, draft: typeof next === "function" ? (next as (d: Draft) => Draft)(s.draft) : next }));
  return [current.draft, setDraft] as const;
}
