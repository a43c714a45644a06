// A small round question-mark button beside a label: the hint shows on hover or focus, and on a tap or click.
import { useState } from "react";
import { Popover } from "radix-ui";
import { CircleHelp } from "lucide-react";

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

/** A section's caption with its hint button. */
export function HintedCaption({ text, hint }: { text: string; hint: string }) {
  return (
    <div className="flex items-center gap-1.5">
      <span className="text-sm font-medium">{text}</span>
      <HintButton hint={hint} />
    </div>
  );
}
