// The owner's kiosk settings: the addresses for customer devices and the second monitor, the kiosk switches, the
// LAN API's reachability, the active viewers, and the kiosk's look with a live preview.
import { useLayoutEffect, useRef, useState } from "react";
import { Tabs } from "radix-ui";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { toast } from "sonner";
import { Copy } from "lucide-react";
import { errorText } from "../api/bridge";
import * as api from "../api/commands";
import type { KioskDisplayConfig, LanApiStatus } from "../api/types";
import { useGuardedMutation } from "../shared/mutation";
import { connectedKiosksQuery, kioskDisplaySettingsQuery, kioskLanStatusQuery, kioskSettingsQuery, localIpQuery } from "../api/queries";
import { useFailureLog, useFailureToast } from "../shared/query";
import { useDraft } from "../shared/useDraft";
import { cn } from "../shared/ui/cn";
import { LeaveGuard } from "../shared/ui/LeaveGuard";
import { ErrorState, LoadingState } from "../shared/ui/states";
import { Badge, Button, Input, Label } from "../shared/ui/primitives";
import { TitledCard } from "../shared/ui/sections";
import { PageHeader } from "../shared/ui/table";
import { KioskShell } from "./KioskShell";
import { CHECKING, checkLanStatus, kioskAddresses, probeHost, probePort, type LanStatusView } from "./lanStatus";
import { DEFAULT_DISPLAY_CONFIG, displayConfigFrom, type KioskCatalogEntry } from "./model";
import { SwitchRow, copyText, selectClass } from "./widgets";
import { DefaultPinNotice, useKioskPinIsDefault } from "./DefaultPinNotice";

const PREVIEW_CATALOG: KioskCatalogEntry[] = [
  { id: 1, name: "Cappuccino", category: "Hot Drinks", price: 145, unit: "cup", stock_qty: 18, image_urls_json: null, details_json: null },
  { id: 2, name: "Iced Matcha", category: "Cold Drinks", price: 165, unit: "cup", stock_qty: 11, image_urls_json: null, details_json: null },
  { id: 3, name: "Ham Sandwich", category: "Snacks", price: 185, unit: "pcs", stock_qty: 7, image_urls_json: null, details_json: null },
  { id: 4, name: "Blueberry Muffin", category: "Pastries", price: 95, unit: "pcs", stock_qty: 14, image_urls_json: null, details_json: null },
];
const PREVIEW_WIDTH = 1440;
const PREVIEW_HEIGHT = 920;

const BADGE: Record<LanStatusView["state"], string> = {
  online: "bg-emerald-700 text-white",
  blocked: "bg-amber-700 text-white",
  checking: "bg-zinc-600 text-white",
  offline: "bg-red-600 text-white",
};

type Choice = [value: string, label: string];
type SelectChoices = { key: keyof KioskDisplayConfig; label: string; choices: Choice[] };
const SELECTS: SelectChoices[] = [
  { key: "text_case", label: "Text Format", choices: [["original", "Registered Style"], ["lower", "Lowercase"], ["upper", "Full Caps"]] },
  { key: "theme", label: "Theme", choices: [["classic", "Classic"], ["sunrise", "Sunrise"], ["ocean", "Ocean"], ["forest", "Forest"], ["sand", "Sand"]] },
  { key: "item_layout", label: "Item Layout", choices: [["grid", "Grid"], ["compact", "Compact"]] },
];
const SELECTS_AFTER: SelectChoices[] = [
  { key: "category_shape", label: "Category Style", choices: [["rounded", "Rounded"], ["pill", "Pill"], ["soft", "Soft"]] },
  { key: "card_style", label: "Card Style", choices: [["poster", "Poster"], ["panel", "Panel"], ["glass", "Glass"]] },
];
const TEXTS: Array<{ key: "hero_message" | "hero_subtitle" | "promo_banner_text"; label: string }> = [
  { key: "hero_message", label: "Hero Headline" },
  { key: "hero_subtitle", label: "Hero Subheading" },
  { key: "promo_banner_text", label: "Promo Banner Text" },
];

const noop = () => undefined;
const SETTINGS_KEY = kioskSettingsQuery().queryKey;
const LOOK_KEY = kioskDisplaySettingsQuery().queryKey;

function AddressBox({ title, address }: { title: string; address: string }) {
  return (
    <div className="group space-y-1 rounded-lg border bg-muted/40 p-3">
      <p className="text-xs font-semibold tracking-wide text-muted-foreground uppercase">{title}</p>
      <div className="flex items-center gap-2">
        <code className="min-w-0 flex-1 text-sm break-all" data-testid={`${title} value`}>
          {address}
        </code>
        <Button
          variant="ghost"
          size="icon"
          aria-label={`Copy ${title}`}
          className="opacity-60 group-hover:opacity-100 focus-visible:opacity-100"
          onClick={() => copyText(address, "URL copied to clipboard!")}
        >
          <Copy />
        </Button>
      </div>
    </div>
  );
}

export function KioskSettingsScreen() {
  const [tab, setTab] = useState("lan");
  const localIp = useQuery(localIpQuery());
  useFailureLog(localIp, "Failed to read the LAN address");
  const lanAddress = localIp.data ?? "Loading...";
  const viewersQuery = useQuery({ ...connectedKiosksQuery(), refetchInterval: 3000 });
  useFailureLog(viewersQuery, "Failed to load kiosk viewers");
  const viewers = viewersQuery.data ?? [];
  const stored = useQuery(kioskSettingsQuery());
  useFailureLog(stored, "Failed to load kiosk settings");
  const switchesOf = (settings: { enabled: boolean; show_on_login: boolean }) => ({ enabled: settings.enabled, showOnLogin: settings.show_on_login });
  const [switches, setSwitches] = useDraft(stored, switchesOf, { enabled: false, showOnLogin: false });
  const { enabled, showOnLogin } = switches;
  const setEnabled = (value: boolean) => setSwitches((s) => ({ ...s, enabled: value }));
  const setShowOnLogin = (value: boolean) => setSwitches((s) => ({ ...s, showOnLogin: value }));
  // A stored look missing a setting shows that setting's default; a look that cannot be loaded shows nothing,
  // so that no save can write defaults over it.
  const storedLook = useQuery({ ...kioskDisplaySettingsQuery(), select: displayConfigFrom });
  useFailureLog(storedLook, "Failed to load the kiosk display settings");
  const [display, setDisplay] = useDraft(storedLook, (look) => look, DEFAULT_DISPLAY_CONFIG);
  // One failure toast for the two records, beside the page's failure state.
  useFailureToast(
    { error: stored.error ?? storedLook.error, errorUpdatedAt: Math.max(stored.errorUpdatedAt, storedLook.errorUpdatedAt) },
    "Failed to load kiosk settings.",
    "Failed to load kiosk settings",
  );
  const loaded = stored.data !== undefined && storedLook.data !== undefined;
  const failed = !loaded && (stored.isError || storedLook.isError);
  const retry = () => {
    if (stored.isError) void stored.refetch();
    if (storedLook.isError) void storedLook.refetch();
  };
  const dirty =
    loaded &&
    (JSON.stringify(switches) !== JSON.stringify(switchesOf(stored.data)) || JSON.stringify(display) !== JSON.stringify(storedLook.data));
  const defaultPin = useKioskPinIsDefault();

  // The status check runs at once and every 5 seconds, for the current host only: what the back end reports,
  // and what a probe of the host's ports from this window sees. The last view stays while the host changes.
  const host = probeHost(lanAddress);
  const status =
    useQuery({
      ...kioskLanStatusQuery(host, async () => {
        const reported = await api.getKioskLanStatus().catch((): LanApiStatus | null => null);
        return checkLanStatus(host, reported, (port) => probePort(host, port));
      }),
      refetchInterval: 5000,
      refetchIntervalInBackground: true,
      placeholderData: keepPreviousData,
    }).data ?? CHECKING;

  const addresses = kioskAddresses(lanAddress);
  const set = <K extends keyof KioskDisplayConfig>(key: K, value: KioskDisplayConfig[K]) =>
    setDisplay((d) => ({ ...d, [key]: value }));
  const selects = (fields: SelectChoices[]) =>
    fields.map((field) => (
      <SelectField key={field.key} field={field} value={String(display[field.key])} onChange={(v) => set(field.key, v as never)} />
    ));

  const saving = useGuardedMutation({
    mutationFn: async (look: KioskDisplayConfig) => {
      await api.updateKioskSettings(enabled, showOnLogin, null);
      return api.updateKioskDisplaySettings(look);
    },
    // The form then shows what every kiosk will show: the stored, normalised record, loaded afresh.
    invalidates: [SETTINGS_KEY, LOOK_KEY],
    onSuccess: () => {
      toast.success("Kiosk settings saved.");
    },
    onError: (error) => toast.error(`Save failed: ${errorText(error)}`),
  });
  const save = () => {
    if (loaded) void saving.run(display);
  };

  return (
    <div className="space-y-4">
      <PageHeader title="Kiosk Configuration" description="Manage LAN broadcasting and default kiosk design behavior." />
      {defaultPin ? <DefaultPinNotice where="link" /> : null}
      {failed ? (
        <ErrorState
          title="Kiosk settings could not be loaded."
          text="Nothing can be saved until they load, so that the stored settings are never replaced by defaults."
          onRetry={retry}
          retrying={stored.isFetching || storedLook.isFetching}
        />
      ) : !loaded ? (
        <LoadingState text="Loading kiosk settings..." />
      ) : (
        <Tabs.Root value={tab} onValueChange={setTab} className="space-y-4">
          <Tabs.List className="inline-flex rounded-lg bg-muted p-1" aria-label="Kiosk settings sections">
            {[
              ["lan", "LAN Settings"],
              ["display", "Display Defaults"],
            ].map(([value, label]) => (
              <Tabs.Trigger
                key={value}
                value={value}
                className="rounded-md px-4 py-1.5 text-sm font-medium text-muted-foreground data-[state=active]:bg-background data-[state=active]:text-foreground data-[state=active]:shadow-sm"
              >
                {label}
              </Tabs.Trigger>
            ))}
          </Tabs.List>

          <Tabs.Content value="lan" className="grid gap-4 lg:grid-cols-2">
            <TitledCard title="Customer Devices (LAN)" description="URL for phones and tablets on your network." contentClassName="space-y-3">
                <AddressBox title="Customer Access URL (Open)" address={addresses.customer} />
                <div className="space-y-2 rounded-lg border p-3" data-testid="lan-status">
                  <div className="flex items-center justify-between gap-2">
                    <p className="text-xs font-semibold tracking-wide text-muted-foreground uppercase">LAN API Status</p>
                    <Badge className={BADGE[status.state]}>{status.label}</Badge>
                  </div>
                  <p className="text-xs text-muted-foreground">Kiosk pages stay on port 1420. Data is served by the POS desktop backend.</p>
                  <p className="text-sm">{status.detail}</p>
                </div>
                <SwitchRow
                  id="kiosk-enabled"
                  label="Enable Network Broadcasting"
                  hint="Allow connected devices to view and order."
                  checked={enabled}
                  onChange={setEnabled}
                />
                <div className="space-y-1">
                  <p className="text-sm font-medium">Active Viewers ({viewers.length})</p>
                  {viewers.length === 0 ? (
                    <p className="text-sm text-muted-foreground">No devices connected.</p>
                  ) : (
                    <ul className="space-y-1">
                      {viewers.map((ip) => (
                        <li key={ip} className="rounded-md bg-muted px-2 py-1 font-mono text-xs">
                          IP: {ip}
                        </li>
                      ))}
                    </ul>
                  )}
                </div>
            </TitledCard>
            <TitledCard title="Store Second Monitor" description="Secure mode URL for the opposite monitor." contentClassName="space-y-3">
                <AddressBox title="Secure Monitor URL" address={addresses.secure} />
                <SwitchRow
                  id="kiosk-show-on-login"
                  label="Show on App Login Screen"
                  hint="Add Kiosk button to the terminal chooser."
                  checked={showOnLogin}
                  disabled={!enabled}
                  onChange={setShowOnLogin}
                />
                <div className="rounded-lg border border-sky-200 bg-sky-50 p-3 text-sm text-sky-900 dark:border-sky-900 dark:bg-sky-950 dark:text-sky-100">
                  <p className="font-semibold">Monitor Usage</p>
                  <p>
                    Use the secure URL on the secondary in-store screen. It stays on the same 1420 broadcast page, but the mode
                    switches to the secure monitor flow.
                  </p>
                </div>
            </TitledCard>
          </Tabs.Content>

          <Tabs.Content value="display" className="grid gap-4 xl:grid-cols-[minmax(20rem,2fr)_3fr]">
            <TitledCard
              title="Kiosk Display Defaults"
              description="Edit the shared kiosk look and feel."
              contentClassName="grid gap-3 sm:grid-cols-2 xl:grid-cols-1 2xl:grid-cols-2"
            >
                {selects(SELECTS)}
                <div className="space-y-1">
                  <Label htmlFor="kiosk-accent">Accent Color</Label>
                  <div className="flex gap-2">
                    <input
                      type="color"
                      aria-label="Accent color picker"
                      value={/^#[0-9a-fA-F]{6}$/.test(display.accent_color) ? display.accent_color : "#dc2626"}
                      onChange={(e) => set("accent_color", e.target.value)}
                      className="h-9 w-12 shrink-0 rounded-md border bg-background p-1"
                    />
                    <Input id="kiosk-accent" value={display.accent_color} onChange={(e) => set("accent_color", e.target.value)} />
                  </div>
                </div>
                {TEXTS.map((field) => (
                  <div key={field.key} className="space-y-1">
                    <Label htmlFor={`kiosk-${field.key}`}>{field.label}</Label>
                    <Input id={`kiosk-${field.key}`} value={display[field.key]} onChange={(e) => set(field.key, e.target.value)} />
                  </div>
                ))}
                {selects(SELECTS_AFTER)}
                <div className="sm:col-span-2 xl:col-span-1 2xl:col-span-2">
                  <SwitchRow
                    id="kiosk-stock-badges"
                    label="Show stock badges"
                    hint="Display live stock hints on each kiosk card."
                    checked={display.show_stock_badges}
                    onChange={(v) => set("show_stock_badges", v)}
                  />
                </div>
            </TitledCard>
            <TitledCard className="min-w-0" title="Live Preview" description="Updates immediately while you change colors, layout, and text.">
              <Preview display={display} />
            </TitledCard>
          </Tabs.Content>
        </Tabs.Root>
      )}

      {loaded ? (
        // Kept in view at the bottom of the page, over the page's own bottom padding.
        <div className="sticky -bottom-4 z-10 -mb-4 bg-background pb-4 md:-bottom-6 md:-mb-6 md:pb-6">
          <div
            data-testid="kiosk-save-bar"
            className="flex flex-col gap-3 rounded-xl border bg-card p-4 shadow-md sm:flex-row sm:items-center sm:justify-between"
          >
            <p className="text-sm text-muted-foreground">
              {dirty
                ? "You have unsaved changes."
                : "This page changes only the kiosk's look; the app's theme is in Settings > Appearance & Theme."}
            </p>
            <Button onClick={save} disabled={saving.busy}>
              {saving.busy ? "Saving..." : "Save Kiosk Settings"}
            </Button>
          </div>
        </div>
      ) : null}
      <LeaveGuard dirty={dirty && !saving.busy} what="kiosk setting changes" />
    </div>
  );
}

function SelectField({
  field,
  value,
  onChange,
}: {
  field: { key: string; label: string; choices: Choice[] };
  value: string;
  onChange: (value: string) => void;
}) {
  const known = field.choices.some(([v]) => v === value);
  return (
    <div className="space-y-1">
      <Label htmlFor={`kiosk-${field.key}`}>{field.label}</Label>
      <select id={`kiosk-${field.key}`} value={value} onChange={(e) => onChange(e.target.value)} className={selectClass}>
        {known ? null : <option value={value}>{value}</option>}
        {field.choices.map(([v, label]) => (
          <option key={v} value={v}>
            {label}
          </option>
        ))}
      </select>
    </div>
  );
}

/** The storefront drawn 1440 px wide and shrunk to the card; it cannot be clicked or typed into. */
function Preview({ display }: { display: KioskDisplayConfig }) {
  const box = useRef<HTMLDivElement>(null);
  const [scale, setScale] = useState(0.68);
  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    const measure = () => {
      const width = element.clientWidth;
      if (width > 0) setScale(Math.min(width / PREVIEW_WIDTH, 1));
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    window.addEventListener("resize", measure);
    return () => {
      observer.disconnect();
      window.removeEventListener("resize", measure);
    };
  }, []);
  return (
    <div ref={box} className="overflow-hidden rounded-xl border" style={{ height: PREVIEW_HEIGHT * scale }} data-testid="kiosk-preview">
      <div
        inert
        aria-hidden="true"
        className={cn("pointer-events-none origin-top-left")}
        style={{ width: PREVIEW_WIDTH, height: PREVIEW_HEIGHT, transform: `scale(${scale})` }}
      >
        <KioskShell
          storeName="Brand Preview"
          secure={false}
          fullscreen={false}
          onToggleFullscreen={noop}
          onExitRequest={noop}
          catalog={PREVIEW_CATALOG}
          display={display}
          sessionLabel="PREVIEW"
        />
      </div>
    </div>
  );
}

