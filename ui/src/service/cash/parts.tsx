// Pieces shared by the two cash screens: the figure boxes, the period of the drawer figures and its choice.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { cashPeriodTotalsQuery } from "../../api/queries";
import type { CashPeriodTotals } from "../../api/types";
import { formatMoney } from "../../shared/format";
import type { DayRange } from "../../shared/dateRange";
import { useFailureToast } from "../../shared/query";
import { cn } from "../../shared/ui/cn";
import { DateRangePicker } from "../../shared/ui/DateRangePicker";
import { Button } from "../../shared/ui/primitives";
import { PERIOD_PRESETS, periodRange, shownPeriod, type PeriodKey } from "../period";

export type FigureTone = "plain" | "green" | "amber" | "red";

const TONES: Record<FigureTone, string> = {
  plain: "",
  green: "text-emerald-700 dark:text-emerald-400",
  amber: "text-amber-700 dark:text-amber-400",
  red: "text-red-600 dark:text-red-400",
};

/** The text colour of a tone, for figures shown outside a FigureBox. */
export function toneText(tone: FigureTone): string {
  return TONES[tone];
}

export function FigureBox({ label, value, tone = "plain" }: { label: string; value: string; tone?: FigureTone }) {
  return (
    <div className="min-w-0 rounded-lg border bg-muted/30 p-3" role="group" aria-label={label}>
      <div className="text-xs text-muted-foreground">{label}</div>
      <div className={cn("mt-1 text-sm font-bold tabular-nums [overflow-wrap:anywhere]", TONES[tone])} title={value}>
        {value}
      </div>
    </div>
  );
}

/** What the expected cash is made of, each part of the range on its own line, and which records count. */
export function ExpectedCashLines({ totals }: { totals: CashPeriodTotals }) {
  const parts: Array<[string, string, number]> = [
    ["Cash sales (paid less change)", "+", totals.cash_sales_total],
    ["Cash refunds", "-", totals.cash_refunds_total],
    ["Exchange cash paid out", "-", totals.exchange_cash_total],
    ["Pay-ins", "+", totals.pay_in_total],
    ["Pay-outs", "-", totals.pay_out_total],
  ];
  return (
    <div className="rounded-lg border p-3 text-sm" data-testid="expected-cash-lines">
      <div className="mb-1 text-xs font-medium">Expected cash is made of</div>
      <dl className="space-y-1">
        {parts.map(([label, sign, amount]) => (
          <div key={label} className="flex justify-between gap-2" role="group" aria-label={label}>
            <dt className="text-muted-foreground">{label}</dt>
            <dd className="tabular-nums whitespace-nowrap">
              {sign} {formatMoney(amount)}
            </dd>
          </div>
        ))}
      </dl>
      <p className="mt-2 text-xs text-muted-foreground">
        Counted as cash: sales paid with the cash method, refunds and exchanges of those sales (on the day they were
        made), and every pay-in and pay-out. Sales paid by other methods, and their refunds and exchanges, are not.
      </p>
    </div>
  );
}

/** The drawer figures of a range, summed by the back end over every row of its Manila days (not a loaded page). */
export function useCashTotals(range: DayRange, failureText: string) {
  const totals = useQuery(cashPeriodTotalsQuery(range));
  useFailureToast(totals, failureText);
  return totals;
}

export interface Period {
  range: DayRange;
  /** The preset shown as chosen: the one chosen while the range is still its range, else "custom". */
  active: PeriodKey;
  choose(key: Exclude<PeriodKey, "custom">): void;
  pick(range: DayRange): void;
}

/** The period of a screen's figures over a range the screen keeps (its own, or its list's); today at first. */
export function usePeriod(range: DayRange, setRange: (range: DayRange) => void): Period {
  const [chosen, setChosen] = useState<PeriodKey>("today");
  return {
    range,
    active: shownPeriod(chosen, range),
    choose: (key) => {
      setChosen(key);
      setRange(periodRange(key));
    },
    pick: (picked) => {
      setChosen("custom");
      setRange(picked);
    },
  };
}

/** The preset buttons, and the range picker where the screen has no other. */
export function PeriodChoice({ period, picker = false, className }: { period: Period; picker?: boolean; className?: string }) {
  const buttons = (
    <div className="flex flex-wrap gap-1">
      {PERIOD_PRESETS.map((preset) => (
        <Button
          key={preset.key}
          size="sm"
          variant={period.active === preset.key ? "default" : "outline"}
          aria-pressed={period.active === preset.key}
          onClick={() => period.choose(preset.key)}
        >
          {preset.label}
        </Button>
      ))}
    </div>
  );
  if (!picker) return buttons;
  return (
    <div className={cn("flex flex-col gap-2", className)}>
      {buttons}
      <DateRangePicker value={period.range} onChange={period.pick} />
    </div>
  );
}
