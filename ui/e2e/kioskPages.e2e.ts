// The kiosk page on the shop's phones and tablets (390 x 844 and 1024 x 768), as the program serves it over plain
// http: the session badge beside the promo banner, the screensaver over open dialogs, the way back to the lock
// screen after the exit PIN, and PIN checks the LAN API refuses while too many have failed.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import type { Bridge } from "./bridge";
import { KIOSK_PIN, kioskShop, startLanKiosk, type LanKiosk } from "./kioskSupport";

const HOST = "kiosk-tablet.test";
const PHONE = { width: 390, height: 844 };
const TABLET = { width: 1024, height: 768 };

let lan: LanKiosk;
let bridge: Bridge;

beforeAll(async () => {
  lan = await startLanKiosk(HOST);
  bridge = lan.bridge;
  await kioskShop(bridge);
});

afterAll(async () => {
  await lan?.close();
});

/** A touch device of that size showing the kiosk page at `path`. */
async function device(viewport: { width: number; height: number }, path: string): Promise<Page> {
  const context = await lan.device({ viewport, hasTouch: true, isMobile: viewport.width < 600, deviceScaleFactor: 2 });
  const page = await context.newPage();
  await page.goto(lan.page(path));
  return page;
}

type Box = { x: number; y: number; width: number; height: number };
const overlaps = (a: Box, b: Box) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

/** Whether the point in the middle of the window shows the screensaver (nothing lies over it). */
const screensaverOnTop = (page: Page) =>
  page.evaluate(() => !!document.elementFromPoint(innerWidth / 2, innerHeight / 2)?.closest("[data-testid=kiosk-screensaver]"));

async function screensaverAfterIdle(idleSeconds: number) {
  await bridge.call("update_kiosk_screensaver_settings", {
    config: { enabled: idleSeconds > 0, idle_seconds: Math.max(idleSeconds, 5), rotation_seconds: 8, assets: [] },
  });
}

describe("kiosk pages on phones and tablets", () => {
  it.each([
    ["phone", PHONE],
    ["tablet", TABLET],
  ])("shows the session badge beside the whole promo banner on a %s", async (_name, viewport) => {
    const banner = "Build your order and pay when your queue number is called. Ask the counter about today's specials.";
    const display = await bridge.call<Record<string, unknown>>("get_kiosk_display_settings");
    await bridge.call("update_kiosk_display_settings", { config: { ...display, promo_banner_text: banner } });
    const page = await device(viewport, "/kiosk?mode=customer");
    const badge = page.getByTestId("kiosk-session-badge");
    await page.getByText(/^Session: \d{8}-\d{4}/).waitFor({ timeout: 20_000 });
    const strip = page.getByTestId("kiosk-promo-banner");
    const text = strip.getByText(banner);
    const [badgeBox, textBox] = [(await badge.boundingBox())!, (await text.boundingBox())!];
    expect(overlaps(badgeBox, textBox)).toBe(false);
    expect(badgeBox.x + badgeBox.width).toBeLessThanOrEqual(viewport.width);
    // The whole text shows: nothing clipped, wrapped over lines where the width is short.
    expect(await text.evaluate((e) => e.scrollWidth <= e.clientWidth && e.scrollHeight <= e.clientHeight + 1)).toBe(true);
    const lines = await text.evaluate((e) => Math.round(e.getBoundingClientRect().height / parseFloat(getComputedStyle(e).lineHeight)));
    if (viewport === PHONE) expect(lines).toBeGreaterThan(1);
    // The header's buttons stay clear of the badge.
    const fullscreen = (await page.getByRole("button", { name: "Enter fullscreen" }).boundingBox())!;
    expect(overlaps(badgeBox, fullscreen)).toBe(false);
    await page.context().close();
  }, 60_000);

  it.each([
    ["item dialog on a phone", PHONE, "dialog"],
    ["order sheet on a tablet", TABLET, "sheet"],
  ])("plays the screensaver over an open %s, and a tap on it keeps the dialog", async (_name, viewport, which) => {
    await screensaverAfterIdle(5);
    try {
      const page = await device(viewport, "/kiosk?mode=customer");
      await page.getByRole("heading", { name: "Harbor Lane Cafe" }).waitFor({ timeout: 20_000 });
      await page.getByRole("button", { name: /Iced Latte/ }).click();
      let dialog = page.getByRole("dialog", { name: "Iced Latte" });
      if (which === "sheet") {
        await dialog.getByRole("button", { name: "More Espresso Shot" }).click();
        await dialog.getByRole("button", { name: "Add to Order (PHP 120.00)" }).click();
        await page.getByRole("button", { name: "View Order" }).click();
        dialog = page.getByRole("dialog", { name: "Your Queue Order" });
      }
      await dialog.waitFor();
      await page.getByTestId("kiosk-screensaver").waitFor({ timeout: 15_000 });
      await page.waitForTimeout(500);
      expect(await screensaverOnTop(page)).toBe(true);
      await page.touchscreen.tap(viewport.width / 2, viewport.height / 2);
      await page.getByTestId("kiosk-screensaver").waitFor({ state: "detached" });
      expect(await dialog.isVisible()).toBe(true);
      await page.context().close();
    } finally {
      await screensaverAfterIdle(0);
    }
  }, 60_000);

  it("opens a secure tablet kiosk's lock screen again after the exit PIN", async () => {
    const page = await device(TABLET, "/kiosk?mode=secure");
    await page.getByLabel("Kiosk security PIN").fill(KIOSK_PIN);
    await page.getByRole("button", { name: "Start Kiosk" }).click();
    await page.getByRole("heading", { name: "Harbor Lane Cafe" }).waitFor({ timeout: 20_000 });
    // A reload while it runs comes back to the storefront, not to the lock screen.
    await page.reload();
    await page.getByRole("heading", { name: "Harbor Lane Cafe" }).waitFor({ timeout: 20_000 });
    await page.getByRole("button", { name: "Unlock System" }).click();
    await page.getByLabel("Unlock kiosk PIN").fill(KIOSK_PIN);
    await page.getByRole("button", { name: "Confirm Unlock" }).click();
    await page.getByRole("button", { name: "Start Kiosk" }).waitFor({ timeout: 20_000 });
    expect(new URL(page.url()).pathname + new URL(page.url()).search).toBe("/kiosk?mode=secure");
    expect(await page.getByText("This feature requires the desktop app runtime").count()).toBe(0);
    // Staff start it again from here.
    await page.getByLabel("Kiosk security PIN").fill(KIOSK_PIN);
    await page.getByRole("button", { name: "Start Kiosk" }).click();
    await page.getByRole("heading", { name: "Harbor Lane Cafe" }).waitFor();
    await page.context().close();
  }, 60_000);

  // Last: it leaves this address throttled for five minutes.
  it("says to wait when the PIN checks are throttled, and the log counts the refused checks", async () => {
    const page = await device(PHONE, "/kiosk?mode=secure");
    const field = page.getByLabel("Kiosk security PIN");
    for (let i = 0; i < 5; i += 1) {
      await field.fill("0000");
      await page.getByRole("button", { name: "Start Kiosk" }).click();
      await page.getByText("Invalid Kiosk PIN").first().waitFor();
      await expect.poll(() => field.inputValue(), { timeout: 30_000 }).toBe("");
    }
    await field.fill(KIOSK_PIN);
    await page.getByRole("button", { name: "Start Kiosk" }).click();
    await page.getByText(/^Too many PIN attempts\. Wait [1-5] minutes? and try again\.$/).waitFor();
    expect(await page.getByRole("heading", { name: "Secure Kiosk" }).isVisible()).toBe(true);
    const logs = await bridge.call<Array<{ action_type: string; success: boolean; detail: string | null }>>("list_kiosk_security_logs", {});
    const refused = logs.filter((l) => l.action_type === "pin_throttled");
    expect(refused).toHaveLength(1);
    expect(refused[0].detail).toBe("Throttled PIN attempts via LAN from 127.0.0.1: 1");
    await page.context().close();
  }, 180_000);
});
