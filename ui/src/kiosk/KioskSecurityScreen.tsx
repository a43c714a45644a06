// The owner's kiosk security: changing the kiosk PIN and the log of every PIN check and change.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { toast } from "sonner";
import { errorText } from "../api/bridge";
import * as api from "../api/commands";
import type { KioskSecurityLog } from "../api/types";
import { EMPTY_RANGE, type DayRange } from "../shared/dateRange";
import { formatDateTime, inDayRange } from "../shared/format";
import { clampPage, DEFAULT_PAGE_SIZE, NEUTRAL_SORT, nextSort, pageRows, sortRows, type SortState } from "../shared/table";
import { Badge, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, Input, Label } from "../shared/ui/primitives";
import { PageHeader, Pagination, SortHeader, Table, TableBody, TableCard, TableCell, TableHead, TableHeader, TableRow } from "../shared/ui/table";
import { pinChangeProblem } from "./ownerRules";

const SORT_KEYS = {
  created_at: (l: KioskSecurityLog) => l.created_at,
  action_type: (l: KioskSecurityLog) => l.action_type,
  success: (l: KioskSecurityLog) => (l.success ? 1 : 0),
  source: (l: KioskSecurityLog) => l.source,
  detail: (l: KioskSecurityLog) => l.detail ?? "",
};
const COLUMNS: Array<[label: string, key: keyof typeof SORT_KEYS]> = [
  ["Date & Time", "created_at"],
  ["Action", "action_type"],
  ["Result", "success"],
  ["Source", "source"],
  ["Detail", "detail"],
];
const PIN_FIELDS = [
  { id: "current-pin", label: "Current PIN", placeholder: "Current PIN" },
  { id: "new-pin", label: "New PIN", placeholder: "New PIN (4-6 digits)" },
  { id: "confirm-pin", label: "Confirm New PIN", placeholder: "Confirm new PIN" },
] as const;

function logMatches(log: KioskSecurityLog, search: string): boolean {
  const needle = search.trim().toLowerCase();
  if (needle === "") return true;
  return [log.action_type, log.source, log.detail ?? ""].join(" ").toLowerCase().includes(needle);
}

export function KioskSecurityScreen() {
  const [logs, setLogs] = useState<KioskSecurityLog[]>([]);
  const [pins, setPins] = useState({ "current-pin": "", "new-pin": "", "confirm-pin": "" });
  const [updating, setUpdating] = useState(false);
  const updatingRef = useRef(false);
  const [search, setSearch] = useState("");
  const [range, setRange] = useState<DayRange>(EMPTY_RANGE);
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(DEFAULT_PAGE_SIZE);
  const [sort, setSort] = useState<SortState>(NEUTRAL_SORT);

  const load = useCallback(async () => {
    try {
      setLogs(await api.listKioskSecurityLogs(200));
    } catch (error) {
      console.error("Failed to load security logs", error);
      toast.error("Failed to load security logs.");
    }
  }, []);
  useEffect(() => {
    void load();
  }, [load]);

  const shown = useMemo(
    () => sortRows(logs.filter((l) => inDayRange(l.created_at, range.start, range.end) && logMatches(l, search)), sort, SORT_KEYS),
    [logs, range, search, sort],
  );
  const currentPage = clampPage(page, shown.length, pageSize);
  const rows = pageRows(shown, currentPage, pageSize);

  const update = async () => {
    if (updatingRef.current) return;
    const problem = pinChangeProblem(pins["current-pin"], pins["new-pin"], pins["confirm-pin"]);
    if (problem) {
      toast.error(problem);
      return;
    }
    updatingRef.current = true;
    setUpdating(true);
    try {
      await api.updateKioskSecurityPin(pins["current-pin"].trim(), pins["new-pin"].trim(), "owner-dashboard");
      toast.success("Kiosk PIN updated.");
      setPins({ "current-pin": "", "new-pin": "", "confirm-pin": "" });
      await load();
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      updatingRef.current = false;
      setUpdating(false);
    }
  };

  return (
    <div className="space-y-4">
      <PageHeader title="Kiosk Security" description="Manage the kiosk security PIN and review every successful and failed attempt." />
      <div className="grid gap-4 lg:grid-cols-[19rem_minmax(0,1fr)]">
        <Card className="h-fit">
          <CardHeader>
            <CardTitle>Kiosk Security PIN</CardTitle>
            <CardDescription>Update the PIN used to secure kiosk exits and restricted controls.</CardDescription>
          </CardHeader>
          <CardContent>
            <form
              className="space-y-3"
              onSubmit={(e) => {
                e.preventDefault();
                void update();
              }}
            >
              {PIN_FIELDS.map((field) => (
                <div key={field.id} className="space-y-1">
                  <Label htmlFor={field.id}>{field.label}</Label>
                  <Input
                    id={field.id}
                    type="password"
                    autoComplete="off"
                    placeholder={field.placeholder}
                    value={pins[field.id]}
                    onChange={(e) => setPins((p) => ({ ...p, [field.id]: e.target.value }))}
                  />
                </div>
              ))}
              <Button type="submit" className="w-full" disabled={updating}>
                {updating ? "Updating..." : "Update PIN"}
              </Button>
            </form>
          </CardContent>
        </Card>
        <div className="min-w-0 space-y-2">
          <div>
            <h2 className="text-lg font-semibold">Security Logs</h2>
            <p className="text-sm text-muted-foreground">Search, sort, and filter kiosk security activity by date range.</p>
          </div>
          <TableCard
            searchValue={search}
            onSearchChange={(v) => {
              setSearch(v);
              setPage(1);
            }}
            searchPlaceholder="Search action, source, or detail..."
            searchLabel="Search kiosk security logs"
            onRefresh={() => void load()}
            height="clamp(16rem, 50vh, 40rem)"
            table={
              <Table>
                <TableHeader>
                  <TableRow>
                    {COLUMNS.map(([label, key]) => (
                      <TableHead key={key}>
                        <SortHeader label={label} columnKey={key} sort={sort} onSort={(k) => setSort(nextSort(sort, k))} />
                      </TableHead>
                    ))}
                  </TableRow>
                </TableHeader>
                <TableBody>
                  {rows.length === 0 ? (
                    <TableRow>
                      <TableCell colSpan={5} className="py-10 text-center text-muted-foreground">
                        No security logs yet.
                      </TableCell>
                    </TableRow>
                  ) : (
                    rows.map((log) => (
                      <TableRow key={log.id}>
                        <TableCell className="whitespace-nowrap">{formatDateTime(log.created_at)}</TableCell>
                        <TableCell>{log.action_type}</TableCell>
                        <TableCell>
                          <Badge className={log.success ? "bg-emerald-600 text-white" : "bg-red-600 text-white"}>
                            {log.success ? "Success" : "Failed"}
                          </Badge>
                        </TableCell>
                        <TableCell>{log.source}</TableCell>
                        <TableCell>{log.detail ? log.detail : "-"}</TableCell>
                      </TableRow>
                    ))
                  )}
                </TableBody>
              </Table>
            }
            footer={
              <Pagination
                page={currentPage}
                pageSize={pageSize}
                totalItems={shown.length}
                onPageChange={setPage}
                onPageSizeChange={(size) => {
                  setPageSize(size);
                  setPage(1);
                }}
                dateRange={range}
                onDateRangeChange={(r) => {
                  setRange(r);
                  setPage(1);
                }}
              />
            }
          />
        </div>
      </div>
    </div>
  );
}
