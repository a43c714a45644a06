// Payment QR profiles: one URL template per payment method, with a preview of the filled template.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { savePaymentQrSettings } from "../../api";
import { paymentMethodsQuery, paymentQrSettingsQuery } from "../../api/queries";
import type { PaymentQrSettingInput } from "../../api/types";
import { FormField, NumberInput, useZodForm } from "../../shared/form";
import { useGuardedMutation } from "../../shared/mutation";
import { readNumberText } from "../../shared/number";
import { useFailureToast } from "../../shared/query";
import { useListScreen } from "../../shared/useListScreen";
import { ListTable, type ListColumn } from "../../shared/ui/ListTable";
import { SelectField } from "../../shared/ui/SelectField";
import { Input } from "../../shared/ui/primitives";
import { TitledCard } from "../../shared/ui/sections";
import { fillQrTemplate, qrImageUrl, qrRows, qrSchema, type QrRow } from "./qr";
import { CheckCell, TableFormPage, TextCell, useTypedRows } from "./rowFields";

/** The QR-image service's address, a build setting. */
export const QR_IMAGE_SERVICE: string = import.meta.env.VITE_KORVANE_QR_IMAGE_SERVICE || "https://api.qrserver.com";

const METHODS_KEY = paymentMethodsQuery(true).queryKey;
const PROFILES_KEY = paymentQrSettingsQuery().queryKey;

export function QrSetupScreen() {
  const methods = useQuery(paymentMethodsQuery(true));
  const profiles = useQuery(paymentQrSettingsQuery());
  // One failure toast for the two loads.
  useFailureToast(
    { error: methods.error ?? profiles.error, errorUpdatedAt: Math.max(methods.errorUpdatedAt, profiles.errorUpdatedAt) },
    "Failed to load QR setup.",
  );
  // One row per method with its profile; every answer fills the table again.
  const form = useZodForm(qrSchema, {
    defaultValues: { rows: [] },
    values: methods.data && profiles.data ? { rows: qrRows(methods.data, profiles.data) } : undefined,
  });
  const rows = useTypedRows(form);
  const indexOf = new Map(rows.map((row, index) => [row.method_code, index]));
  const at = (row: QrRow) => indexOf.get(row.method_code) ?? 0;
  const list = useListScreen(rows, {
    searchFields: (row) => [row.display_name, row.method_code, row.qr_payload_url],
    sortAccessors: {
      display_name: (row) => row.display_name,
      qr_payload_url: (row) => row.qr_payload_url,
      is_enabled: (row) => row.is_enabled,
    },
  });
  // The first method is previewed until another is chosen.
  const [chosenCode, setPreviewCode] = useState("");
  const previewCode = chosenCode !== "" ? chosenCode : (rows[0]?.method_code ?? "");
  const [sampleAmountText, setSampleAmountText] = useState("500");
  const [sampleReference, setSampleReference] = useState("REF-2026-0001");

  const previewRow = rows.find((row) => row.method_code === previewCode) ?? null;
  // A sample amount that is not a number (or blank) previews as 0.
  const sampleAmount = readNumberText(sampleAmountText);
  const payload = previewRow ? fillQrTemplate(previewRow.qr_payload_url, sampleAmount.kind === "number" ? sampleAmount.value : 0, sampleReference) : "";

  const save = useGuardedMutation({
    mutationFn: (input: PaymentQrSettingInput[]) => savePaymentQrSettings(input),
    invalidates: [METHODS_KEY, PROFILES_KEY],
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
        <TextCell
          form={form}
          name={`rows.${at(row)}.qr_payload_url`}
          label={`QR URL template for ${row.display_name}`}
          placeholder="https://pay.example.com/qr?amount={amount}&ref={reference}"
        />
      ),
    },
    {
      key: "is_enabled",
      label: "Enabled",
      sortable: true,
      align: "center",
      cell: (row) => <CheckCell form={form} name={`rows.${at(row)}.is_enabled`} label={`Enable QR for ${row.display_name}`} />,
    },
  ];

  return (
    <TableFormPage
      title="QR Setup"
      description="Configure payment QR templates and preview the payload used by the secure kiosk flow."
      saveLabel="Save QR Setup"
      busy={save.busy}
      onSubmit={form.handleSubmit((input) => save.run(input))}
    >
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
            loading={(methods.isFetching || profiles.isFetching) && rows.length === 0}
            loadingText="Loading payment QR profiles..."
            emptyText="No payment methods found."
            searchPlaceholder="Search QR methods..."
            searchLabel="Search payment QR methods"
            onRefresh={() => {
              void methods.refetch();
              void profiles.refetch();
            }}
          />
        </TitledCard>

        <TitledCard
          className="h-fit min-w-0"
          title="POS/Kiosk QR Preview"
          description="Preview the generated payload the secure kiosk side will turn into a QR image."
          contentClassName="flex flex-col gap-3"
        >
          <SelectField
            label="Payment Method"
            aria-label="QR preview payment method"
            value={previewCode}
            onChange={setPreviewCode}
            options={rows.map((row) => ({ value: row.method_code, label: row.display_name }))}
            showSearch={false}
          />
          <div className="grid gap-3">
            <FormField label="Sample Amount">
              {(ids) => <NumberInput {...ids} aria-label="QR sample amount" value={sampleAmountText} onValueChange={setSampleAmountText} />}
            </FormField>
            <FormField label="Sample Reference">
              {(ids) => (
                <Input {...ids} aria-label="QR sample reference" value={sampleReference} onChange={(event) => setSampleReference(event.target.value)} />
              )}
            </FormField>
          </div>
          <div className="rounded-lg border bg-muted/30 p-3" role="group" aria-label="Generated Payload URL">
            <div className="text-xs font-medium text-muted-foreground">Generated Payload URL</div>
            <div className="mt-1 font-mono text-xs wrap-anywhere" data-testid="qr-payload">
              {previewRow && previewRow.qr_payload_url.trim() !== "" ? payload : "No template configured for this method."}
            </div>
            {previewRow?.requires_reference ? (
              <p className="mt-2 text-xs text-amber-700 dark:text-amber-400">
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
    </TableFormPage>
  );
}
