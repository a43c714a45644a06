// The one receipt layout of checkout, kiosk receipts and reprints, with a live preview of the unsaved form.
import { useEffect, useMemo, type ReactNode } from "react";
import { Switch } from "radix-ui";
import { useQuery } from "@tanstack/react-query";
import type { PathValue } from "react-hook-form";
import { saveReceiptSettings } from "../../api";
import { receiptSettingsQuery } from "../../api/queries";
import type { ReceiptSettingsInput } from "../../api/types";
import { useZodForm } from "../../shared/form";
import { DEFAULT_RECEIPT_SETTINGS, previewReceipt, ReceiptView } from "../../receipts";
import { ImageGalleryField } from "../../shared/ui/files";
import { SearchableSelect } from "../../shared/ui/SearchableSelect";
import { Button, Card, CardContent, CardDescription, CardHeader, CardTitle, Input, Label, Separator } from "../../shared/ui/primitives";
import { PageHeader } from "../../shared/ui/table";
import { useGuardedMutation } from "../../shared/mutation";
import { useFailureToast } from "../../shared/query";
import { formFromSettings, receiptDesignSchema, receiptSettingsInput, type ReceiptDesignForm } from "./receiptDesignForm";

type BooleanKey = {
  [K in keyof ReceiptDesignForm]: ReceiptDesignForm[K] extends boolean ? K : never;
}[keyof ReceiptDesignForm];
type TextKey = Exclude<keyof ReceiptDesignForm, BooleanKey>;

const HEX_COLOR = /^#[0-9a-f]{6}$/i;

function Section({ title, description, children }: { title: string; description?: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-3">
      <div>
        <h3 className="font-semibold">{title}</h3>
        {description ? <p className="text-xs text-muted-foreground">{description}</p> : null}
      </div>
      {children}
    </section>
  );
}

export function ReceiptDesignScreen() {
  const stored = useQuery(receiptSettingsQuery());
  useFailureToast(stored, "Failed to load receipt settings.", "Failed to load receipt settings.");
  const design = useZodForm(receiptDesignSchema, { defaultValues: formFromSettings(DEFAULT_RECEIPT_SETTINGS) });
  // Every answer (a load or the reload after a save) starts the form again from what the back end holds.
  const { data: storedData, dataUpdatedAt } = stored;
  useEffect(() => {
    if (storedData !== undefined) design.reset(formFromSettings(storedData));
  }, [design, storedData, dataUpdatedAt]);
  const form = design.watch();
  const loading = stored.isFetching;
  // Saving the starting defaults over a design that failed to load would erase it.
  const loaded = stored.data !== undefined;
  const save = useGuardedMutation({
    mutationFn: (input: ReceiptSettingsInput) => saveReceiptSettings(input),
    invalidates: [receiptSettingsQuery().queryKey],
    successText: "Receipt design saved.",
  });
  const onSave = design.handleSubmit((input) => save.run({ ...input }));

  const set = <K extends keyof ReceiptDesignForm>(key: K, value: ReceiptDesignForm[K]) =>
    design.setValue(key, value as PathValue<ReceiptDesignForm, K>, { shouldDirty: true });

  const preview = useMemo(() => previewReceipt(), []);

  const toggle = (key: BooleanKey, label: string) => (
    <div className="flex items-center justify-between gap-3">
      <Label htmlFor={`receipt-${key}`} className="font-normal">
        {label}
      </Label>
      <Switch.Root
        id={`receipt-${key}`}
        checked={form[key]}
        onCheckedChange={(checked) => set(key, checked)}
        className="relative inline-flex h-5 w-9 shrink-0 items-center rounded-full border-2 border-transparent bg-input transition-colors focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none data-[state=checked]:bg-primary"
      >
        <Switch.Thumb className="block size-4 rounded-full bg-background shadow transition-transform data-[state=checked]:translate-x-4" />
      </Switch.Root>
    </div>
  );

  const text = (key: TextKey, label: string, options: { placeholder?: string; labelHidden?: boolean } = {}) => (
    <div className="flex flex-col gap-2">
      {options.labelHidden ? null : <Label htmlFor={`receipt-${key}`}>{label}</Label>}
      <Input
        id={`receipt-${key}`}
        aria-label={options.labelHidden ? label : undefined}
        placeholder={options.placeholder}
        value={String(form[key] ?? "")}
        onChange={(event) => set(key, event.target.value as ReceiptDesignForm[typeof key])}
      />
    </div>
  );

  const color = (key: "brand_color" | "qr_color", label: string) => (
    <div className="flex flex-col gap-2">
      <Label htmlFor={`receipt-${key}`}>{label}</Label>
      <div className="flex items-center gap-2">
        <input
          type="color"
          aria-label={`${label} picker`}
          value={HEX_COLOR.test(form[key].trim()) ? form[key].trim() : "#111827"}
          onChange={(event) => set(key, event.target.value)}
          className="h-9 w-12 shrink-0 cursor-pointer rounded-md border bg-transparent p-1"
        />
        <Input id={`receipt-${key}`} value={form[key]} onChange={(event) => set(key, event.target.value)} />
      </div>
    </div>
  );

  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title="Receipt Design"
        description="Configure one receipt format for checkout, kiosk receipts, and reprints so every module stays visually identical."
        actions={
          <Button disabled={loading || !loaded || save.busy} onClick={() => void onSave()}>
            {save.busy ? "Saving..." : "Save Receipt Design"}
          </Button>
        }
      />
      <div className="grid gap-6 lg:grid-cols-[minmax(0,7fr)_minmax(0,5fr)]">
        <Card className="min-w-0">
          <CardHeader>
            <CardTitle>Receipt Settings</CardTitle>
            <CardDescription>
              Update the master receipt design once and the same layout will be used everywhere a receipt is shown or printed.
            </CardDescription>
          </CardHeader>
          <CardContent className="flex flex-col gap-6">
            <Section
              title="Branding & Header"
              description="Configure the top of the receipt including the logo, accent color, and QR reference block."
            >
              <ImageGalleryField
                label="Receipt Logo (device upload)"
                value={form.logo_url.trim() === "" ? [] : [form.logo_url]}
                onChange={(urls) => set("logo_url", urls[0] ?? "")}
                maximum={1}
                accept="image/png,image/jpeg,image/jpg,image/webp"
              />
              {color("brand_color", "Brand Color")}
              {toggle("apply_branding", "Apply branding")}
              {toggle("show_receipt_qr", "Show receipt QR (reference)")}
              {color("qr_color", "QR Color")}
              <div className="flex flex-col gap-2">
                <Label htmlFor="receipt-qr_style">QR Style</Label>
                <SearchableSelect
                  id="receipt-qr_style"
                  value={form.qr_style}
                  onChange={(value) => set("qr_style", value)}
                  options={[
                    { value: "square", label: "Square" },
                    { value: "rounded", label: "Rounded" },
                    { value: "dots", label: "Dots" },
                  ]}
                  showSearch={false}
                />
              </div>
              {toggle("qr_embed_logo", "Add logo badge inside QR")}
              <p className="text-xs text-muted-foreground">
                Keep the code dark on a light background for the best scan results. Rounded and dots keep the corners solid so
                scanners can still read the code.
              </p>
            </Section>
            <Separator />
            <Section title="Items & Totals">
              {toggle("show_item_description", "Show item descriptions and add-on details")}
              {toggle("show_total_savings_row", "Show total savings row")}
              {toggle("show_cart_discounts_on_item_level", "Show per-item discount rows")}
            </Section>
            <Separator />
            <Section title="Business Details">
              {text("business_name", "Business Name")}
              {text("phone", "Phone")}
              {text("address", "Address")}
              {toggle("show_location", "Show business address on receipt")}
            </Section>
            <Separator />
            <Section title="Footer & Contact">
              <div className="grid gap-3 sm:grid-cols-2">
                {text("facebook", "Facebook", { placeholder: "Facebook", labelHidden: true })}
                {text("instagram", "Instagram", { placeholder: "Instagram", labelHidden: true })}
                {text("twitter", "X / Twitter", { placeholder: "X / Twitter", labelHidden: true })}
                {text("website", "Website", { placeholder: "Website", labelHidden: true })}
                {text("return_policy", "Return policy", { placeholder: "Return policy", labelHidden: true })}
                {text("custom_text", "Custom text", { placeholder: "Custom text", labelHidden: true })}
              </div>
              {text("footer_text", "Footer text", { placeholder: "Footer text", labelHidden: true })}
            </Section>
          </CardContent>
        </Card>
        <Card className="h-fit min-w-0 lg:sticky lg:top-0">
          <CardHeader>
            <CardTitle>Live Receipt Preview</CardTitle>
            <CardDescription>
              This preview uses the same receipt component and content rules that checkout, kiosk, and reprint will use.
            </CardDescription>
          </CardHeader>
          <CardContent>
            <ReceiptView settings={receiptSettingsInput(form)} document={preview} />
          </CardContent>
        </Card>
      </div>
    </div>
  );
}
