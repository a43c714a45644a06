// Payment QR profiles: one URL template per payment method, with a preview of the filled template.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { listPaymentMethods, listPaymentQrSettings, savePaymentQrSettings } from "../../api";
import type { PaymentQrSettingInput } from "../../api/types";
import { readAmountText } from "../../shared/centavos";
import { NumberInput } from "../../shared/form";
import { useGuardedMutation } from "../../shared/mutation";
import { useFailureToast } from "../../shared/query";
import { useDraftRows } from "../../shared/useDraft";
import { useListScreen } from "../../shared/useListScreen";
import { ListTable, type ListColumn } from "../../shared/ui/ListTable";
import { SearchableSelect } from "../../shared/ui/SearchableSelect";
import { Button, Input } from "../../shared/ui/primitives";
import { CheckBox, LabeledField, TitledCard } from "../../shared/ui/sections";
import { PageHeader } from "../../shared/ui/table";
import { fillQrTemplate, qrImageUrl, qrRows, qrSettingsInput, type QrRow } from "./qr";

/** The QR-image service's address, a build setting. */
export const QR_IMAGE_SERVICE: string = import.meta.env.VITE_KORVANE_QR_IMAGE_SERVICE || "https://api.qrserver.com";

// The methods and their stored profiles, loaded together.
const QR_KEY = ["payment-qr-setup"];

export function QrSetupScreen() {
  const profiles = useQuery({
    queryKey: QR_KEY,
    queryFn: async () => {
      const [methods, stored] = await Promise.all([listPaymentMethods(true), listPaymentQrSettings()]);
      return qrRows(methods, stored);
    },
  });
  useFailureToast(profiles, "Failed to load QR setup.");
  const draft = useDraftRows(profiles, (row) => row.method_code);
  const list = useListScreen(draft.rows, {
    searchFields: (row) => [row.display_name, row.method_code, row.qr_payload_url],
    sortAccessors: {
      display_name: (row) => row.display_name,
      qr_payload_url: (row) => row.qr_payload_url,
      is_enabled: (row) => row.is_enabled,
    },
  });
  // The first method is previewed until another is chosen.
  const [chosenCode, setPreviewCode] = useState("");
  const previewCode = chosenCode !== "" ? chosenCode : (draft.rows[0]?.method_code ?? "");
  const [sampleAmountText, setSampleAmountText] = useState("500");
  const [sampleReference, setSampleReference] = useState("REF-2026-0001");

  const previewRow = draft.rows.find((row) => row.method_code === previewCode) ?? null;
  const sampleAmount = readAmountText(sampleAmountText);
  const payload = previewRow ? fillQrTemplate(previewRow.qr_payload_url, Number.isFinite(sampleAmount) ? sampleAmount : 0, sampleReference) : "";

  const save = useGuardedMutation({
    mutationFn: (input: PaymentQrSettingInput[]) => savePaymentQrSettings(input),
    invalidates: [QR_KEY],
    successText: "QR setup saved.",
  });

  const columns: ListColumn<QrRow>[] = [
    {
      key: "display_name",
      label: "Method",
      sortable: true,
      cell: (row) => (
        <>
          <div className="font-medium">{row.display_name}</div>
          <div className="font-mono text-xs text-muted-foreground">{row.method_code}</div>
        </>
      ),
    },
    {
      key: "qr_payload_url",
      label: "QR URL Template",
      sortable: true,
      className: "min-w-48",
      cell: (row) => (
        <Input
          aria-label={`QR URL template for ${row.display_name}`}
          placeholder="https://pay.example.com/qr?amount={amount}&ref={reference}"
          value={row.qr_payload_url}
          onChange={(event) => draft.edit(row.method_code, { qr_payload_url: event.target.value })}
        />
      ),
    },
    {
      key: "is_enabled",
      label: "Enabled",
      sortable: true,
      align: "center",
      cell: (row) => (
        <CheckBox label={`Enable QR for ${row.display_name}`} checked={row.is_enabled} onChange={(checked) => draft.edit(row.method_code, { is_enabled: checked })} />
      ),
    },
  ];

  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title="QR Setup"
        description="Configure payment QR templates and preview the payload used by the secure kiosk flow."
        actions={
          <Button disabled={save.busy} onClick={() => void save.run(qrSettingsInput(draft.rows))}>
            {save.busy ? "Saving..." : "Save QR Setup"}
          </Button>
        }
      />
      <div className="grid gap-6 lg:grid-cols-[minmax(0,7fr)_minmax(0,4fr)]">
        <TitledCard
          className="min-w-0"
          title="QR URL Templates"
          description={
            <>
              Use placeholders <code>{"{amount}"}</code>, <code>{"{reference}"}</code> and <code>{"{store}"}</code> inside the URL template.
            </>
          }
        >
          <ListTable
            list={list}
            columns={columns}
            rowKey={(row) => row.method_code}
            loading={profiles.isFetching && draft.rows.length === 0}
            loadingText="Loading payment QR profiles..."
            emptyText="No payment methods found."
            searchPlaceholder="Search QR methods..."
            searchLabel="Search payment QR methods"
            onRefresh={() => void profiles.refetch()}
          />
        </TitledCard>

        <TitledCard
          className="h-fit min-w-0"
          title="POS/Kiosk QR Preview"
          description="Preview the generated payload the secure kiosk side will turn into a QR image."
          contentClassName="flex flex-col gap-3"
        >
          <LabeledField id="qr-preview-method" label="Payment Method">
            <SearchableSelect
              id="qr-preview-method"
              aria-label="QR preview payment method"
              value={previewCode}
              onChange={setPreviewCode}
              options={draft.rows.map((row) => ({ value: row.method_code, label: row.display_name }))}
              showSearch={false}
            />
          </LabeledField>
          <div className="grid gap-3">
            <LabeledField id="qr-sample-amount" label="Sample Amount">
              <NumberInput id="qr-sample-amount" aria-label="QR sample amount" value={sampleAmountText} onValueChange={setSampleAmountText} />
            </LabeledField>
            <LabeledField id="qr-sample-reference" label="Sample Reference">
              <Input
                id="qr-sample-reference"
                aria-label="QR sample reference"
                value={sampleReference}
                onChange={(event) => setSampleReference(event.target.value)}
              />
            </LabeledField>
          </div>
          <div className="rounded-lg border bg-muted/30 p-3" role="group" aria-label="Generated Payload URL">
            <div className="text-xs font-medium text-muted-foreground">Generated Payload URL</div>
            <div className="mt-1 font-mono text-xs wrap-anywhere" data-testid="qr-payload">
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
        </TitledCard>
      </div>
    </div>
  );
}
