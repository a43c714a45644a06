// End-of-day drawer count against the cash sales of a period, and the saved counts.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { toast } from "sonner";
import { createCashCount, getCashPeriodTotals, listCashCounts } from "../../api";
import type { CashCount } from "../../api/types";
import { NumberInput } from "../../shared/form";
import { formatDateTime, formatMoney } from "../../shared/format";
import type { DayRange } from "../../shared/dateRange";
import { useGuardedMutation } from "../../shared/mutation";
import { commandKey, useFailureToast } from "../../shared/query";
import { eachOnItsOwn } from "../../shared/search";
import { useListScreen } from "../../shared/useListScreen";
import { cn } from "../../shared/ui/cn";
import { DateRangePicker } from "../../shared/ui/DateRangePicker";
import { ListTable, type ListColumn } from "../../shared/ui/ListTable";
import { Button, Label } from "../../shared/ui/primitives";
import { LabeledField, ListSection, TextArea, TitledCard } from "../../shared/ui/sections";
import { PageHeader } from "../../shared/ui/table";
import { PERIOD_PRESETS, periodRange, type PeriodKey } from "../period";
import { readAmountText } from "../../shared/centavos";
import {
  billCount,
  CASH_DENOMINATIONS,
  cashCountFigures,
  cashCountInput,
  countFieldErrors,
  hasCountErrors,
  varianceTone,
  type BillCounts,
  type CashCountInputRecord,
} from "./cashMath";
import { FigureBox, PeriodButtons, toneText, type FigureTone } from "./parts";

const VARIANCE_TONE: Record<ReturnType<typeof varianceTone>, FigureTone> = { negative: "red", positive: "amber", even: "green" };
/** The back end's drawer figures of a range: every cash sale of it, however many. */
const cashTotalsKey = (range: DayRange) => commandKey("get_cash_period_totals", { start: range.start, end: range.end });
const COUNTS_KEY = commandKey("list_cash_counts", { limit: 100 });

const COLUMNS: ListColumn<CashCount>[] = [
  {
    key: "created_at",
    label: "Counted",
    sortable: true,
    className: "whitespace-nowrap",
    cell: (row) => (
      <>
        {formatDateTime(row.created_at)}
        {row.notes ? <div className="text-xs text-muted-foreground">{row.notes}</div> : null}
      </>
    ),
  },
  { key: "expected_amount", label: "Expected", sortable: true, align: "right", className: "tabular-nums whitespace-nowrap", cell: (row) => formatMoney(row.expected_amount) },
  { key: "actual_amount", label: "Actual", sortable: true, align: "right", className: "tabular-nums whitespace-nowrap", cell: (row) => formatMoney(row.actual_amount) },
  {
    key: "variance_amount",
    label: "Variance",
    sortable: true,
    align: "right",
    className: "tabular-nums whitespace-nowrap",
    cell: (row) => (
      <span className={cn("font-semibold", toneText(VARIANCE_TONE[varianceTone(row.variance_amount)]))}>{formatMoney(row.variance_amount)}</span>
    ),
  },
];

export function CashCountScreen() {
  const counts = useQuery({ queryKey: COUNTS_KEY, queryFn: () => listCashCounts(100) });
  useFailureToast(counts, "Failed to load saved cash counts.");
  const list = useListScreen(counts.data, {
    // Notes or the stored stamp each on their own (a search never spans the two).
    searchFields: (row) => [eachOnItsOwn(row.notes, row.created_at)],
    sortAccessors: {
      created_at: (row) => row.created_at,
      expected_amount: (row) => row.expected_amount,
      actual_amount: (row) => row.actual_amount,
      variance_amount: (row) => row.variance_amount,
    },
    initialPageSize: 10,
  });

  const [period, setPeriod] = useState<PeriodKey>("today");
  const [range, setRange] = useState<DayRange>(() => periodRange("today"));
  const [countedTotal, setCountedTotal] = useState("");
  const [billTexts, setBillTexts] = useState<Record<number, string>>({});
  const [notes, setNotes] = useState("");

  const totals = useQuery({
    queryKey: cashTotalsKey(range),
    queryFn: () => getCashPeriodTotals(range.start, range.end),
  });
  useFailureToast(totals, "Failed to load recent sales.");
  const bills: BillCounts = Object.fromEntries(CASH_DENOMINATIONS.map((value) => [value, billCount(billTexts[value] ?? "")]));
  const errors = countFieldErrors(countedTotal, billTexts);
  const figures = cashCountFigures(totals.data?.cash_sales_total ?? 0, countedTotal, bills);
  const tone = VARIANCE_TONE[varianceTone(figures.variance)];

  const save = useGuardedMutation({
    mutationFn: (input: CashCountInputRecord) => createCashCount(input),
    invalidates: [COUNTS_KEY],
    onSuccess: () => {
      setNotes("");
      setBillTexts({});
      setCountedTotal("");
      toast.success("Cash count saved.");
    },
  });

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title="Cash Count" description="Enter the cash counted in the drawer and compare it with the cash sales for the same date." />
      <div className="grid gap-6 xl:grid-cols-[minmax(0,6fr)_minmax(0,7fr)]">
        <TitledCard
          title="Count the drawer"
          description="The expected amount is based on cash sales from the date range you choose below."
          contentClassName="flex flex-col gap-4"
        >
          <div className="grid grid-cols-3 gap-2">
            <FigureBox label="Expected Cash" value={totals.data ? formatMoney(figures.expected) : "Loading..."} />
            <FigureBox label="Actual Count" value={formatMoney(figures.actual)} />
            <FigureBox label="Variance" value={formatMoney(figures.variance)} tone={tone} />
          </div>
          <div className="flex flex-col gap-2 rounded-lg border p-3">
            <PeriodButtons
              presets={PERIOD_PRESETS}
              active={period}
              onChoose={(key) => {
                setPeriod(key);
                setRange(periodRange(key));
              }}
            />
            <DateRangePicker
              value={range}
              onChange={(picked) => {
                setPeriod("custom");
                setRange(picked);
              }}
            />
          </div>
          <LabeledField id="cash-count-total" label="Cash counted total">
            <NumberInput
              id="cash-count-total"
              placeholder="Type the total cash counted"
              value={countedTotal}
              onValueChange={setCountedTotal}
              aria-invalid={errors.total ? true : undefined}
              aria-describedby={errors.total ? "cash-count-total-error cash-count-total-help" : "cash-count-total-help"}
            />
            {errors.total ? (
              <p id="cash-count-total-error" className="text-xs font-medium text-destructive">
                {errors.total}
              </p>
            ) : null}
            <p id="cash-count-total-help" className="text-xs text-muted-foreground">
              Type the full amount counted in the drawer. The bill rows below are optional.
            </p>
          </LabeledField>
          <div className="grid grid-cols-2 gap-x-10 gap-y-2">
            {CASH_DENOMINATIONS.map((value) => {
              const id = `cash-count-bill-${value}`;
              const error = errors.bills[value];
              return (
                <div key={value} className="flex flex-col gap-1">
                  <div className="flex items-center gap-2">
                    <Label htmlFor={id} className="w-24 shrink-0 text-xs">
                      {formatMoney(value)}
                    </Label>
                    <NumberInput
                      id={id}
                      rules={{ integer: true }}
                      placeholder="0"
                      className="h-8"
                      value={billTexts[value] ?? ""}
                      onValueChange={(text) => setBillTexts((texts) => ({ ...texts, [value]: text }))}
                      onBlur={() => {
                        // A count of 0 or less shows as empty; text that is not a number stays for the cashier to mend.
                        const count = readAmountText(billTexts[value] ?? "");
                        if (Number.isFinite(count) && count <= 0) setBillTexts((texts) => ({ ...texts, [value]: "" }));
                      }}
                      aria-invalid={error ? true : undefined}
                      aria-describedby={error ? `${id}-error` : undefined}
                    />
                    <span className="w-24 shrink-0 text-right text-xs tabular-nums text-muted-foreground">
                      {formatMoney(value * (bills[value] ?? 0))}
                    </span>
                  </div>
                  {error ? (
                    <p id={`${id}-error`} className="text-xs font-medium text-destructive">
                      {error}
                    </p>
                  ) : null}
                </div>
              );
            })}
          </div>
          <p className="text-xs text-muted-foreground">
            If the variance is negative, the drawer has less cash than expected. If it is positive, the drawer has more cash than expected.
          </p>
          <LabeledField id="cash-count-notes" label="Notes">
            <TextArea id="cash-count-notes" placeholder="Optional note for this count..." value={notes} onChange={setNotes} />
          </LabeledField>
          <Button
            disabled={save.busy || !totals.data}
            onClick={() => {
              if (hasCountErrors(errors)) {
                toast.error(errors.total ?? "Enter a valid number.");
                return;
              }
              void save.run(cashCountInput(figures, range, bills, notes));
            }}
          >
            {save.busy ? "Saving..." : "Save Cash Count"}
          </Button>
        </TitledCard>

        <ListSection
          title="Saved count records"
          description="Review past cash counts and compare the expected total with the counted total."
        >
          <ListTable
            list={list}
            columns={COLUMNS}
            rowKey={(row) => row.id}
            loading={counts.isPending}
            loadingText="Loading cash counts..."
            emptyText="No cash counts saved yet."
            searchPlaceholder="Search notes or date..."
            searchLabel="Search cash counts"
            onRefresh={() => void counts.refetch()}
          />
        </ListSection>
      </div>
    </div>
  );
}
