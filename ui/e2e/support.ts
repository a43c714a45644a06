// Chromium (playwright-core, the machine's own browser) against the built UI and the real back end.
import { mkdtempSync, rmSync } from "node:fs";
import { afterAll, beforeAll } from "vitest";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { chromium, type BrowserContext, type Page } from "playwright-core";
import { startHarness } from "../../tools/ui-harness/harness.mjs";

const REPO = resolve(__dirname, "../..");
export const DIST_DIR = process.env.KORVANE_UI_DIST ?? join(REPO, "ui", "dist");
export const BRIDGE_PATH = process.env.KORVANE_BRIDGE ?? join(REPO, "build", "korvane-bridge");
const CHROMIUM = process.env.KORVANE_CHROMIUM ?? "/usr/bin/chromium";

export interface BridgeAnswer {
  ok: boolean;
  value?: unknown;
  error?: string;
}

export interface Harness {
  url: string;
  dataDir: string;
  calls: Array<{ cmd: string; args: Record<string, unknown> }>;
  call<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  setOverride(cmd: string, answer: BridgeAnswer): void;
  clearOverrides(): void;
  close(): Promise<void>;
}

export interface Session {
  harness: Harness;
  context: BrowserContext;
  page: Page;
  close(): Promise<void>;
}

export const OWNER_PIN = "4321";

export const STORE = {
  storeName: "Harbor Lane Cafe",
  ownerName: "Marisol Reyes",
  address: "12 Rizal Street",
  barangay: "San Roque",
  city: "Marikina",
  province: "Metro Manila",
  zipCode: "1801",
  country: "Philippines",
  email: "marisol@harborlane.ph",
  password: "harbor-lane-2026",
  pin: OWNER_PIN,
  systemToken: "",
};

const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

/**
 * One Chromium per test file, on a fresh profile folder (passed as --user-data-dir by launchPersistentContext).
 * Each session then gets a fresh back end (empty data folder) behind its own harness; the harness's new port
 * makes a new origin, so no page storage carries over between sessions.
 */
export function useBrowser() {
  let context: BrowserContext | undefined;
  let profile = "";

  beforeAll(async () => {
    profile = mkdtempSync(join(tmpdir(), "korvane-chromium-"));
    context = await chromium.launchPersistentContext(profile, {
      executablePath: CHROMIUM,
      headless: true,
      viewport: { width: 1200, height: 700 },
      args: CHROMIUM_ARGS,
    });
  });

  afterAll(async () => {
    await context?.close();
    if (profile) rmSync(profile, { recursive: true, force: true });
  });

  /** `skipIntro` marks the intro as played for the window, as a reload inside one window would. */
  return async function openSession({ skipIntro = true } = {}): Promise<Session> {
    if (!context) throw new Error("the browser did not start");
    const harness: Harness = await startHarness({ distDir: DIST_DIR, bridgePath: BRIDGE_PATH });
    await context.clearCookies();
    const page = await context.newPage();
    if (skipIntro) {
      await page.addInitScript(() => window.sessionStorage.setItem("korvane-intro-complete", "true"));
    }
    return {
      harness,
      context: context,
      page,
      async close() {
        await page.close();
        await harness.close();
      },
    };
  };
}

/** Waits until the loading counter over the first screen has gone. */
export async function settled(page: Page): Promise<void> {
  await page.getByTestId("loading-counter").waitFor({ state: "detached", timeout: 10_000 });
}
