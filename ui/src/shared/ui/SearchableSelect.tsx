import { useMemo, useRef, useState, type KeyboardEvent } from "react";
import { Popover } from "radix-ui";
import { Check, ChevronDown } from "lucide-react";
import { keepPreviousData, useQuery, type QueryKey } from "@tanstack/react-query";
import { useDebouncedValue } from "../useDebounced";
import { SERVER_SEARCH_DELAY_MS } from "../useListScreen";
import { cn } from "./cn";

export interface SelectOption {
  value: string;
  label: string;
  keywords?: string;
  disabled?: boolean;
}

/** How many matching options the open list draws at most. */
export const SHOWN_OPTIONS = 100;

/** At most SHOWN_OPTIONS options matching a text, in the back end's order, and how many match in all. */
export interface FoundOptions {
  options: SelectOption[];
  total: number;
}

/**
 * Options that the back end finds as the user types (a list too long to load whole): asked once the typing
 * pauses, under the key of the text's read (made from a factory of api/queries), so an answer to an older text
 * is never shown.
 */
export interface OptionSearch {
  query: (search: string) => { queryKey: QueryKey; queryFn: () => Promise<FoundOptions> };
}

/** The options whose label and keywords (or value) contain the trimmed, lower-cased search text. */
export function filterOptions(options: readonly SelectOption[], search: string): SelectOption[] {
  const needle = search.trim().toLowerCase();
  if (needle === "") return [...options];
  return options.filter((option) =>
    `${option.label} ${option.keywords ?? option.value}`.toLowerCase().includes(needle),
  );
}

export function SearchableSelect({
  value,
  onChange,
  options,
  placeholder = "Select an option",
  searchPlaceholder = "Type to search...",
  emptyLabel = "No results found.",
  disabled = false,
  showSearch = true,
  side = "bottom",
  id,
  "aria-label": ariaLabel,
  "aria-invalid": ariaInvalid,
  "aria-describedby": ariaDescribedBy,
  found,
  selectedLabel,
}: {
  value: string;
  onChange: (value: string) => void;
  /** The options at hand; with `found`, those the back end finds follow them. */
  options: SelectOption[];
  found?: OptionSearch;
  /** The chosen value's label when it is none of the options at hand (an option found earlier). */
  selectedLabel?: string;
  placeholder?: string;
  searchPlaceholder?: string;
  emptyLabel?: string;
  disabled?: boolean;
  showSearch?: boolean;
  side?: "top" | "bottom";
  /** The trigger's id, so that a field label can name it. */
  id?: string;
  "aria-label"?: string;
  "aria-invalid"?: boolean;
  "aria-describedby"?: string;
}) {
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState("");
  const searchRef = useRef<HTMLInputElement>(null);
  const asked = useDebouncedValue(search.trim(), SERVER_SEARCH_DELAY_MS);
  const foundRead = found?.query(asked);
  const foundQuery = useQuery({
    queryKey: foundRead?.queryKey ?? ["options", asked],
    queryFn: foundRead?.queryFn,
    enabled: open && found !== undefined,
    placeholderData: keepPreviousData,
  });
  const foundOptions = found && open ? foundQuery.data : undefined;
  const selected =
    options.find((option) => option.value === value) ??
    foundOptions?.options.find((option) => option.value === value) ??
    (selectedLabel !== undefined && value !== "" ? { value, label: selectedLabel } : undefined);
  // A list of thousands (every item of a big shop) draws its first matches only; typing narrows it.
  const atHand = useMemo(() => (open ? filterOptions(options, search) : []), [open, options, search]);
  const matching = foundOptions ? [...atHand, ...foundOptions.options] : atHand;
  const matchCount = foundOptions ? atHand.length + foundOptions.total : matching.length;
  const visible = matching.length > SHOWN_OPTIONS ? matching.slice(0, SHOWN_OPTIONS) : matching;

  const choose = (option: SelectOption) => {
    if (option.disabled) return;
    onChange(option.value);
    setOpen(false);
  };
  const onOptionKey = (event: KeyboardEvent, option: SelectOption) => {
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      choose(option);
    }
  };

  return (
    <Popover.Root
      open={open}
      onOpenChange={(next) => {
        setOpen(next);
        if (next) setSearch("");
      }}
    >
      <Popover.Trigger asChild disabled={disabled}>
        <button
          type="button"
          id={id}
          aria-label={ariaLabel}
          aria-invalid={ariaInvalid}
          aria-describedby={ariaDescribedBy}
          className="flex h-8 w-full items-center justify-between gap-2 rounded-md border border-input bg-transparent px-3 text-sm shadow-sm disabled:opacity-50"
        >
          <span className={cn("truncate", !selected && "text-muted-foreground")}>{selected?.label ?? placeholder}</span>
          <ChevronDown className={cn("size-4 shrink-0 opacity-60 transition-transform", open && "rotate-180")} />
        </button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          side={side}
          align="start"
          sideOffset={4}
          className="z-50 w-[var(--radix-popover-trigger-width)] min-w-40 rounded-md border bg-popover p-1 text-popover-foreground shadow-md"
          onOpenAutoFocus={(event) => {
            if (!showSearch) return;
            event.preventDefault();
            searchRef.current?.focus();
            searchRef.current?.select();
          }}
        >
          {showSearch ? (
            <input
              ref={searchRef}
              value={search}
              onChange={(event) => setSearch(event.target.value)}
              placeholder={searchPlaceholder}
              className="mb-1 h-8 w-full rounded-sm border-b bg-transparent px-2 text-sm outline-none"
            />
          ) : null}
          <div role="listbox" className="max-h-56 overflow-y-auto">
            {visible.length === 0 ? (
              <div className="px-2 py-1.5 text-sm text-muted-foreground">{emptyLabel}</div>
            ) : (
              visible.map((option) => (
                <div
                  key={option.value}
                  role="option"
                  tabIndex={option.disabled ? -1 : 0}
                  aria-selected={option.value === value}
                  aria-disabled={option.disabled}
                  onClick={() => choose(option)}
                  onKeyDown={(event) => onOptionKey(event, option)}
                  className={cn(
                    "flex cursor-pointer items-center justify-between rounded-sm px-2 py-1.5 text-sm outline-none hover:bg-accent focus:bg-accent",
                    option.disabled && "pointer-events-none opacity-40",
                  )}
                >
                  {option.label}
                  {option.value === value ? <Check className="size-4" /> : null}
                </div>
              ))
            )}
            {matchCount > visible.length ? (
              <div className="px-2 py-1.5 text-xs text-muted-foreground">
                {visible.length} of {matchCount} shown. Type to narrow the list.
              </div>
            ) : null}
          </div>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
