// The drawer's pay-ins and pay-outs: the entry form and the movement history.
import { useQuery } from "@tanstack/react-query";
import { createCashMovement } from "../../api";
import { CASH_PERIOD_TOTALS_KEY, cashMovementsQuery } from "../../api/queries";
import type { CashMovement, CashMovementInput } from "../../api/types";
import { NumberField, TextAreaField, TextField, useZodForm } from "../../shared/form";
import { formatDateTime, formatMoney } from "../../shared/format";
import { useGuardedMutation } from "../../shared/mutation";
import { useFailureToast } from "../../shared/query";
import { useListScreen } from "../../shared/useListScreen";
import { cn } from "../../shared/ui/cn";
import { ListTable, type ListColumn } from "../../shared/ui/ListTable";
import { Badge, Button } from "../../shared/ui/primitives";
import { DENSE_TABLE, ListSection, TitledCard } from "../../shared/ui/sections";
import { PageHeader, TABLE_GROWS } from "../../shared/ui/table";
import { periodRange } from "../period";
import { cashMovementSchema, emptyMovementForm, entryFigure, type MovementType } from "./cashMath";
import { FigureBox, PeriodChoice, useCashTotals, usePeriod } from "./parts";


const COLUMNS: ListColumn<CashMovement>[] = [
  {
    key: "movement_type",
    label: "Type",
    sortable: true,
    cell: (row) => (
      <Badge
        className={cn(
          row.movement_type === "pay_in"
            ? "border-emerald-500/30 bg-emerald-500/10 text-emerald-700 dark:text-emerald-300"
            : "border-amber-500/30 bg-amber-500/10 text-amber-700 dark:text-amber-300",
        )}
      >
        {row.movement_type.replace("_", " ").toUpperCase()}
      </Badge>
    ),
  },
  {
    key: "reason",
    label: "Reason",
    sortable: true,
    cell: (row) => (
      <>
        <div className="font-medium">{row.reason}</div>
        {row.notes ? <div className="text-xs text-muted-foreground">{row.notes}</div> : null}
      </>
    ),
  },
  { key: "created_at", label: "When", sortable: true, className: "whitespace-nowrap", cell: (row) => formatDateTime(row.created_at) },
  { key: "amount", label: "Amount", sortable: true, align: "right", className: "whitespace-nowrap tabular-nums", cell: (row) => formatMoney(row.amount) },
];

export function CashMovementsScreen() {
  const movements = useQuery(cashMovementsQuery(150));
  useFailureToast(movements, "Failed to load cash movements.");
  const list = useListScreen(movements.data, {
    searchFields: (row) => [row.movement_type, row.reason, row.notes ?? ""],
    sortAccessors: {
      movement_type: (row) => row.movement_type,
      reason: (row) => row.reason,
      created_at: (row) => row.created_at,
      amount: (row) => row.amount,
    },
    dateOf: (row) => row.created_at,
    initialRange: periodRange("today"),
  });

  const form = useZodForm(cashMovementSchema, { defaultValues: emptyMovementForm("pay_in") });
  const [movementType, amount] = form.watch(["movementType", "amount"]);
  const setMovementType = (type: MovementType) => form.setValue("movementType", type);
  const period = usePeriod(list.state.range, list.setRange);

  // The totals of the period shown, summed by the back end over every movement of it (not the loaded page).
  const totals = useCashTotals(list.state.range, "Failed to load cash movements.");

  const save = useGuardedMutation({
    mutationFn: (input: CashMovementInput) => createCashMovement(input),
    invalidates: [cashMovementsQuery(150).queryKey, CASH_PERIOD_TOTALS_KEY],
    successText: (_saved, input) => (input.movement_type === "pay_in" ? "Cash pay-in recorded." : "Cash pay-out recorded."),
    // The form is cleared; the type stays.
    onSuccess: (_saved, input) => form.reset(emptyMovementForm(input.movement_type)),
  });

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title="Pay In / Pay Out" description="Use this page when money is added to the drawer or taken out of it." />
      <div className="grid gap-6 lg:grid-cols-[minmax(0,2fr)_minmax(0,3fr)]">
        <TitledCard
          title="Record cash movement"
          description="Choose whether money is being added or removed, then enter the amount and reason."
        >
          <form noValidate className="flex flex-col gap-4" onSubmit={form.handleSubmit((input) => save.run(input))}>
            <div className="grid grid-cols-3 gap-2">
              <FigureBox label="Total Pay In" value={totals.data ? formatMoney(totals.data.pay_in_total) : "Loading..."} />
              <FigureBox label="Total Pay Out" value={totals.data ? formatMoney(totals.data.pay_out_total) : "Loading..."} />
              <FigureBox
                label="This Entry"
                value={`${movementType === "pay_in" ? "+" : "-"}${formatMoney(entryFigure(amount))}`}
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
            <NumberField form={form} name="amount" id="cash-movement-amount" label="Amount" required />
            <TextField
              form={form}
              name="reason"
              id="cash-movement-reason"
              label="Reason"
              required
              placeholder="Petty cash, change fund, safe drop..."
            />
            <TextAreaField form={form} name="notes" id="cash-movement-notes" label="Notes" placeholder="Optional note..." />
            <Button type="submit" disabled={save.busy}>
              {save.busy ? "Saving..." : "Save Cash Movement"}
            </Button>
          </form>
        </TitledCard>

        <ListSection
          title="Movement history"
          description="Review every money movement already recorded on this drawer."
          className={DENSE_TABLE}
        >
          {/* The period stands above the list: in the toolbar beside the search it pushed "Refresh" to a row
              of its own. */}
          <PeriodChoice period={period} />
          <ListTable
            list={list}
            columns={COLUMNS}
            rowKey={(row) => row.id}
            loading={movements.isPending}
            loadingText="Loading cash movements..."
            emptyText="No cash movements matched the current filters."
            searchPlaceholder="Search movement reason..."
            searchLabel="Search cash movements"
            onRefresh={() => void movements.refetch()}
            height={TABLE_GROWS}
            dateRange
          />
        </ListSection>
      </div>
    </div>
  );
}
