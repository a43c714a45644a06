// Payment QR profiles: one URL template per payment method, with a preview of the filled template.
import { useState } from "react";
import { toast } from "sonner";
import { errorText, listPaymentMethods, listPaymentQrSettings, savePaymentQrSettings } from "../../api";
import { readAmountText } from "../../shared/centavos";
import { filterRows } from "../../shared/table";
import { SearchableSelect } from "../../shared/ui/SearchableSelect";
import { Button, Card, CardContent, CardDescription, CardHeader, CardTitle, Input, Label } from "../../shared/ui/primitives";
import { PageHeader, Pagination, SortHeader, Table, TableBody, TableCard, TableCell, TableHead, TableHeader, TableRow } from "../../shared/ui/table";
import { useGuardedAction, useLoadedList, useOnOpen } from "../../service/screenHooks";
import { useTableState } from "../../service/tableState";
import { fillQrTemplate, qrImageUrl, qrRows, qrSettingsInput, type QrRow } from "./qr";

/** The QR-image service's address, a build setting. */
export const QR_IMAGE_SERVICE: string = import.meta.env.VITE_KORVANE_QR_IMAGE_SERVICE || "https://api.qrserver.com";

const SORT_ACCESSORS = {
  display_name: (row: QrRow) => row.display_name,
  qr_payload_url: (row: QrRow) => row.qr_payload_url,
  is_enabled: (row: QrRow) => row.is_enabled,
};

export function QrSetupScreen() {
  const [previewCode, setPreviewCode] = useState("");
  const list = useLoadedList(async () => {
    const [methods, profiles] = await Promise.all([listPaymentMethods(true), listPaymentQrSettings()]);
    const rows = qrRows(methods, profiles);
    setPreviewCode((code) => (code === "" && rows.length > 0 ? rows[0].method_code : code));
    return rows;
  }, "Failed to load QR setup.");
  useOnOpen(() => void list.reload());
  const save = useGuardedAction();
  const table = useTableState();
  const [sampleAmountText, setSampleAmountText] = useState("500");
  const [sampleReference, setSampleReference] = useState("REF-2026-0001");

  const edit = (code: string, change: Partial<QrRow>) =>
    list.setRows((rows) => rows.map((row) => (row.method_code === code ? { ...row, ...change } : row)));

  const filtered = filterRows(list.rows, table.search, (row) => [row.display_name, row.method_code, row.qr_payload_url]);
  const { current, pageItems } = table.view(filtered, SORT_ACCESSORS);

  const previewRow = list.rows.find((row) => row.method_code === previewCode) ?? null;
  const sampleAmount = readAmountText(sampleAmountText);
  const payload = previewRow ? fillQrTemplate(previewRow.qr_payload_url, Number.isFinite(sampleAmount) ? sampleAmount : 0, sampleReference) : "";

  const onSave = () =>
    save.run(async () => {
      try {
        await savePaymentQrSettings(qrSettingsInput(list.rows));
      } catch (error) {
        toast.error(errorText(error));
        return;
      }
      toast.success("QR setup saved.");
      await list.reload();
    });

  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title="QR Setup"
        description="Configure payment QR templates and preview the payload used by the secure kiosk flow."
        actions={
          <Button disabled={save.busy} onClick={() => void onSave()}>
            {save.busy ? "Saving..." : "Save QR Setup"}
          </Button>
        }
      />
      <div className="grid gap-6 lg:grid-cols-[minmax(0,7fr)_minmax(0,4fr)]">
        <Card className="min-w-0">
          <CardHeader>
            <CardTitle>QR URL Templates</CardTitle>
            <CardDescription>
              Use placeholders <code>{"{amount}"}</code>, <code>{"{reference}"}</code> and <code>{"{store}"}</code> inside the URL template.
            </CardDescription>
          </CardHeader>
          <CardContent>
            <TableCard
              searchValue={table.search}
              onSearchChange={table.setSearch}
              searchPlaceholder="Search QR methods..."
              searchLabel="Search payment QR methods"
              onRefresh={() => void list.reload()}
              table={
                <Table>
                  <TableHeader>
                    <TableRow>
                      <TableHead><SortHeader label="Method" columnKey="display_name" sort={table.sort} onSort={table.onSort} /></TableHead>
                      <TableHead><SortHeader label="QR URL Template" columnKey="qr_payload_url" sort={table.sort} onSort={table.onSort} /></TableHead>
                      <TableHead><SortHeader label="Enabled" columnKey="is_enabled" sort={table.sort} onSort={table.onSort} align="center" /></TableHead>
                    </TableRow>
                  </TableHeader>
                  <TableBody>
                    {list.loading && list.rows.length === 0 ? (
                      <TableRow>
                        <TableCell colSpan={3} className="py-8 text-center text-muted-foreground">Loading payment QR profiles...</TableCell>
                      </TableRow>
                    ) : pageItems.length === 0 ? (
                      <TableRow>
                        <TableCell colSpan={3} className="py-8 text-center text-muted-foreground">No payment methods found.</TableCell>
                      </TableRow>
                    ) : (
                      pageItems.map((row) => (
                        <TableRow key={row.method_code}>
                          <TableCell>
                            <div className="font-medium">{row.display_name}</div>
                            <div className="font-mono text-xs text-muted-foreground">{row.method_code}</div>
                          </TableCell>
                          <TableCell className="min-w-48">
                            <Input
                              aria-label={`QR URL template for ${row.display_name}`}
                              placeholder="https://pay.example.com/qr?amount={amount}&ref={reference}"
                              value={row.qr_payload_url}
                              onChange={(event) => edit(row.method_code, { qr_payload_url: event.target.value })}
                            />
                          </TableCell>
                          <TableCell className="text-center">
                            <input
                              type="checkbox"
                              className="size-4 accent-primary"
                              aria-label={`Enable QR for ${row.display_name}`}
                              checked={row.is_enabled}
                              onChange={(event) => edit(row.method_code, { is_enabled: event.target.checked })}
                            />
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
          </CardContent>
        </Card>

        <Card className="h-fit min-w-0">
          <CardHeader>
            <CardTitle>POS/Kiosk QR Preview</CardTitle>
            <CardDescription>Preview the generated payload the secure kiosk side will turn into a QR image.</CardDescription>
          </CardHeader>
          <CardContent className="flex flex-col gap-3">
            <div className="flex flex-col gap-2">
              <Label htmlFor="qr-preview-method">Payment Method</Label>
              <SearchableSelect
                id="qr-preview-method"
                aria-label="QR preview payment method"
                value={previewCode}
                onChange={setPreviewCode}
                options={list.rows.map((row) => ({ value: row.method_code, label: row.display_name }))}
                showSearch={false}
              />
            </div>
            <div className="grid gap-3">
              <div className="flex flex-col gap-2">
                <Label htmlFor="qr-sample-amount">Sample Amount</Label>
                <Input
                  id="qr-sample-amount"
                  aria-label="QR sample amount"
                  type="number"
                  step={0.01}
                  value={sampleAmountText}
                  onChange={(event) => setSampleAmountText(event.target.value)}
                />
              </div>
              <div className="flex flex-col gap-2">
                <Label htmlFor="qr-sample-reference">Sample Reference</Label>
                <Input
                  id="qr-sample-reference"
                  aria-label="QR sample reference"
                  value={sampleReference}
                  onChange={(event) => setSampleReference(event.target.value)}
                />
              </div>
            </div>
            <div className="rounded-lg border bg-muted/30 p-3" role="group" aria-label="Generated Payload URL">
              <div className="text-xs font-medium text-muted-foreground">Generated Payload URL</div>
              <div className="mt-1 font-mono text-xs break-all" data-testid="qr-payload">
                {previewRow && previewRow.qr_payload_url.trim() !== "" ? payload : "No template configured for this method."}
              </div>
              {previewRow?.requires_reference ? (
                <p className="mt-2 text-xs text-amber-600 dark:text-amber-400">
                  This method requires reference number before checkout completion.
                </p>
              ) : null}
            </div>
            <div className="flex min-h-40 items-center justify-center rounded-lg border p-3 text-center text-sm text-muted-foreground">
              {previewRow && previewRow.is_enabled && payload.trim() !== "" && previewRow.qr_payload_url.trim() !== "" ? (
                <img src={qrImageUrl(QR_IMAGE_SERVICE, payload)} alt="Payment QR preview" className="size-64 max-w-full object-contain" />
              ) : (
                "Enable this method and provide a QR template to preview."
              )}
            </div>
          </CardContent>
        </Card>
      </div>
    </div>
  );
}
