// End-of-day drawer count against the cash sales of a period, and the saved counts.
import { useState } from "react";
import { toast } from "sonner";
import { createCashCount, errorText, listCashCounts, listRecentSales } from "../../api";
import type { CashCount, SalesTransaction } from "../../api/types";
import { formatDateTime, formatMoney } from "../../shared/format";
import type { DayRange } from "../../shared/dateRange";
import { cn } from "../../shared/ui/cn";
import { DateRangePicker } from "../../shared/ui/DateRangePicker";
import { Button, Card, CardContent, CardDescription, CardHeader, CardTitle, Input, Label } from "../../shared/ui/primitives";
import { PageHeader, Pagination, SortHeader, Table, TableBody, TableCard, TableCell, TableHead, TableHeader, TableRow } from "../../shared/ui/table";
import { PERIOD_PRESETS, periodRange, type PeriodKey } from "../period";
import { useGuardedAction, useLoadedList, useOnOpen } from "../screenHooks";
import { useTableState } from "../tableState";
import { billCount, CASH_DENOMINATIONS, cashCountFigures, cashCountInput, varianceTone, type BillCounts } from "./cashMath";
import { FigureBox, PeriodButtons, TextArea, type FigureTone } from "./parts";

const SORT_ACCESSORS = {
  created_at: (row: CashCount) => row.created_at,
  expected_amount: (row: CashCount) => row.expected_amount,
  actual_amount: (row: CashCount) => row.actual_amount,
  variance_amount: (row: CashCount) => row.variance_amount,
};

const VARIANCE_TONE: Record<ReturnType<typeof varianceTone>, FigureTone> = { negative: "red", positive: "amber", even: "green" };
const VARIANCE_TEXT: Record<FigureTone, string> = {
  plain: "",
  red: "text-red-600 dark:text-red-400",
  amber: "text-amber-600 dark:text-amber-400",
  green: "text-emerald-600 dark:text-emerald-400",
};

export function CashCountScreen() {
  const sales = useLoadedList<SalesTransaction>(() => listRecentSales(200), "Failed to load recent sales.");
  const counts = useLoadedList<CashCount>(() => listCashCounts(100), "Failed to load saved cash counts.");
  useOnOpen(() => {
    void sales.reload();
    void counts.reload();
  });
  const save = useGuardedAction();
  const table = useTableState(10);

  const [period, setPeriod] = useState<PeriodKey>("today");
  const [range, setRange] = useState<DayRange>(() => periodRange("today"));
  const [countedTotal, setCountedTotal] = useState("");
  const [billTexts, setBillTexts] = useState<Record<number, string>>({});
  const [notes, setNotes] = useState("");

  const bills: BillCounts = Object.fromEntries(CASH_DENOMINATIONS.map((value) => [value, billCount(billTexts[value] ?? "")]));
  const figures = cashCountFigures(sales.rows, range, countedTotal, bills);
  const tone = VARIANCE_TONE[varianceTone(figures.variance)];

  // Notes or the stored stamp each on their own (a search never spans the two).
  const needle = table.search.trim().toLowerCase();
  const filtered = counts.rows.filter(
    (row) => needle === "" || (row.notes ?? "").toLowerCase().includes(needle) || row.created_at.toLowerCase().includes(needle),
  );
  const { current, pageItems } = table.view(filtered, SORT_ACCESSORS);

  const onSave = () =>
    save.run(async () => {
      const input = cashCountInput(figures, range, bills, notes);
      try {
        await createCashCount(input);
      } catch (error) {
        toast.error(errorText(error));
        return;
      }
      setNotes("");
      setBillTexts({});
      setCountedTotal("");
      await counts.reload();
      toast.success("Cash count saved.");
    });

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title="Cash Count" description="Enter the cash counted in the drawer and compare it with the cash sales for the same date." />
      <div className="grid gap-6 xl:grid-cols-[minmax(0,6fr)_minmax(0,7fr)]">
        <Card>
          <CardHeader>
            <CardTitle>Count the drawer</CardTitle>
            <CardDescription>The expected amount is based on cash sales from the date range you choose below.</CardDescription>
          </CardHeader>
          <CardContent className="flex flex-col gap-4">
            <div className="grid grid-cols-3 gap-2">
              <FigureBox label="Expected Cash" value={formatMoney(figures.expected)} />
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
            <div className="flex flex-col gap-2">
              <Label htmlFor="cash-count-total">Cash counted total</Label>
              <Input
                id="cash-count-total"
                type="number"
                inputMode="decimal"
                min={0}
                step={0.01}
                placeholder="Type the total cash counted"
                value={countedTotal}
                onChange={(event) => setCountedTotal(event.target.value)}
                aria-describedby="cash-count-total-help"
              />
              <p id="cash-count-total-help" className="text-xs text-muted-foreground">
                Type the full amount counted in the drawer. The bill rows below are optional.
              </p>
            </div>
            <div className="grid grid-cols-2 gap-x-10 gap-y-2">
              {CASH_DENOMINATIONS.map((value) => {
                const id = `cash-count-bill-${value}`;
                return (
                  <div key={value} className="flex items-center gap-2">
                    <Label htmlFor={id} className="w-24 shrink-0 text-xs">
                      {formatMoney(value)}
                    </Label>
                    <Input
                      id={id}
                      type="number"
                      inputMode="numeric"
                      min={0}
                      placeholder="0"
                      className="h-8"
                      value={billTexts[value] ?? ""}
                      onChange={(event) => setBillTexts((texts) => ({ ...texts, [value]: event.target.value }))}
                      onBlur={() => {
                        if (billCount(billTexts[value] ?? "") === 0) setBillTexts((texts) => ({ ...texts, [value]: "" }));
                      }}
                    />
                    <span className="w-24 shrink-0 text-right text-xs tabular-nums text-muted-foreground">
                      {formatMoney(value * (bills[value] ?? 0))}
                    </span>
                  </div>
                );
              })}
            </div>
            <p className="text-xs text-muted-foreground">
              If the variance is negative, the drawer has less cash than expected. If it is positive, the drawer has more cash than expected.
            </p>
            <div className="flex flex-col gap-2">
              <Label htmlFor="cash-count-notes">Notes</Label>
              <TextArea id="cash-count-notes" placeholder="Optional note for this count..." value={notes} onChange={setNotes} />
            </div>
            <Button disabled={save.busy} onClick={() => void onSave()}>
              {save.busy ? "Saving..." : "Save Cash Count"}
            </Button>
          </CardContent>
        </Card>

        <section className="flex min-w-0 flex-col gap-3">
          <div>
            <h2 className="text-lg font-semibold">Saved count records</h2>
            <p className="text-sm text-muted-foreground">Review past cash counts and compare the expected total with the counted total.</p>
          </div>
          <TableCard
            searchValue={table.search}
            onSearchChange={table.setSearch}
            searchPlaceholder="Search notes or date..."
            searchLabel="Search cash counts"
            onRefresh={() => void counts.reload()}
            table={
              <Table>
                <TableHeader>
                  <TableRow>
                    <TableHead><SortHeader label="Counted" columnKey="created_at" sort={table.sort} onSort={table.onSort} /></TableHead>
                    <TableHead className="text-right"><SortHeader label="Expected" columnKey="expected_amount" sort={table.sort} onSort={table.onSort} align="right" /></TableHead>
                    <TableHead className="text-right"><SortHeader label="Actual" columnKey="actual_amount" sort={table.sort} onSort={table.onSort} align="right" /></TableHead>
                    <TableHead className="text-right"><SortHeader label="Variance" columnKey="variance_amount" sort={table.sort} onSort={table.onSort} align="right" /></TableHead>
                  </TableRow>
                </TableHeader>
                <TableBody>
                  {pageItems.length === 0 ? (
                    <TableRow>
                      <TableCell colSpan={4} className="py-8 text-center text-muted-foreground">
                        No cash counts saved yet.
                      </TableCell>
                    </TableRow>
                  ) : (
                    pageItems.map((row) => (
                      <TableRow key={row.id}>
                        <TableCell className="whitespace-nowrap">
                          {formatDateTime(row.created_at)}
                          {row.notes ? <div className="text-xs text-muted-foreground">{row.notes}</div> : null}
                        </TableCell>
                        <TableCell className="text-right tabular-nums whitespace-nowrap">{formatMoney(row.expected_amount)}</TableCell>
                        <TableCell className="text-right tabular-nums whitespace-nowrap">{formatMoney(row.actual_amount)}</TableCell>
                        <TableCell
                          className={cn("text-right font-semibold tabular-nums whitespace-nowrap", VARIANCE_TEXT[VARIANCE_TONE[varianceTone(row.variance_amount)]])}
                        >
                          {formatMoney(row.variance_amount)}
                        </TableCell>
                      </TableRow>
                    ))
                  )}
                </TableBody>
              </Table>
            }
            footer={
              <Pagination
                page={current}
                pageSize={table.pageSize}
                totalItems={filtered.length}
                onPageChange={table.setPage}
                onPageSizeChange={table.setPageSize}
              />
            }
          />
        </section>
      </div>
    </div>
  );
}
