// Small pieces the owner's catalog screens share: labelled fields, the number box, hint buttons, the
// one-press guard, the list view state and the screens' data client.
import {
  forwardRef,
  useCallback,
  useId,
  useMemo,
  useRef,
  useState,
  type InputHTMLAttributes,
  type ReactNode,
} from "react";
import { Popover } from "radix-ui";
import { CircleHelp } from "lucide-react";
import { createInFlightGuard } from "../shared/inFlight";
import { cn } from "../shared/ui/cn";
import { Input, Label } from "../shared/ui/primitives";
import {
  clampPage,
  DEFAULT_PAGE_SIZE,
  NEUTRAL_SORT,
  nextSort,
  pageRows,
  sortRows,
  type SortAccessors,
  type SortState,
} from "../shared/table";

/** A label tied to its control, with an optional hint button and the error of the field under it. */
export function Field({
  label,
  hint,
  error,
  className,
  children,
}: {
  label: string;
  hint?: string;
  error?: string;
  className?: string;
  children: (props: { id: string; "aria-invalid"?: boolean; "aria-describedby"?: string }) => ReactNode;
}) {
  const id = useId();
  const errorId = `${id}-error`;
  return (
    <div className={cn("space-y-1.5", className)}>
      <div className="flex items-center gap-1.5">
        <Label htmlFor={id}>{label}</Label>
        {hint ? <HintButton hint={hint} /> : null}
      </div>
      {children({ id, "aria-invalid": error ? true : undefined, "aria-describedby": error ? errorId : undefined })}
      {error ? (
        <p id={errorId} role="alert" className="text-xs font-medium text-destructive">
          {error}
        </p>
      ) : null}
    </div>
  );
}

/**
 * A number box that keeps exactly what was typed (a webview number input reports "1,250" as empty); the
 * form reads the text with readNumberText and refuses what is not a number.
 */
export const NumberBox = forwardRef<HTMLInputElement, Omit<InputHTMLAttributes<HTMLInputElement>, "type">>(
  function NumberBox({ className, ...props }, ref) {
    return (
      <Input
        ref={ref}
        type="text"
        inputMode="decimal"
        autoComplete="off"
        className={cn("tabular-nums aria-[invalid=true]:border-destructive", className)}
        {...props}
      />
    );
  },
);

/** A small round question-mark button: the hint shows on hover or focus, and on a tap or click. */
export function HintButton({ hint }: { hint: string }) {
  const [open, setOpen] = useState(false);
  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Popover.Trigger asChild>
        <button
          type="button"
          aria-label={hint}
          className="inline-flex size-4 items-center justify-center rounded-full text-muted-foreground hover:text-foreground focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring"
          onClick={(event) => {
            // A tap or click always shows the hint (a tap also sends the hover that already opened it).
            event.preventDefault();
            setOpen(true);
          }}
          onMouseEnter={() => setOpen(true)}
          onMouseLeave={() => setOpen(false)}
          onFocus={() => setOpen(true)}
          onBlur={() => setOpen(false)}
        >
          <CircleHelp className="size-4" />
        </button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          side="top"
          sideOffset={6}
          onOpenAutoFocus={(event) => event.preventDefault()}
          className="z-50 max-w-xs rounded-md border bg-popover px-3 py-2 text-xs text-popover-foreground shadow-md"
        >
          {hint}
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}

/** A checkbox with its visible text as the label (or a separate accessible name). */
export function CheckField({
  label,
  accessibleName,
  checked,
  onChange,
  disabled,
}: {
  label: string;
  accessibleName?: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
  disabled?: boolean;
}) {
  return (
    <label className="flex items-center gap-2 text-sm">
      <input
        type="checkbox"
        className="size-4 accent-primary"
        checked={checked}
        disabled={disabled}
        aria-label={accessibleName}
        onChange={(event) => onChange(event.target.checked)}
      />
      <span>{label}</span>
    </label>
  );
}

/**
 * One press per writing button: the guard is taken synchronously, before the first await, so a second click
 * arriving before the re-render (which disables the button) does nothing.
 */
export function useOnePress(): [boolean, <T>(action: () => Promise<T>) => Promise<T | undefined>] {
  const guard = useRef(createInFlightGuard()).current;
  const [busy, setBusy] = useState(false);
  const run = useCallback(
    async <T,>(action: () => Promise<T>): Promise<T | undefined> => {
      const started = guard.run(async () => {
        setBusy(true);
        try {
          return await action();
        } finally {
          setBusy(false);
        }
      });
      return started === undefined ? undefined : await started;
    },
    [guard],
  );
  return [busy, run];
}

/** The same guard keyed by row: each row's button takes one press, other rows stay free. */
export function useOnePressPerRow(): [number | null, (rowId: number, action: () => Promise<void>) => Promise<void>] {
  const inFlight = useRef(new Set<number>());
  const [busyRow, setBusyRow] = useState<number | null>(null);
  const run = useCallback(async (rowId: number, action: () => Promise<void>) => {
    if (inFlight.current.has(rowId)) return;
    inFlight.current.add(rowId);
    setBusyRow(rowId);
    try {
      await action();
    } finally {
      inFlight.current.delete(rowId);
      setBusyRow((current) => (current === rowId ? null : current));
    }
  }, []);
  return [busyRow, run];
}

/** Search, sort and page of a loaded list. */
export function useListView<Row>(
  rows: readonly Row[],
  filter: (rows: readonly Row[], search: string) => Row[],
  accessors: SortAccessors<Row>,
  initialPageSize = DEFAULT_PAGE_SIZE,
) {
  const [search, setSearch] = useState("");
  const [sort, setSort] = useState<SortState>(NEUTRAL_SORT);
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(initialPageSize);
  const sorted = useMemo(() => sortRows(filter(rows, search), sort, accessors), [rows, search, sort, filter, accessors]);
  const current = clampPage(page, sorted.length, pageSize);
  return {
    search,
    setSearch,
    sort,
    onSort: (key: string) => setSort((state) => nextSort(state, key)),
    page: current,
    setPage,
    pageSize,
    setPageSize,
    total: sorted.length,
    shown: pageRows(sorted, current, pageSize),
  };
}
