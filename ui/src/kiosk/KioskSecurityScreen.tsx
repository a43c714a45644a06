// The owner's kiosk security: changing the kiosk PIN and the log of every PIN check and change.
import { useQuery } from "@tanstack/react-query";
import { toast } from "sonner";
import * as api from "../api/commands";
import type { KioskSecurityLog } from "../api/types";
import { TextField, useZodForm } from "../shared/form";
import { formatDateTime } from "../shared/format";
import { useGuardedMutation } from "../shared/mutation";
import { kioskPinIsDefaultQuery, kioskSecurityLogsQuery } from "../api/queries";
import { useFailureToast } from "../shared/query";
import { useListScreen } from "../shared/useListScreen";
import { ListTable, type ListColumn } from "../shared/ui/ListTable";
import { Badge, Button } from "../shared/ui/primitives";
import { ListSection, TitledCard } from "../shared/ui/sections";
import { PageHeader } from "../shared/ui/table";
import { DefaultPinNotice, useKioskPinIsDefault } from "./DefaultPinNotice";
import { pinChangeSchema } from "./ownerRules";

const PIN_FIELDS = [
  { name: "current", label: "Current PIN", placeholder: "Current PIN" },
  { name: "next", label: "New PIN", placeholder: "New PIN (4-6 digits)" },
  { name: "confirm", label: "Confirm New PIN", placeholder: "Confirm new PIN" },
] as const;
const NO_PINS = { current: "", next: "", confirm: "" };

const COLUMNS: ListColumn<KioskSecurityLog>[] = [
  { key: "created_at", label: "Date & Time", sortable: true, className: "whitespace-nowrap", cell: (l) => formatDateTime(l.created_at) },
  { key: "action_type", label: "Action", sortable: true, cell: (l) => l.action_type },
  {
    key: "success",
    label: "Result",
    sortable: true,
    cell: (l) => <Badge className={l.success ? "bg-emerald-700 text-white" : "bg-red-700 text-white"}>{l.success ? "Success" : "Failed"}</Badge>,
  },
  { key: "source", label: "Source", sortable: true, cell: (l) => l.source },
  { key: "detail", label: "Detail", sortable: true, cell: (l) => (l.detail ? l.detail : "-") },
];

export function KioskSecurityScreen() {
  const logs = useQuery(kioskSecurityLogsQuery(200));
  useFailureToast(logs, "Failed to load security logs.", "Failed to load security logs");
  const list = useListScreen(logs.data, {
    searchFields: (l) => [l.action_type, l.source, l.detail ?? ""],
    sortAccessors: {
      created_at: (l) => l.created_at,
      action_type: (l) => l.action_type,
      success: (l) => (l.success ? 1 : 0),
      source: (l) => l.source,
      detail: (l) => l.detail ?? "",
    },
    dateOf: (l) => l.created_at,
  });
  const form = useZodForm(pinChangeSchema, { defaultValues: NO_PINS });
  const defaultPin = useKioskPinIsDefault();

  const update = useGuardedMutation({
    mutationFn: ({ current, next }: { current: string; next: string }) => api.updateKioskSecurityPin(current, next, "owner-dashboard"),
    invalidates: [kioskSecurityLogsQuery(200).queryKey, kioskPinIsDefaultQuery().queryKey],
    onSuccess: () => {
      toast.success("Kiosk PIN updated.");
      form.reset(NO_PINS);
    },
  });

  return (
    <div className="space-y-4">
      <PageHeader title="Kiosk Security" description="Manage the kiosk security PIN and review every successful and failed attempt." />
      <div className="grid gap-4 lg:grid-cols-[19rem_minmax(0,1fr)]">
        <TitledCard className="h-fit" title="Kiosk Security PIN" description="Update the PIN used to secure kiosk exits and restricted controls.">
          {defaultPin ? <DefaultPinNotice where="here" className="mb-3" /> : null}
          <form noValidate className="space-y-3" onSubmit={form.handleSubmit((pins) => void update.run(pins))}>
            {PIN_FIELDS.map((field) => (
              <TextField
                key={field.name}
                form={form}
                name={field.name}
                label={field.label}
                type="password"
                autoComplete="off"
                placeholder={field.placeholder}
                className="gap-1"
              />
            ))}
            <Button type="submit" className="w-full" disabled={update.busy}>
              {update.busy ? "Updating..." : "Update PIN"}
            </Button>
          </form>
        </TitledCard>
        <ListSection title="Security Logs" description="Search, sort, and filter kiosk security activity by date range." className="gap-2">
          <ListTable
            list={list}
            columns={COLUMNS}
            rowKey={(l) => l.id}
            loading={logs.isPending}
            loadingText="Loading security logs..."
            emptyText="No security logs yet."
            searchPlaceholder="Search action, source, or detail..."
            searchLabel="Search kiosk security logs"
            onRefresh={() => void logs.refetch()}
            dateRange
          />
        </ListSection>
      </div>
    </div>
  );
}
