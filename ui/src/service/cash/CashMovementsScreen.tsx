// The drawer's pay-ins and pay-outs: the entry form and the movement history.
import { useState } from "react";
import { toast } from "sonner";
import { createCashMovement, errorText, listCashMovements } from "../../api";
import type { CashMovement } from "../../api/types";
import { formatDateTime, formatMoney, inDayRange } from "../../shared/format";
import type { DayRange } from "../../shared/dateRange";
import { filterRows } from "../../shared/table";
import { cn } from "../../shared/ui/cn";
import { Badge, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, Input, Label } from "../../shared/ui/primitives";
import { PageHeader, Pagination, SortHeader, Table, TableBody, TableCard, TableCell, TableHead, TableHeader, TableRow } from "../../shared/ui/table";
import { PERIOD_PRESETS, periodRange, type PeriodKey } from "../period";
import { useGuardedAction, useLoadedList, useOnOpen } from "../screenHooks";
import { useTableState } from "../tableState";
import { cashMovementInput, entryFigure, movementTotals, type MovementType } from "./cashMath";
import { FigureBox, PeriodButtons, TextArea } from "./parts";

const SORT_ACCESSORS = {
  movement_type: (row: CashMovement) => row.movement_type,
  reason: (row: CashMovement) => row.reason,
  created_at: (row: CashMovement) => row.created_at,
  amount: (row: CashMovement) => row.amount,
};

export function CashMovementsScreen() {
  const list = useLoadedList(() => listCashMovements(150), "Failed to load cash movements.");
  useOnOpen(() => void list.reload());
  const save = useGuardedAction();
  const table = useTableState();

  const [movementType, setMovementType] = useState<MovementType>("pay_in");
  const [amount, setAmount] = useState("");
  const [reason, setReason] = useState("");
  const [notes, setNotes] = useState("");
  const [period, setPeriod] = useState<PeriodKey>("today");
  const [range, setRange] = useState<DayRange>(() => periodRange("today"));

  const totals = movementTotals(list.rows);
  const entry = entryFigure(amount);
  const filtered = filterRows(
    list.rows.filter((row) => inDayRange(row.created_at, range.start, range.end)),
    table.search,
    (row) => [row.movement_type, row.reason, row.notes ?? ""],
  );
  const { current, pageItems } = table.view(filtered, SORT_ACCESSORS);

  const onSave = () =>
    save.run(async () => {
      const checked = cashMovementInput({ movementType, amount, reason, notes });
      if ("error" in checked) {
        toast.error(checked.error);
        return;
      }
      try {
        await createCashMovement(checked.input);
      } catch (error) {
        toast.error(errorText(error));
        return;
      }
      setAmount("");
      setReason("");
      setNotes("");
      await list.reload();
      toast.success(checked.input.movement_type === "pay_in" ? "Cash pay-in recorded." : "Cash pay-out recorded.");
    });

  const choosePreset = (key: Exclude<PeriodKey, "custom">) => {
    setPeriod(key);
    setRange(periodRange(key));
    table.setPage(1);
  };

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title="Pay In / Pay Out" description="Use this page when money is added to the drawer or taken out of it." />
      <div className="grid gap-6 lg:grid-cols-[minmax(0,2fr)_minmax(0,3fr)]">
        <Card>
          <CardHeader>
            <CardTitle>Record cash movement</CardTitle>
            <CardDescription>Choose whether money is being added or removed, then enter the amount and reason.</CardDescription>
          </CardHeader>
          <CardContent className="flex flex-col gap-4">
            <div className="grid grid-cols-3 gap-2">
              <FigureBox label="Total Pay In" value={formatMoney(totals.payIn)} />
              <FigureBox label="Total Pay Out" value={formatMoney(totals.payOut)} />
              <FigureBox
                label="This Entry"
                value={`${movementType === "pay_in" ? "+" : "-"}${formatMoney(entry)}`}
                tone={movementType === "pay_in" ? "green" : "amber"}
              />
            </div>
            <div className="grid grid-cols-2 gap-2">
              <Button className="h-auto min-h-9 px-2 whitespace-normal" variant={movementType === "pay_out" ? "default" : "outline"} onClick={() => setMovementType("pay_out")}>
                Remove from Drawer
              </Button>
              <Button className="h-auto min-h-9 px-2 whitespace-normal" variant={movementType === "pay_in" ? "default" : "outline"} onClick={() => setMovementType("pay_in")}>
                Add to Drawer
              </Button>
            </div>
            <p className="text-xs text-muted-foreground">
              "Add to Drawer" increases the cash inside. "Remove from Drawer" decreases the cash inside.
            </p>
            <div className="flex flex-col gap-2">
              <Label htmlFor="cash-movement-amount">Amount</Label>
              <Input
                id="cash-movement-amount"
                type="number"
                inputMode="decimal"
                min={0}
                step={0.01}
                value={amount}
                onChange={(event) => setAmount(event.target.value)}
              />
            </div>
            <div className="flex flex-col gap-2">
              <Label htmlFor="cash-movement-reason">Reason</Label>
              <Input
                id="cash-movement-reason"
                placeholder="Petty cash, change fund, safe drop..."
                value={reason}
                onChange={(event) => setReason(event.target.value)}
              />
            </div>
            <div className="flex flex-col gap-2">
              <Label htmlFor="cash-movement-notes">Notes</Label>
              <TextArea id="cash-movement-notes" placeholder="Optional note..." value={notes} onChange={setNotes} />
            </div>
            <Button disabled={save.busy} onClick={() => void onSave()}>
              {save.busy ? "Saving..." : "Save Cash Movement"}
            </Button>
          </CardContent>
        </Card>

        <section className="flex min-w-0 flex-col gap-3">
          <div>
            <h2 className="text-lg font-semibold">Movement history</h2>
            <p className="text-sm text-muted-foreground">Review every money movement already recorded on this drawer.</p>
          </div>
          <TableCard
            searchValue={table.search}
            onSearchChange={table.setSearch}
            searchPlaceholder="Search movement reason..."
            searchLabel="Search cash movements"
            onRefresh={() => void list.reload()}
            toolbarActions={<PeriodButtons active={period} onChoose={choosePreset} presets={PERIOD_PRESETS} />}
            table={
              <Table className="text-xs [&_td]:px-2 [&_th]:px-2">
                <TableHeader>
                  <TableRow>
                    <TableHead><SortHeader label="Type" columnKey="movement_type" sort={table.sort} onSort={table.onSort} /></TableHead>
                    <TableHead><SortHeader label="Reason" columnKey="reason" sort={table.sort} onSort={table.onSort} /></TableHead>
                    <TableHead><SortHeader label="When" columnKey="created_at" sort={table.sort} onSort={table.onSort} /></TableHead>
                    <TableHead className="text-right">
                      <SortHeader label="Amount" columnKey="amount" sort={table.sort} onSort={table.onSort} align="right" />
                    </TableHead>
                  </TableRow>
                </TableHeader>
                <TableBody>
                  {pageItems.length === 0 ? (
                    <TableRow>
                      <TableCell colSpan={4} className="py-8 text-center text-muted-foreground">
                        No cash movements matched the current filters.
                      </TableCell>
                    </TableRow>
                  ) : (
                    pageItems.map((row) => (
                      <TableRow key={row.id}>
                        <TableCell>
                          <Badge
                            className={cn(
                              row.movement_type === "pay_in"
                                ? "border-emerald-500/30 bg-emerald-500/10 text-emerald-700 dark:text-emerald-300"
                                : "border-amber-500/30 bg-amber-500/10 text-amber-700 dark:text-amber-300",
                            )}
                          >
                            {row.movement_type.replace("_", " ").toUpperCase()}
                          </Badge>
                        </TableCell>
                        <TableCell>
                          <div className="font-medium">{row.reason}</div>
                          {row.notes ? <div className="text-xs text-muted-foreground">{row.notes}</div> : null}
                        </TableCell>
                        <TableCell className="whitespace-nowrap">{formatDateTime(row.created_at)}</TableCell>
                        <TableCell className="text-right whitespace-nowrap tabular-nums">{formatMoney(row.amount)}</TableCell>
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
                dateRange={range}
                onDateRangeChange={(picked) => {
                  setPeriod("custom");
                  setRange(picked);
                }}
              />
            }
          />
        </section>
      </div>
    </div>
  );
}
