import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { STORE, settled, useBrowser, type Session } from "./support";
import { KIOSK_PIN, kioskShop } from "./kioskSupport";

const openSession = useBrowser();

let s: Session;
beforeEach(async () => {
  s = await openSession();
});
afterEach(async () => {
  await s?.close();
});

describe("owner kiosk pages", () => {
  it("changes the kiosk PIN after the page's own checks, and logs the change", async () => {
    const { page, harness } = s;
    await kioskShop(harness);
    await page.goto(`${harness.url}/owner-dashboard/09-kiosk/04-security`);
    await settled(page);
    const fill = async (current: string, next: string, confirm: string) => {
      await page.getByLabel("Current PIN").fill(current);
      await page.getByLabel("New PIN", { exact: true }).fill(next);
      await page.getByLabel("Confirm New PIN").fill(confirm);
      await page.getByRole("button", { name: "Update PIN" }).click();
    };
    await fill(KIOSK_PIN, "1234567", "1234567");
    await page.getByText("New PIN must be 4 to 6 digits.").waitFor();
    await fill(KIOSK_PIN, "1357", "1357 ");
    await page.getByText("PIN confirmation does not match.").waitFor();
    expect(harness.calls.filter((c) => c.cmd === "update_kiosk_security_pin")).toHaveLength(0);

    await fill("0000", "1357", "1357");
    await page.getByText(/Current PIN is incorrect|invalid/i).first().waitFor();
    expect(await page.getByLabel("New PIN", { exact: true }).inputValue()).toBe("1357");

    await fill(` ${KIOSK_PIN} `, "1357", "1357");
    await page.getByText("Kiosk PIN updated.").waitFor();
    expect(await page.getByLabel("Current PIN").inputValue()).toBe("");
    expect(await harness.call("verify_kiosk_security_pin", { pin: "1357", source: "test" })).toBe(true);
    await page.getByRole("cell", { name: "pin_change" }).first().waitFor();
    await page.getByLabel("Search kiosk security logs").fill("owner-dashboard");
    expect(await page.getByRole("cell", { name: "pin_change" }).count()).toBeGreaterThan(0);
  }, 120_000);

  it("saves the kiosk switches and look, and shows what was stored", async () => {
    const { page, harness } = s;
    await kioskShop(harness);
    await s.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: harness.url });
    await page.goto(`${harness.url}/owner-dashboard/09-kiosk/01-settings`);
    await settled(page);
    const customer = page.getByTestId("Customer Access URL (Open) value");
    await customer.filter({ hasText: /^http:\/\/[^L].*:1420\/kiosk\?mode=customer$/ }).waitFor();
    await page.getByRole("button", { name: "Copy Customer Access URL (Open)" }).click();
    await page.getByText("URL copied to clipboard!").waitFor();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(await customer.textContent());
    await page.getByTestId("lan-status").getByText(/Offline|Online|Reachability Issue|Port Conflict|Legacy Port/).waitFor();

    const broadcast = page.getByRole("switch", { name: "Enable Network Broadcasting" });
    const onLogin = page.getByRole("switch", { name: "Show on App Login Screen" });
    await onLogin.waitFor();
    expect(await broadcast.getAttribute("aria-checked")).toBe("true");
    await broadcast.click();
    expect(await onLogin.isDisabled()).toBe(true);
    expect(await onLogin.getAttribute("aria-checked")).toBe("true");

    await page.getByRole("tab", { name: "Display Defaults" }).click();
    await page.getByLabel("Theme").selectOption("ocean");
    await page.getByLabel("Hero Subheading").fill("   Fresh every morning   ");
    await page.getByTestId("kiosk-preview").getByText("Fresh every morning").waitFor();
    await page.getByRole("button", { name: "Save Kiosk Settings" }).dblclick();
    await page.getByText("Kiosk settings saved.").waitFor();

    const stored = await harness.call<{ enabled: boolean; show_on_login: boolean; display_config: { theme: string; hero_subtitle: string } }>("get_kiosk_settings");
    expect(stored.enabled).toBe(false);
    expect(stored.show_on_login).toBe(true);
    expect(stored.display_config.theme).toBe("ocean");
    // The form now holds what the kiosks will show.
    expect(await page.getByLabel("Hero Subheading").inputValue()).toBe(stored.display_config.hero_subtitle);
    expect(harness.calls.filter((c) => c.cmd === "update_kiosk_display_settings")).toHaveLength(1);
  }, 120_000);

  it("saves each item's visibility on its own, also when saves overlap", async () => {
    const { page, harness } = s;
    const { item } = await kioskShop(harness);
    const other = await harness.call<{ id: number }>("create_inventory_item", {
      input: {
        name: "Banana Bread", category: "Pastries", item_type: "retail", sku: "BB-2", barcode: null, machine_part_id: null,
        unit: "pcs", allows_decimal: false, stock_qty: 0, reorder_level: 0, cost_price: 20, price: 60, allergens: null,
        details_json: null, image_urls_json: null, show_on_kiosk: false, hide_when_out_of_stock: false, is_active: true,
      },
    });
    await page.goto(`${harness.url}/owner-dashboard/09-kiosk/02-menu`);
    await settled(page);
    await page.getByText("2 items shown | 1 visible in kiosk").waitFor();
    await page.getByText("1 visible items").waitFor();

    // Two switches of two items pressed back to back: both saves land.
    await page.getByTestId(`visibility-${other.id}`).getByRole("switch", { name: "Show on kiosk" }).click();
    await page.getByTestId(`visibility-${item.id}`).getByRole("switch", { name: "Hide if out of stock" }).click();
    await page.getByText("2 items shown | 2 visible in kiosk").waitFor();
    await page.getByTestId(`visibility-${other.id}`).getByRole("switch", { name: "Hide if out of stock" }).click();
    await page.getByText("1 visible items").waitFor(); // out of stock and hidden: not in the preview
    const items = await harness.call<Array<{ id: number; show_on_kiosk: boolean; hide_when_out_of_stock: boolean }>>("list_inventory_items", { includeInactive: true });
    const byId = new Map(items.map((i) => [i.id, i]));
    expect(byId.get(other.id)).toMatchObject({ show_on_kiosk: true, hide_when_out_of_stock: true });
    expect(byId.get(item.id)).toMatchObject({ show_on_kiosk: true, hide_when_out_of_stock: true });

    await page.getByLabel("Search kiosk visibility items").fill("bb-2");
    await page.getByText("1 items shown | 2 visible in kiosk").waitFor();
  }, 120_000);

  it("stores screensaver timings as whole seconds with their minimums, and its ads", async () => {
    const { page, harness } = s;
    await kioskShop(harness);
    await page.goto(`${harness.url}/owner-dashboard/09-kiosk/03-screensaver`);
    await settled(page);
    await page.getByText("No screensaver assets added yet.").waitFor();
    await page.getByLabel("Enable screensaver ads").check();
    const idle = page.getByLabel("Idle Start (seconds)");
    await idle.fill("");
    await idle.pressSequentially("6");
    expect(await idle.inputValue()).toBe("6"); // taken as typed, not bumped while typing
    await idle.fill("2");
    // A fraction, even "7.0", is refused at its box as in every whole-number box; nothing is sent.
    const rotation = page.getByLabel("Asset Rotation (seconds)");
    await rotation.fill("7.0");
    await page.getByRole("button", { name: "Save Screensaver Settings" }).click();
    await page.getByText("Enter a whole number.").waitFor();
    expect(await rotation.getAttribute("aria-invalid")).toBe("true");
    expect(harness.calls.filter((c) => c.cmd === "update_kiosk_screensaver_settings")).toHaveLength(0);
    await rotation.fill("1");
    await page.getByRole("button", { name: "Add Text" }).click();
    await page.getByText("Enter ad text first.").waitFor();
    await page.getByLabel("Add Text Asset").fill("  Two for one on Fridays  ");
    await page.getByRole("button", { name: "Add Text" }).click();
    await page.getByTestId("screensaver-asset").getByText("Two for one on Fridays").waitFor();
    await page.getByRole("button", { name: "Save Screensaver Settings" }).click();
    await page.getByText("Screensaver settings saved.").waitFor();

    const stored = await harness.call<{ enabled: boolean; idle_seconds: number; rotation_seconds: number; assets: Array<{ kind: string; payload: string }> }>("get_kiosk_screensaver_settings");
    expect(stored).toMatchObject({ enabled: true, idle_seconds: 5, rotation_seconds: 3 });
    expect(stored.assets.map((a) => [a.kind, a.payload])).toEqual([["text", "Two for one on Fridays"]]);
    expect(await idle.inputValue()).toBe("5");
  }, 120_000);

  it("says while the kiosk PIN is the default, on Kiosk Settings and Kiosk Security, until it is changed", async () => {
    const { page, harness } = s;
    await harness.call("register_store", STORE);
    await page.goto(`${harness.url}/owner-dashboard/09-kiosk/01-settings`);
    await settled(page);
    const notice = page.getByTestId("default-pin-notice");
    await notice.getByText("The kiosk PIN is still the default PIN, which anyone may know.").waitFor();
    await notice.getByRole("link", { name: "Change it under Security PIN" }).click();
    await page.waitForURL(`${harness.url}/owner-dashboard/09-kiosk/04-security`);
    await notice.getByText("Change it below.").waitFor();
    // The answer is only whether it is the default; the PIN never reaches the page.
    expect(await harness.call("get_kiosk_pin_is_default")).toBe(true);
    await page.getByLabel("Current PIN").fill("1234");
    await page.getByLabel("New PIN", { exact: true }).fill("8642");
    await page.getByLabel("Confirm New PIN").fill("8642");
    await page.getByRole("button", { name: "Update PIN" }).click();
    await page.getByText("Kiosk PIN updated.").waitFor();
    await notice.waitFor({ state: "detached" });
    expect(await harness.call("get_kiosk_pin_is_default")).toBe(false);
  }, 120_000);

  it.each([
    ["Kiosk Settings", "09-kiosk/01-settings", "get_kiosk_display_settings", "Save Kiosk Settings", "Kiosk settings could not be loaded.", "Failed to load kiosk settings."],
    ["Kiosk Settings", "09-kiosk/01-settings", "get_kiosk_settings", "Save Kiosk Settings", "Kiosk settings could not be loaded.", "Failed to load kiosk settings."],
    ["Screensaver", "09-kiosk/03-screensaver", "get_kiosk_screensaver_settings", "Save Screensaver Settings", "Screensaver settings could not be loaded.", "Failed to load screensaver settings."],
  ])("%s whose record fails to load (%s) offers no save, says so and loads again on Retry", async (_screen, path, command, save, failed, toast) => {
    const { page, harness } = s;
    await kioskShop(harness);
    harness.setOverride(command, { ok: false, error: "database is locked" });
    await page.goto(`${harness.url}/owner-dashboard/${path}`);
    await settled(page);
    await page.getByText(failed).waitFor();
    await page.locator("[data-sonner-toast]").filter({ hasText: toast }).first().waitFor();
    expect(await page.getByRole("button", { name: save }).count()).toBe(0);
    harness.clearOverrides();
    await page.getByRole("button", { name: "Retry" }).click();
    await page.getByRole("button", { name: save }).waitFor();
  }, 120_000);

  it("Kiosk Settings asks before unsaved changes are left, and keeps its save bar in view", async () => {
    const { page, harness } = s;
    await kioskShop(harness);
    await page.goto(`${harness.url}/owner-dashboard/09-kiosk/01-settings`);
    await settled(page);
    const save = page.getByRole("button", { name: "Save Kiosk Settings" });
    const inView = async () => {
      const box = (await save.boundingBox())!;
      return box.y >= 0 && box.y + box.height <= 700;
    };
    expect(await inView()).toBe(true);
    await page.getByRole("tab", { name: "Display Defaults" }).click();
    expect(await inView()).toBe(true);

    const nav = page.getByRole("navigation", { name: "Main menu" });
    // Nothing changed: leaving asks nothing.
    await nav.getByRole("link", { name: "Menu Visibility" }).click();
    await page.waitForURL(`${harness.url}/owner-dashboard/09-kiosk/02-menu`);
    await nav.getByRole("link", { name: "Kiosk Settings" }).click();
    await page.getByRole("switch", { name: "Enable Network Broadcasting" }).click();
    await page.getByText("You have unsaved changes.").waitFor();
    await nav.getByRole("link", { name: "Menu Visibility" }).click();
    const ask = page.getByRole("dialog", { name: "Leave without saving?" });
    await ask.waitFor();
    await ask.getByRole("button", { name: "Cancel" }).click();
    expect(page.url()).toBe(`${harness.url}/owner-dashboard/09-kiosk/01-settings`);
    expect(await page.getByRole("switch", { name: "Enable Network Broadcasting" }).getAttribute("aria-checked")).toBe("false");
    await nav.getByRole("link", { name: "Menu Visibility" }).click();
    await ask.getByRole("button", { name: "Leave" }).click();
    await page.waitForURL(`${harness.url}/owner-dashboard/09-kiosk/02-menu`);
    expect((await harness.call<{ enabled: boolean }>("get_kiosk_settings")).enabled).toBe(true);
  }, 120_000);
});
