import { useState } from "react";
import { Popover } from "radix-ui";
import { CalendarDays, ChevronLeft, ChevronRight } from "lucide-react";
import {
  WEEKDAY_HEADS,
  dateFromKey,
  localDayKey,
  monthGrid,
  pickDay,
  rangeHint,
  rangeLabel,
  type DayRange,
} from "../dateRange";
import { manilaToday } from "../manilaDay";
import { cn } from "./cn";
import { Button } from "./primitives";

const monthTitle = new Intl.DateTimeFormat("en-PH", { month: "long", year: "numeric" });

function MonthGrid({ year, month, range, onPick }: { year: number; month: number; range: DayRange; onPick: (key: string) => void }) {
  const days = monthGrid(year, month);
  const end = range.end === "" ? range.start : range.end;
  return (
    <div className="w-64">
      <div className="mb-2 text-center text-sm font-semibold">{monthTitle.format(new Date(year, month, 1, 12))}</div>
      <div className="grid grid-cols-7 gap-0.5 text-center text-xs">
        {WEEKDAY_HEADS.map((head) => (
          <div key={head} className="py-1 font-medium text-muted-foreground">
            {head}
          </div>
        ))}
        {days.map((day) => {
          const key = localDayKey(day);
          const inRange = range.start !== "" && key >= range.start && key <= end;
          const edge = key === range.start || key === range.end;
          return (
            <button
              key={key}
              type="button"
              onClick={() => onPick(key)}
              className={cn(
                "h-8 rounded-md text-sm",
                day.getMonth() !== month && "text-muted-foreground/50",
                inRange && "bg-muted",
                edge && "bg-primary text-primary-foreground",
                !edge && "hover:bg-accent",
              )}
            >
              {day.getDate()}
            </button>
          );
        })}
      </div>
    </div>
  );
}

export function DateRangePicker({
  value,
  onChange,
  placeholder = "Choose dates",
  side = "bottom",
}: {
  value: DayRange;
  onChange: (range: DayRange) => void;
  placeholder?: string;
  side?: "top" | "bottom";
}) {
  const [open, setOpen] = useState(false);
  const [shown, setShown] = useState(() => dateFromKey(manilaToday()));
  const move = (delta: number) => setShown((d) => new Date(d.getFullYear(), d.getMonth() + delta, 1, 12));
  const next = new Date(shown.getFullYear(), shown.getMonth() + 1, 1, 12);

  return (
    <Popover.Root
      open={open}
      onOpenChange={(isOpen) => {
        if (isOpen) setShown(dateFromKey(value.start !== "" ? value.start : manilaToday()));
        setOpen(isOpen);
      }}
    >
      <Popover.Trigger asChild>
        <Button variant="outline" size="sm">
          <CalendarDays />
          <span>{rangeLabel(value, placeholder)}</span>
          <span className="text-muted-foreground">Range</span>
        </Button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          side={side}
          align="start"
          sideOffset={6}
          className="z-50 max-w-[min(40rem,calc(100vw-2rem))] rounded-lg border bg-popover p-4 text-popover-foreground shadow-lg"
        >
          <p className="mb-3 text-xs text-muted-foreground">Pick a start date, then pick an end date.</p>
          <div className="flex items-start gap-2">
            <Button variant="ghost" size="icon" aria-label="Previous month" onClick={() => move(-1)}>
              <ChevronLeft />
            </Button>
            <div className="flex flex-col gap-4 sm:flex-row">
              {[shown, next].map((month) => (
                <MonthGrid
                  key={`${month.getFullYear()}-${month.getMonth()}`}
                  year={month.getFullYear()}
                  month={month.getMonth()}
                  range={value}
                  onPick={(key) => {
                    const picked = pickDay(value, key);
                    onChange(picked.range);
                    if (picked.done) setOpen(false);
                  }}
                />
              ))}
            </div>
            <Button variant="ghost" size="icon" aria-label="Next month" onClick={() => move(1)}>
              <ChevronRight />
            </Button>
          </div>
          <div className="mt-3 flex items-center justify-between border-t pt-3 text-xs">
            <span className="text-muted-foreground">{rangeHint(value)}</span>
            <div className="flex gap-2">
              <Button variant="outline" size="sm" onClick={() => onChange({ start: "", end: "" })}>
                Clear
              </Button>
              <Button size="sm" onClick={() => setOpen(false)}>
                Done
              </Button>
            </div>
          </div>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
