// The PNG receipt drawn by Chromium's canvas: its QR code must scan with an independent reader (zbar) in every
// module style, also with a dark logo in the badge; the picture grows with the receipt.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { chromium, type Browser, type Page } from "playwright-core";
import { build } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { ReceiptDocument, ReceiptSettingsValues } from "../src/receipts/document";

/** The page's window once the bundled fixture has run. */
type ReceiptsWindow = { Receipts: typeof import("./fixtures/receipt-image-entry") };

const CHROMIUM = process.env.KORVANE_CHROMIUM ?? "/usr/bin/chromium";
const ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

let browser: Browser;
let page: Page;
const dir = mkdtempSync(join(tmpdir(), "korvane-receipt-png-"));

beforeAll(async () => {
  const output = await build({
    configFile: false,
    logLevel: "silent",
    build: {
      write: false,
      minify: false,
      lib: { entry: resolve(__dirname, "fixtures/receipt-image-entry.ts"), formats: ["iife"], name: "Receipts" },
    },
  });
  const bundle = (Array.isArray(output) ? output[0] : output) as { output: Array<{ type: string; code?: string }> };
  const code = bundle.output.find((chunk) => chunk.type === "chunk")!.code!;
  browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: ARGS });
  page = await browser.newPage();
  await page.setContent("<!doctype html><html><body></body></html>");
  await page.addScriptTag({ content: code });
});

afterAll(async () => {
  await browser?.close();
  rmSync(dir, { recursive: true, force: true });
});

/** Renders in the page; `darkLogo` hands the renderer a black square logo as a data URL. */
async function render(settings: Partial<ReceiptSettingsValues>, doc: Partial<ReceiptDocument> = {}, darkLogo = false) {
  const base64 = await page.evaluate(
    async ({ settings, doc, darkLogo }) => {
      const R = (window as unknown as ReceiptsWindow).Receipts;
      let logo = settings.logo_url ?? "";
      if (darkLogo) {
        const c = document.createElement("canvas");
        c.width = c.height = 64;
        const g = c.getContext("2d")!;
        g.fillStyle = "#000000";
        g.fillRect(0, 0, 64, 64);
        logo = c.toDataURL("image/png");
      }
      const bytes: Uint8Array = await R.renderReceiptPng(
        { ...R.DEFAULT_RECEIPT_SETTINGS, ...settings, logo_url: logo },
        { ...R.previewReceipt(), ...doc },
      );
      let binary = "";
      bytes.forEach((b) => (binary += String.fromCharCode(b)));
      return btoa(binary);
    },
    { settings, doc, darkLogo },
  );
  const bytes = Buffer.from(base64, "base64");
  const file = join(dir, `receipt-${Math.random().toString(16).slice(2)}.png`);
  writeFileSync(file, bytes);
  return { file, width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

function scan(file: string): string {
  try {
    return execFileSync("zbarimg", ["--quiet", "--raw", "-Sdisable", "-Sqrcode.enable", file], {
      encoding: "utf8",
      stdio: ["ignore", "pipe", "ignore"],
    }).trim();
  } catch {
    return "";
  }
}

describe("PNG receipt QR code", () => {
  it.each([
    ["square", false],
    ["rounded", false],
    ["dots", false],
    ["square", true],
    ["rounded", true],
    ["dots", true],
  ])("style %s (logo badge: %s) scans as the reference", async (style, badge) => {
    const { file } = await render(
      { qr_style: style, qr_embed_logo: badge, qr_color: "#1e3a8a" },
      { reference: "TXN-1765950000123", receipt_qr_payload: "TXN-1765950000123" },
      badge,
    );
    expect(scan(file)).toBe("TXN-1765950000123");
  });
});

describe("PNG receipt size", () => {
  it("is 440 wide, at least 360 high, and grows with its lines", async () => {
    const short = await render({ show_receipt_qr: false, footer_text: "" }, { lines: [] });
    expect(short.width).toBe(440);
    expect(short.height).toBeGreaterThanOrEqual(360);
    const sample = await render({});
    expect(sample.height).toBeGreaterThan(short.height);
    const line = { ...(await page.evaluate(() => (window as unknown as ReceiptsWindow).Receipts.previewReceipt().lines[1])) };
    const tall = await render({}, { lines: Array.from({ length: 12 }, () => line) });
    expect(sample.width).toBe(440);
    expect(tall.height).toBeGreaterThan(sample.height + 500);
  });

  it("breaks a long word across lines instead of running past the card", async () => {
    const name = "X".repeat(60);
    const line = await page.evaluate(() => (window as unknown as ReceiptsWindow).Receipts.previewReceipt().lines[0]);
    const one = await render({}, { lines: [{ ...line, item_name: "X" }] });
    const long = await render({}, { lines: [{ ...line, item_name: name }] });
    // 60 wide characters need several 218-pixel lines of 24 pixels each.
    expect(long.height - one.height).toBeGreaterThanOrEqual(48);
  });
});
