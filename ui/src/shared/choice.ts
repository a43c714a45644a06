// The row a screen's detail panel shows: it follows the loaded list.
import { useEffect, useState } from "react";

/** The id the detail should follow: the current one while it is still listed, else the first row's, else none. */
export function followChoice(current: number | null, rows: readonly { id: number }[]): number | null {
  if (current !== null && rows.some((row) => row.id === current)) return current;
  return rows[0]?.id ?? null;
}

/**
 * The chosen row's id, moved by followChoice whenever the listed rows change (nothing happens before the
 * first answer). The screen chooses another row, or none, with the setter.
 */
export function useFollowedChoice(rows: readonly { id: number }[] | undefined) {
  const [chosen, setChosen] = useState<number | null>(null);
  const listed = rows?.map((row) => row.id).join(",");
  useEffect(() => {
    if (rows) setChosen((current) => followChoice(current, rows));
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the listed ids decide: a new answer with the same rows changes nothing
  }, [listed]);
  return [chosen, setChosen] as const;
}
