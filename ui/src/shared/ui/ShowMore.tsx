// Long card lists draw a first batch and add more on request, so a shop of thousands of items never puts
// them all on the page at once.
import { useState } from "react";
import { Button } from "./primitives";
import { cn } from "./cn";

export const REVEAL_STEP = 60;

/**
 * The first `count` rows, the rest on request; the count starts again whenever `resetKey` changes (a new
 * search or category), not when the rows only change inside (a saved switch).
 */
export function useRevealed<Row>(rows: readonly Row[], resetKey: string, step = REVEAL_STEP) {
  const [reveal, setReveal] = useState({ key: resetKey, count: step });
  const count = reveal.key === resetKey ? reveal.count : step;
  return {
    shown: rows.length > count ? rows.slice(0, count) : rows,
    hidden: Math.max(0, rows.length - count),
    showMore: () => setReveal({ key: resetKey, count: count + step }),
  };
}

/** The button under a revealed list; nothing when every row is shown. */
export function ShowMoreButton({ hidden, onClick, className, step = REVEAL_STEP }: { hidden: number; onClick: () => void; className?: string; step?: number }) {
  if (hidden <= 0) return null;
  return (
    <Button type="button" variant="outline" className={cn("w-full", className)} onClick={onClick}>
      Show {Math.min(step, hidden)} more ({hidden} not shown)
    </Button>
  );
}
