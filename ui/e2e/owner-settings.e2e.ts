// The owner's settings screens in Chromium against the real back end; every save is checked in the database
// afterwards through the bridge.
import { readFileSync } from "node:fs";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import type { BackupFileInfo, CachedNotification, PaymentMethod, PaymentQrSetting, StoreProfile } from "../src/api/types";
import type { FeedDocument } from "../src/settings/notifications/feed";
import { STORE, settled, useBrowser, type Harness, type Session } from "./support";

const openSession = useBrowser();
let s: Session;
beforeEach(async () => {
  s = await openSession();
});
afterEach(async () => {
  await s?.close();
});

async function open(page: Page, harness: Harness, path: string, heading: string) {
  await page.goto(`${harness.url}/owner-dashboard/${path}`);
  await settled(page);
  await page.getByRole("heading", { level: 1, name: heading }).waitFor();
}

async function toast(page: Page, text: string | RegExp) {
  await page.locator("[data-sonner-toast]").filter({ hasText: text }).first().waitFor();
}

// A 1x1 PNG.
const PNG_1X1 = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==",
  "base64",
);

describe("payment methods and QR setup", () => {
  it("a sort order that is not a whole number is refused at its box and nothing is sent", async () => {
    const { page, harness } = s;
    await open(page, harness, "08-payments/01-methods", "Payment Methods");
    const box = page.getByLabel("Sort order for cash");
    await box.fill("1.5");
    await page.getByText("Enter a whole number.").waitFor();
    expect(await box.getAttribute("aria-invalid")).toBe("true");
    await page.getByRole("button", { name: "Save Payment Settings" }).click();
    await page.waitForTimeout(300);
    expect(harness.calls.some((c) => c.cmd === "save_payment_methods")).toBe(false);
    await box.fill("7");
    await page.getByRole("button", { name: "Save Payment Settings" }).click();
    await toast(page, "Payment settings saved.");
    const methods = await harness.call<PaymentMethod[]>("list_payment_methods", { includeDisabled: true });
    expect(methods.find((m) => m.method_code === "cash")?.sort_order).toBe(7);
  });

  it("saves edited methods as a whole list; a refused name stores none of them", async () => {
    const { page, harness } = s;
    await open(page, harness, "08-payments/01-methods", "Payment Methods");
    await page.getByLabel("Display name for gcash").fill("GCash Wallet");
    await page.getByLabel("Sort order for maya").fill("9");
    await page.getByLabel("Require reference for Maya").uncheck();
    await page.getByRole("button", { name: "Save Payment Settings" }).dblclick();
    await toast(page, "Payment settings saved.");
    expect(harness.calls.filter((c) => c.cmd === "save_payment_methods")).toHaveLength(1);

    let methods = await harness.call<PaymentMethod[]>("list_payment_methods", { includeDisabled: true });
    expect(methods.map((m) => [m.method_code, m.display_name, m.sort_order, m.requires_reference])).toEqual([
      ["cash", "Cash", 1, false],
      ["gcash", "GCash Wallet", 2, true],
      ["bank_transfer", "Bank Transfer", 4, true],
      ["maya", "Maya", 9, false],
    ]);

    await page.getByLabel("Display name for cash").fill("Cash on hand");
    await page.getByLabel("Display name for bank_transfer").fill("   ");
    await page.getByRole("button", { name: "Save Payment Settings" }).click();
    await toast(page, "Failed to save payment settings.");
    methods = await harness.call<PaymentMethod[]>("list_payment_methods", { includeDisabled: true });
    expect(methods.find((m) => m.method_code === "cash")?.display_name).toBe("Cash");
    expect(methods.find((m) => m.method_code === "bank_transfer")?.display_name).toBe("Bank Transfer");
  });

  it("fills the template in the preview, stays usable offline, and stores a profile for every method", async () => {
    const { page, harness } = s;
    await open(page, harness, "08-payments/02-qr-setup", "QR Setup");
    await page.getByLabel("QR URL template for GCash").fill(" x?a={amount}&r={reference}&s={store} ");
    await page.getByLabel("Enable QR for GCash").check();
    await page.getByLabel("QR preview payment method").click();
    await page.getByRole("option", { name: "GCash" }).click();
    await page.getByTestId("qr-payload").filter({ hasText: "x?a=500.00&r=REF-2026-0001&s=korvane-pos" }).waitFor();
    await page.getByText("This method requires reference number before checkout completion.").waitFor();
    // The image comes from an outside service; offline its alternative text stands in.
    const image = page.getByRole("img", { name: "Payment QR preview" });
    await image.waitFor();
    expect(await image.getAttribute("src")).toContain("/v1/create-qr-code/?size=260x260&data=");
    expect(await image.getAttribute("src")).toContain("x%3Fa%3D500.00%26r%3DREF-2026-0001%26s%3Dkorvane-pos");

    await page.getByLabel("QR sample amount").fill("");
    await page.getByTestId("qr-payload").filter({ hasText: "x?a=0.00&" }).waitFor();
    await page.getByLabel("Enable QR for GCash").uncheck();
    await page.getByText("Enable this method and provide a QR template to preview.").waitFor();
    await page.getByLabel("Enable QR for GCash").check();

    await page.getByRole("button", { name: "Save QR Setup" }).click();
    await toast(page, "QR setup saved.");
    const stored = await harness.call<PaymentQrSetting[]>("list_payment_qr_settings", {});
    const byCode = Object.fromEntries(stored.map((p) => [p.method_code, [p.qr_payload_url, p.is_enabled]]));
    expect(byCode.cash).toEqual([null, false]);
    expect(byCode.gcash).toEqual(["x?a={amount}&r={reference}&s={store}", true]);
  });
});

describe("backup and restore", () => {
  it("creates a backup, asks before restoring it by name, and restores the stored data", async () => {
    const { page, harness } = s;
    await harness.call("register_store", STORE);
    await open(page, harness, "10-system/01-backup", "Backup & Restore");
    await page.getByText("No backups found.").waitFor();

    // A secure backup needs a business token: the store has none, so it fails and the dialog stays.
    await page.getByRole("button", { name: "Create New Backup" }).click();
    await page.getByRole("button", { name: /^Secure Backup/ }).click();
    await toast(page, "Failed to create backup.");
    await page.getByRole("button", { name: /^Normal Backup/ }).click();
    await toast(page, /^Backup created: korvane-backup-/);
    const [file] = await harness.call<BackupFileInfo[]>("list_system_backups", {});
    await page.getByRole("cell", { name: file.file_name, exact: true }).waitFor();

    // The data changes after the backup.
    const profile = await harness.call<StoreProfile>("get_store_profile", {});
    await harness.call("update_store_profile", { input: { ...profile, store_name: "Renamed Store", password: null } });

    await page.getByRole("button", { name: `Restore ${file.file_name}` }).click();
    const dialog = page.getByRole("dialog", { name: "Restore this backup?" });
    await dialog.getByText(file.file_path).waitFor();
    await dialog.getByRole("button", { name: "Cancel" }).click();
    expect(harness.calls.some((c) => c.cmd === "import_system_backup")).toBe(false);
    expect((await harness.call<StoreProfile>("get_store_profile", {})).store_name).toBe("Renamed Store");

    // Typed with spaces around it, imported trimmed, after confirming.
    await page.getByLabel("Backup file path").fill(`  ${file.file_path}  `);
    await page.getByRole("button", { name: "Import from Path" }).click();
    await dialog.getByText(file.file_path).waitFor();
    await dialog.getByRole("button", { name: "Restore" }).click();
    await toast(page, /^Restore complete\. \d+ rows from \d+ tables\.$/);
    expect(harness.calls.filter((c) => c.cmd === "import_system_backup").map((c) => c.args)).toEqual([{ filePath: file.file_path }]);
    expect((await harness.call<StoreProfile>("get_store_profile", {})).store_name).toBe(STORE.storeName);
  });

  it("refuses a blank path and shows the back end's text for a missing file", async () => {
    const { page, harness } = s;
    await open(page, harness, "10-system/01-backup", "Backup & Restore");
    await page.getByLabel("Backup file path").fill("   ");
    await page.getByRole("button", { name: "Import from Path" }).click();
    // Marked at the field, nothing asked.
    await page.getByText("Backup path is required.").waitFor();
    expect(await page.getByLabel("Backup file path").getAttribute("aria-invalid")).toBe("true");
    expect(await page.getByRole("dialog").count()).toBe(0);
    await page.getByLabel("Backup file path").fill("/nowhere/korvane-backup-1.json");
    await page.getByRole("button", { name: "Import from Path" }).click();
    await page.getByRole("dialog").getByRole("button", { name: "Restore" }).click();
    const failure = page.locator("[data-sonner-toast][data-type=error]").last();
    await failure.waitFor();
    expect((await failure.textContent())?.trim()).not.toBe("");
    expect(await failure.textContent()).not.toContain("Failed to import backup.");
  });
});

describe("receipt design", () => {
  it("previews and saves a design with a logo", async () => {
    const { page, harness } = s;
    await open(page, harness, "11-settings/03-receipts", "Receipt Design");
    const preview = page.getByTestId("receipt-view");
    await preview.getByRole("img", { name: "Receipt code" }).waitFor();

    await page.locator('input[type="file"]').setInputFiles({ name: "logo.png", mimeType: "image/png", buffer: PNG_1X1 });
    await preview.getByRole("img", { name: "Receipt logo" }).waitFor();
    await page.getByLabel("Business Name").fill("  Harbor Lane Cafe ");
    await preview.getByText("Harbor Lane Cafe").waitFor();
    await page.getByLabel("Show receipt QR (reference)").click();
    expect(await preview.getByRole("img", { name: "Receipt code" }).count()).toBe(0);
    await page.getByPlaceholder("Footer text").fill("");

    await page.getByRole("button", { name: "Save Receipt Design" }).click();
    await toast(page, "Receipt design saved.");
    const stored = await harness.call<Record<string, unknown>>("get_receipt_settings", {});
    // The answer names the stored logo by address; a backup carries it as the data URL that was stored.
    expect(String(stored.logo_url)).toMatch(/^\/pictures\/[0-9a-f]{64}$/);
    const backup = await harness.call<{ file_path: string }>("create_system_backup", { secure: false });
    const exported = JSON.parse(readFileSync(backup.file_path, "utf8")) as { tables: { receipt_settings: { logo_url: string | null }[] } };
    expect(exported.tables.receipt_settings[0].logo_url).toMatch(/^data:image\/png;base64,/);
    expect(stored).toMatchObject({ business_name: "Harbor Lane Cafe", show_receipt_qr: false, footer_text: "Thank you for choosing Korvane POS." });
    // The form shows the values as stored after the reload.
    await page.getByPlaceholder("Footer text").and(page.locator('[value="Thank you for choosing Korvane POS."]')).waitFor();
  });

  it("keeps the save disabled when the design could not be loaded", async () => {
    const { page, harness } = s;
    harness.setOverride("get_receipt_settings", { ok: false, error: "database is locked" });
    await open(page, harness, "11-settings/03-receipts", "Receipt Design");
    await toast(page, "Failed to load receipt settings.");
    expect(await page.getByRole("button", { name: "Save Receipt Design" }).isDisabled()).toBe(true);
  });
});

describe("store profile", () => {
  it("loads, saves the texts as typed and never shows the password", async () => {
    const { page, harness } = s;
    await harness.call("register_store", STORE);
    await open(page, harness, "11-settings/01-store", "Store Profile");
    const name = page.getByLabel("Store Name");
    // The form's boxes hold their text as a value, not an attribute.
    await expect.poll(() => page.locator("#store-store_name").inputValue()).toBe(STORE.storeName);
    expect(await page.getByLabel("Account Email").inputValue()).toBe(STORE.email);
    expect(await page.getByLabel("Account Email").isDisabled()).toBe(true);
    expect(await page.getByLabel("Local Cloud Password Cache (optional)").inputValue()).toBe("");

    await name.fill("Harbor Lane Cafe  ");
    await page.getByLabel("Country").fill("");
    await page.getByLabel("Local Cloud Password Cache (optional)").fill("  new-secret ");
    await page.getByRole("button", { name: "Save Store Profile" }).click();
    await toast(page, "Store profile updated locally.");
    expect(await page.getByLabel("Local Cloud Password Cache (optional)").inputValue()).toBe("");
    const saved = harness.calls.filter((c) => c.cmd === "update_store_profile").map((c) => (c.args.input as { password: unknown }).password);
    expect(saved).toEqual(["new-secret"]);
    const stored = await harness.call<StoreProfile>("get_store_profile", {});
    expect(stored).toMatchObject({ store_name: "Harbor Lane Cafe  ", country: "", city: STORE.city });
  });

  it("keeps the save disabled after a failed load", async () => {
    const { page, harness } = s;
    await harness.call("register_store", STORE);
    harness.setOverride("get_store_profile", { ok: false, error: "disk I/O error" });
    await open(page, harness, "11-settings/01-store", "Store Profile");
    await toast(page, "Failed to load the local store profile.");
    expect(await page.getByRole("button", { name: "Save Store Profile" }).isDisabled()).toBe(true);
  });

  it("shows the documentation", async () => {
    const { page, harness } = s;
    await open(page, harness, "11-settings/07-docs", "Documentation");
    await page.getByText("How can updates stay private?").waitFor();
    await page.getByText("Why cache notifications locally?").waitFor();
  });
});

describe("notifications", () => {
  const FEED: FeedDocument[] = [
    {
      id: "n-100",
      fields: { title: "<img src=x onerror=\"document.title='owned'\">", message: "Price list updated", level: "warning", audience: "owner", sentAt: "2026-01-04T10:00:00Z" },
    },
    { id: "n-101", fields: { level: "notice" } },
  ];

  async function withFeed(page: Page, documents: FeedDocument[] | "fail") {
    await page.addInitScript((docs) => {
      (window as unknown as { korvaneLocalFeed: unknown }).korvaneLocalFeed = {
        readNotifications: async () => {
          if (docs === "fail") throw new Error("offline");
          return docs;
        },
      };
    }, documents);
  }

  it("syncs the feed as text, toggles one entry, and marks all read", async () => {
    const { page, harness } = s;
    await harness.call("register_store", { ...STORE, systemToken: "biz-harbor" });
    await withFeed(page, FEED);
    await open(page, harness, "10-system/04-notifications", "Notifications");
    await page.getByText("No cached notifications are stored on this device yet.").waitFor();
    await page.getByText("Not synced yet").waitFor();

    await page.getByRole("button", { name: "Sync Now" }).click();
    await toast(page, "Notification cache synced from the cloud.");
    await page.getByText(FEED[0].fields.title as string).waitFor();
    expect(await page.title()).not.toBe("owned");
    await page.getByText("System notice").waitFor();
    await page.getByText("No message body was supplied.").waitFor();
    expect(await page.getByText("Not synced yet").count()).toBe(0);
    await page.getByRole("button", { name: "Unread (2)" }).waitFor();

    let cached = await harness.call<CachedNotification[]>("list_cached_notifications", {});
    expect(cached.map((n) => [n.id, n.level, n.is_read])).toEqual(
      expect.arrayContaining([
        ["n-100", "warning", false],
        ["n-101", "notice", false],
      ]),
    );

    await page.getByRole("button", { name: /Price list updated/ }).click();
    await page.getByRole("button", { name: "Unread (1)" }).waitFor();
    cached = await harness.call<CachedNotification[]>("list_cached_notifications", {});
    expect(cached.find((n) => n.id === "n-100")?.is_read).toBe(true);

    await page.getByRole("button", { name: "Mark All Read" }).click();
    await toast(page, "All cached notifications were marked as read.");
    await page.getByRole("button", { name: "Read (2)" }).waitFor();
    cached = await harness.call<CachedNotification[]>("list_cached_notifications", {});
    expect(cached.every((n) => n.is_read)).toBe(true);
  });

  it("reloads the list after a failed Mark All Read and reports a failed sync", async () => {
    const { page, harness } = s;
    await harness.call("register_store", { ...STORE, systemToken: "biz-harbor" });
    await harness.call("upsert_cached_notifications", {
      notifications: [{ id: "a", title: "A", message: "m", level: "info", audience: "owner", sent_at: "2026-01-01T00:00:00Z" }],
    });
    await withFeed(page, "fail");
    await open(page, harness, "10-system/04-notifications", "Notifications");
    await page.getByRole("button", { name: "Unread (1)" }).waitFor();

    harness.setOverride("mark_notification_read", { ok: false, error: "database is locked" });
    const listsBefore = harness.calls.filter((c) => c.cmd === "list_cached_notifications").length;
    await page.getByRole("button", { name: "Mark All Read" }).click();
    await toast(page, "Failed to mark all notifications as read.");
    await expect.poll(() => harness.calls.filter((c) => c.cmd === "list_cached_notifications").length).toBeGreaterThan(listsBefore);
    harness.clearOverrides();

    await page.getByRole("button", { name: "Sync Now" }).click();
    await toast(page, "Failed to sync notifications from the cloud.");
    expect(harness.calls.some((c) => c.cmd === "upsert_cached_notifications")).toBe(false);
  });

  it("without a business token the sync is off; the unconfigured cloud fails instead of hanging", async () => {
    const { page, harness } = s;
    await harness.call("register_store", STORE);
    await open(page, harness, "10-system/04-notifications", "Notifications");
    await page.getByText("Link your account first before refreshing messages.").waitFor();
    expect(await page.getByRole("button", { name: "Sync Now" }).isDisabled()).toBe(true);

    // With a token but no local feed, the build's empty cloud configuration answers at once with a failure.
    await harness.call("register_store", { ...STORE, systemToken: "biz-harbor" });
    await page.reload();
    await settled(page);
    await page.getByText("Shows when messages were last refreshed.").waitFor();
    await page.getByRole("button", { name: "Sync Now" }).click();
    await toast(page, "Failed to sync notifications from the cloud.");
  });
});
