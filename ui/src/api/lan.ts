// Kiosk pages opened in a browser on the shop's network have no bridge: they reach the LAN HTTP API instead.
import { LAN_API_PORT, invokeBridge, isDesktopRuntime } from "./bridge";
import type { StoreSummary } from "./types";

export const LAN_INSIDE_DESKTOP = "Browser LAN fetches are not used inside the desktop app runtime.";
export const DEFAULT_STORE_NAME = "Korvane Store";
/** The port of the development server and of the kiosk page address that the owner screens hand out. */
export const KIOSK_PAGE_PORT = "1420";
const SHORT_BODY_LENGTH = 160;

/** Where the page was served from: the parts of the location that decide the LAN candidates. */
export interface PageLocation {
  hostname: string;
  port: string;
}

export interface LanEnvironment {
  desktop: boolean;
  location: PageLocation;
  fetch: (url: string, init?: RequestInit) => Promise<Response>;
  /** Waits before a request the server refused for now is sent again (setTimeout when absent). */
  sleep?: (ms: number) => Promise<void>;
}

/** How often a request that the server refused for now (503 with Retry-After) is sent again. */
export const BUSY_RETRIES = 12;
/** The longest wait between two tries, whatever the server asks. */
const BUSY_WAIT_CAP_MS = 10_000;

function browserEnvironment(): LanEnvironment {
  return {
    desktop: isDesktopRuntime,
    location: window.location,
    fetch: (url, init) => window.fetch(url, init),
  };
}

const timeout = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Seconds from a Retry-After value ("3") or a `retry_after_seconds` field; null when neither says. */
function retryAfterSeconds(header: string | null, fields: Record<string, unknown>): number | null {
  const fromHeader = header !== null && /^\s*\d+\s*$/.test(header) ? Number(header) : NaN;
  if (Number.isFinite(fromHeader)) return fromHeader;
  const fromBody = fields.retry_after_seconds;
  return typeof fromBody === "number" && Number.isFinite(fromBody) && fromBody >= 0 ? fromBody : null;
}

export function isAbsoluteHttpUrl(path: string): boolean {
  return /^https?:\/\//i.test(path);
}

/** A path for the LAN API: absolute URLs and rooted paths stay, anything else gets a leading "/". */
export function normalizeLanPath(path: string): string {
  if (isAbsoluteHttpUrl(path) || path.startsWith("/")) return path;
  return `/${path}`;
}

export function lanBaseUrls(location: PageLocation): string[] {
  const host = location.hostname || "127.0.0.1";
  return [`http://${host}:${LAN_API_PORT}`];
}

/** The URLs tried for a path, in order, without duplicates. */
export function lanCandidateUrls(path: string, location: PageLocation): string[] {
  const normalized = normalizeLanPath(path);
  if (isAbsoluteHttpUrl(normalized)) return [normalized];
  const onLan = lanBaseUrls(location).map((base) => `${base}${normalized}`);
  const candidates = location.port === KIOSK_PAGE_PORT ? onLan : [normalized, ...onLan];
  return [...new Set(candidates)];
}

/** The body trimmed, every run of white space made one blank, cut to its first 160 characters. */
export function shortBody(text: string): string {
  return text.trim().replace(/\s+/g, " ").slice(0, SHORT_BODY_LENGTH);
}

function nonBlankText(value: unknown): string | undefined {
  if (typeof value !== "string") return undefined;
  const trimmed = value.trim();
  return trimmed === "" ? undefined : trimmed;
}

/**
 * A LAN API answer outside 2xx: the status and the text the server gave (its `error`, or the body); and, for a
 * request the server had no room for (503 with Retry-After), the wait it asks for before the next try.
 */
export class LanRequestError extends Error {
  constructor(
    message: string,
    readonly status: number,
    readonly detail: string,
    readonly retryAfterSeconds: number | null = null,
  ) {
    super(message);
  }
}

/** One attempt at one URL; answers the parsed JSON or fails with a sentence naming the request. */
export async function fetchLanOnce(
  env: LanEnvironment,
  path: string,
  url: string,
  init?: RequestInit,
): Promise<unknown> {
  const response = await env.fetch(url, init);
  const body = await response.text();
  const contentType = response.headers.get("content-type") ?? "unknown";
  let parsed: unknown = undefined;
  let isJson = false;
  if (body.trim() !== "") {
    try {
      parsed = JSON.parse(body);
      isJson = true;
    } catch {
      isJson = false;
    }
  }
  const short = shortBody(body);
  const request = url === path ? path : `${path} via ${url}`;

  if (response.status < 200 || response.status > 299) {
    const fields = isJson && parsed !== null && typeof parsed === "object" ? (parsed as Record<string, unknown>) : {};
    const detail =
      nonBlankText(fields.error) ??
      nonBlankText(fields.message) ??
      (short !== "" ? short : `Unexpected ${contentType} response`);
    const retryAfter = response.status === 503 ? retryAfterSeconds(response.headers.get("retry-after"), fields) : null;
    throw new LanRequestError(
      `Request failed (${response.status} ${response.statusText}) for ${request}: ${detail}`,
      response.status,
      detail,
      retryAfter,
    );
  }
  if (!isJson) {
    throw new Error(`Expected JSON from ${request} but received ${contentType}${short !== "" ? `: ${short}` : ""}`);
  }
  return parsed;
}

/** A LAN API request from a browser: each candidate in turn; the first success answers. */
export async function fetchLanWith<T>(env: LanEnvironment, path: string, init?: RequestInit): Promise<T> {
  if (env.desktop) throw new Error(LAN_INSIDE_DESKTOP);
  const normalized = normalizeLanPath(path);
  const failures: string[] = [];
  const sleep = env.sleep ?? timeout;
  for (const url of lanCandidateUrls(normalized, env.location)) {
    try {
      return (await fetchBusyAware(env, sleep, normalized, url, init)) as T;
    } catch (error) {
      // A request the API understood and refused is refused at every address.
      if (error instanceof LanRequestError && error.status === 422) throw error;
      const text = String(error);
      if (!failures.includes(text)) failures.push(text);
    }
  }
  throw new Error(failures.length > 0 ? failures.join(" | ") : `Failed to fetch ${normalized}`);
}

/**
 * One URL, sent again while the server answers that it has no room for the request now (503 with Retry-After:
 * nothing of the request ran, so an order is not placed twice), waiting as asked plus a little, so that many
 * kiosks refused together do not come back together.
 */
async function fetchBusyAware(
  env: LanEnvironment,
  sleep: (ms: number) => Promise<void>,
  path: string,
  url: string,
  init?: RequestInit,
): Promise<unknown> {
  for (let retry = 0; ; retry += 1) {
    try {
      return await fetchLanOnce(env, path, url, init);
    } catch (error) {
      const busy = error instanceof LanRequestError && error.retryAfterSeconds !== null;
      if (!busy || retry >= BUSY_RETRIES) throw error;
      const wait = Math.min(BUSY_WAIT_CAP_MS, error.retryAfterSeconds! * 1000) + Math.random() * 500;
      await sleep(wait);
    }
  }
}

export function fetchLan<T>(path: string, init?: RequestInit): Promise<T> {
  return fetchLanWith<T>(browserEnvironment(), path, init);
}

/** The store's name for the kiosk screens. */
export async function loadStoreName(): Promise<string> {
  if (isDesktopRuntime) {
    const store = await invokeBridge<StoreSummary | null>("check_has_store", {});
    return store ? store.store_name : DEFAULT_STORE_NAME;
  }
  try {
    const info = await fetchLan<{ store_name?: string | null }>("/api/store-info");
    return info.store_name ?? DEFAULT_STORE_NAME;
  } catch (error) {
    console.error("Store info fetch failed", error);
    return DEFAULT_STORE_NAME;
  }
}

/** Tells the LAN API that this browser is a kiosk; inside the desktop program there is nothing to tell. */
export async function pingLanApi(): Promise<void> {
  if (isDesktopRuntime) return;
  try {
    await fetchLan("/api/ping");
  } catch (error) {
    console.error("Ping failed", error);
  }
}
