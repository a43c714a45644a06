// The LAN status card of the kiosk settings: what the back end reports and what a probe from this window sees.
import type { LanApiStatus } from "../api/types";

export const KIOSK_PAGE_PORT = 1420;
export const LAN_PORT = 1422;
export const LEGACY_PORT = 3000;

export type LanState = "checking" | "online" | "blocked" | "offline";

export interface LanStatusView {
  state: LanState;
  label: string;
  detail: string;
}

export const CHECKING: LanStatusView = { state: "checking", label: "Checking", detail: "Probing the POS LAN API." };

export type ProbeKind = "non_json" | "bad_shape" | "http_status" | "network";
export type ProbeResult = { ok: true } | { ok: false; kind: ProbeKind };

/** The host probed: the LAN address, or loopback while it is unknown. */
export function probeHost(lanAddress: string): string {
  const trimmed = lanAddress.trim();
  return trimmed === "" || trimmed === "Loading..." ? "127.0.0.1" : trimmed;
}

/** Reads a probe answer: ok when the status is a success and the body is an object with a text store name. */
export function probeVerdict(status: number, body: string): ProbeResult {
  if (status < 200 || status > 299) return { ok: false, kind: "http_status" };
  let parsed: unknown;
  try {
    parsed = JSON.parse(body);
  } catch {
    return { ok: false, kind: "non_json" };
  }
  const ok =
    typeof parsed === "object" && parsed !== null && typeof (parsed as { store_name?: unknown }).store_name === "string";
  return ok ? { ok: true } : { ok: false, kind: "bad_shape" };
}

/** One GET of /api/store-info on a port of the host. */
export async function probePort(host: string, port: number, fetcher: typeof fetch = fetch): Promise<ProbeResult> {
  try {
    const response = await fetcher(`http://${host}:${port}/api/store-info`, { cache: "no-store" });
    return probeVerdict(response.status, await response.text());
  } catch {
    return { ok: false, kind: "network" };
  }
}

/** The card shown for what the back end reports and what the probes found. */
export async function checkLanStatus(
  host: string,
  status: LanApiStatus | null,
  probe: (port: number) => Promise<ProbeResult>,
): Promise<LanStatusView> {
  if (status?.online) {
    if ((await probe(LAN_PORT)).ok) {
      return {
        state: "online",
        label: "Online",
        detail: `POS LAN API is responding on ${host}:${LAN_PORT}. Broadcast kiosks should load data normally.`,
      };
    }
    return {
      state: "blocked",
      label: "Reachability Issue",
      detail: `The desktop app reports the LAN API is running on ${host}:${status.port}, but this page cannot reach it. Check local firewall and host networking.`,
    };
  }
  const legacy = await probe(LEGACY_PORT);
  if (legacy.ok) {
    return {
      state: "blocked",
      label: "Legacy Port",
      detail: `A POS LAN API is still responding on ${host}:${LEGACY_PORT}. Restart the desktop app after rebuilding to switch to ${LAN_PORT}.`,
    };
  }
  const error = status?.error?.trim() ? status.error : null;
  if (legacy.kind === "non_json") {
    return {
      state: "offline",
      label: "Port Conflict",
      detail: error ?? `Port ${LEGACY_PORT} is occupied by another web service. The POS LAN API is not running on ${LAN_PORT}.`,
    };
  }
  return {
    state: "offline",
    label: "Offline",
    detail: error ?? `No POS LAN API detected on ${LAN_PORT}. Broadcast kiosks cannot load data until the desktop app backend starts.`,
  };
}

/** The kiosk page addresses handed out to devices. */
export function kioskAddresses(lanAddress: string): { customer: string; secure: string } {
  const host = lanAddress.trim() === "" ? "Loading..." : lanAddress.trim();
  return {
    customer: `http://${host}:${KIOSK_PAGE_PORT}/kiosk?mode=customer`,
    secure: `http://${host}:${KIOSK_PAGE_PORT}/kiosk?mode=secure`,
  };
}
