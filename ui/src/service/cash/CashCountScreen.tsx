// End-of-day drawer count against the cash sales of a period, and the saved counts.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Controller, type UseFormReturn } from "react-hook-form";
import { createCashCount } from "../../api";
import { cashCountsQuery } from "../../api/queries";
import type { CashCount, CashCountInput } from "../../api/types";
import { NumberField, NumberInput, TextAreaField, useZodForm } from "../../shared/form";
import { formatDateTime, formatMoney } from "../../shared/format";
import type { DayRange } from "../../shared/dateRange";
import { useGuardedMutation } from "../../shared/mutation";
import { useFailureToast } from "../../shared/query";
import { eachOnItsOwn } from "../../shared/search";
import { useListScreen } from "../../shared/useListScreen";
import { cn } from "../../shared/ui/cn";
import { ListTable, type ListColumn } from "../../shared/ui/ListTable";
import { Button, Label } from "../../shared/ui/primitives";
import { ListSection, TitledCard } from "../../shared/ui/sections";
import { PageHeader } from "../../shared/ui/table";
import {
  billCounts,
  CASH_DENOMINATIONS,
  cashCountFigures,
  cashCountInput,
  cashCountSchema,
  countReading,
  EMPTY_COUNT_FORM,
  varianceTone,
  type CashCountForm,
  type CashCountValues,
} from "./cashMath";
import { periodRange } from "../period";
import { ExpectedCashLines, FigureBox, PeriodChoice, toneText, useCashTotals, usePeriod, type FigureTone } from "./parts";

const VARIANCE_TONE: Record<ReturnType<typeof varianceTone>, FigureTone> = { negative: "red", positive: "amber", even: "green" };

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
  const counts = useQuery(cashCountsQuery(100));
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

  const [range, setRange] = useState<DayRange>(() => periodRange("today"));
  const period = usePeriod(range, setRange);
  // Errors show as the cashier types: a count the figures cannot read is marked at once.
  const form = useZodForm(cashCountSchema, { defaultValues: EMPTY_COUNT_FORM, mode: "onChange" });
  const typed = form.watch();

  // Expected cash: every cash record of the range, however many (the back end sums them).
  const totals = useCashTotals(range, "Failed to load recent sales.");
  const bills = billCounts(typed.bills.map(countReading));
  const figures = cashCountFigures(totals.data?.expected_cash ?? 0, countReading(typed.countedTotal), bills);
  const tone = VARIANCE_TONE[varianceTone(figures.variance)];

  const save = useGuardedMutation({
    mutationFn: (input: CashCountInput) => createCashCount(input),
    invalidates: [cashCountsQuery(100).queryKey],
    successText: "Cash count saved.",
    onSuccess: () => form.reset(EMPTY_COUNT_FORM),
  });
  const onSave = (values: CashCountValues) => {
    if (totals.data) void save.run(cashCountInput(totals.data.expected_cash, range, values));
  };

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title="Cash Count" description="Enter the cash counted in the drawer and compare it with the cash sales for the same date." />
      <div className="grid gap-6 xl:grid-cols-[minmax(0,6fr)_minmax(0,7fr)]">
        <TitledCard
          title="Count the drawer"
          description="The expected amount is based on the cash records from the date range you choose below."
        >
          <form noValidate className="flex flex-col gap-4" onSubmit={form.handleSubmit(onSave)}>
            <div className="grid grid-cols-3 gap-2">
              <FigureBox label="Expected Cash" value={totals.data ? formatMoney(figures.expected) : "Loading..."} />
              <FigureBox label="Actual Count" value={formatMoney(figures.actual)} />
              <FigureBox label="Variance" value={formatMoney(figures.variance)} tone={tone} />
            </div>
            {totals.data ? <ExpectedCashLines totals={totals.data} /> : null}
            <PeriodChoice period={period} className="rounded-lg border p-3" picker />
            <NumberField
              form={form}
              name="countedTotal"
              id="cash-count-total"
              label="Cash counted total"
              placeholder="Type the total cash counted"
              hint="Type the full amount counted in the drawer. The bill rows below are optional."
            />
            <div className="grid grid-cols-2 gap-x-10 gap-y-2">
              {CASH_DENOMINATIONS.map((value, index) => (
                <BillRow key={value} form={form} value={value} index={index} subtotal={value * (bills[value] ?? 0)} />
              ))}
            </div>
            <p className="text-xs text-muted-foreground">
              If the variance is negative, the drawer has less cash than expected. If it is positive, the drawer has more cash than expected.
            </p>
            <TextAreaField form={form} name="notes" id="cash-count-notes" label="Notes" placeholder="Optional note for this count..." />
            <Button type="submit" disabled={save.busy || !totals.data}>
              {save.busy ? "Saving..." : "Save Cash Count"}
            </Button>
          </form>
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

/** A bill row: the denomination, its count and what the count is worth, with the count's error under it. */
function BillRow({ form, value, index, subtotal }: { form: UseFormReturn<CashCountForm, unknown, CashCountValues>; value: number; index: number; subtotal: number }) {
  const id = `cash-count-bill-${value}`;
  return (
    <Controller
      control={form.control}
      name={`bills.${index}`}
      render={({ field, fieldState }) => {
        const error = fieldState.error?.message;
        return (
          <div className="flex flex-col gap-1">
            <div className="flex items-center gap-2">
              <Label htmlFor={id} className="w-24 shrink-0 text-xs">
                {formatMoney(value)}
              </Label>
              <NumberInput
                id={id}
                ref={field.ref}
                name={field.name}
                rules={{ integer: true }}
                placeholder="0"
                className="h-8"
                value={field.value}
                onValueChange={field.onChange}
                onBlur={(event) => {
                  // A count of 0 or less shows as empty; text that is not a number stays for the cashier to mend.
                  const count = countReading(event.target.value);
                  if (count !== null && count <= 0 && event.target.value !== "") field.onChange("");
                  field.onBlur();
                }}
                aria-invalid={error ? true : undefined}
                aria-describedby={error ? `${id}-error` : undefined}
              />
              <span className="w-24 shrink-0 text-right text-xs tabular-nums text-muted-foreground">{formatMoney(subtotal)}</span>
            </div>
            {error ? (
              <p id={`${id}-error`} className="text-xs font-medium text-destructive">
                {error}
              </p>
            ) : null}
          </div>
        );
      }}
    />
  );
}
