import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { createItem, itemInput } from "./bridge";
import { lowContrastTexts, scrollFaults, sidewaysOverflow } from "./pageChecks";
import { STORE, settled, useBrowser, type Session } from "./support";

const openSession = useBrowser();

/** Waits until the header bar shows exactly this page title. */
async function title(page: Page, text: string): Promise<void> {
  await page.getByTestId("page-title").filter({ hasText: new RegExp(`^${text.replace(/[()]/g, "\\$&")}$`) }).waitFor();
}

let s: Session;
afterEach(async () => {
  await s?.close();
});

describe("role layouts", () => {
  beforeEach(async () => {
    s = await openSession();
  });

  it("navigates the owner menu: groups open and close, items lead to their pages and titles", async () => {
    const { page, harness } = s;
    await page.goto(`${harness.url}/owner-dashboard/03-inventory/02-counts`);
    await settled(page);
    // Entered on an inventory page: that group starts open and the header names the item.
    await title(page, "Stock Counting");
    const nav = page.getByRole("navigation", { name: "Main menu" });
    await nav.getByRole("link", { name: "Low Stock Alerts" }).waitFor();
    expect(await nav.getByRole("link", { name: "Sales Summary" }).count()).toBe(0);

    await nav.getByRole("button", { name: "Reports & Analytics" }).click();
    await nav.getByRole("link", { name: "Payment Methods" }).click();
    await page.waitForURL(`${harness.url}/owner-dashboard/07-reports/05-payments`);
    await title(page, "Payment Methods");
    // Moving to another page leaves the groups as they were.
    await nav.getByRole("link", { name: "Low Stock Alerts" }).waitFor();

    await nav.getByRole("button", { name: "Inventory" }).click();
    expect(await nav.getByRole("link", { name: "Low Stock Alerts" }).count()).toBe(0);

    await nav.getByRole("link", { name: "Dashboard" }).click();
    await page.waitForURL(`${harness.url}/owner-dashboard`);
    await title(page, "Dashboard");

    // The version comes from the shell's version command.
    await nav.page().getByText("v 0.1.0").waitFor();
    // The profile is asked again on every move to another page.
    expect(harness.calls.filter((c) => c.cmd === "get_store_profile").length).toBeGreaterThanOrEqual(3);
    // The owner layout never polls the kiosk queue.
    expect(harness.calls.some((c) => c.cmd === "list_kiosk_orders")).toBe(false);
  });

  it("a group path redirects to its first page without leaving the group path in the history", async () => {
    const { page, harness } = s;
    await page.goto(`${harness.url}/owner-dashboard`);
    await settled(page);
    await page.goto(`${harness.url}/owner-dashboard/09-kiosk`);
    await page.waitForURL(`${harness.url}/owner-dashboard/09-kiosk/01-settings`);
    await title(page, "Kiosk Settings");
    await page.goBack();
    await page.waitForURL(`${harness.url}/owner-dashboard`);
  });

  it("shows placeholder pages with their own title, and the under-construction page for unknown paths", async () => {
    const { page, harness } = s;
    await page.goto(`${harness.url}/owner-dashboard/07-reports/05-payments`);
    await settled(page);
    await page.getByRole("heading", { name: "Payment Methods Report" }).waitFor();
    await page.getByText("Reports & Analytics", { exact: true }).last().waitFor();
    await page.getByText("Break down sales by cash, QR, transfer, and other payment channels.").waitFor();
    await page.getByRole("heading", { name: "What This Page Will Do" }).waitFor();
    await page.getByText("Keep the most common actions easy to reach.").waitFor();

    await page.goto(`${harness.url}/service-terminal/08-shift/02-x-read`);
    await page.getByRole("heading", { level: 1, name: "X-Read (Shift Report)" }).waitFor();
    await title(page, "X-Read (Shift Report)");

    await page.goto(`${harness.url}/owner-dashboard/99-nowhere/here`);
    await page.getByRole("heading", { name: "Module Under Construction" }).waitFor();
    await title(page, "Owner Dashboard");

    // A top-level path that no route names shows nothing.
    await page.goto(`${harness.url}/no-such-screen`);
    await settled(page);
    expect((await page.locator("#root").innerText()).trim()).toBe("");
  });

  it("the cashier's menu shows the kiosk attention dots while an order is queued, and Return leads to the chooser", async () => {
    const { page, harness } = s;
    harness.setOverride("list_kiosk_orders", { ok: true, value: [{ id: 1, status: "queued" }] });
    await page.goto(`${harness.url}/service-terminal/09-settings/01-appearance`);
    await settled(page);
    const nav = page.getByRole("navigation", { name: "Main menu" });
    const dots = nav.getByLabel("Needs attention");
    await dots.first().waitFor();
    await nav.getByRole("button", { name: "Kiosk Orders" }).click();
    await nav.getByRole("link", { name: /Incoming Queue/ }).waitFor();
    expect(await dots.count()).toBe(2);
    const poll = harness.calls.find((c) => c.cmd === "list_kiosk_orders");
    expect(poll?.args).toEqual({ statuses: ["queued"], limit: 1 });

    harness.setOverride("list_kiosk_orders", { ok: true, value: [] });
    await dots.first().waitFor({ state: "detached", timeout: 7000 });

    await page.getByRole("button", { name: "User menu" }).click();
    await page.getByRole("menuitem", { name: "Return to Terminal Selector" }).click();
    await page.waitForURL(`${harness.url}/login`);
  });

  it("Ctrl+B collapses the sidebar to icons and back, and records the state in a cookie", async () => {
    const { page, harness } = s;
    await page.goto(`${harness.url}/service-terminal`);
    await settled(page);
    const sidebar = page.locator("aside");
    expect(await sidebar.getAttribute("data-state")).toBe("expanded");
    await page.keyboard.press("Control+b");
    expect(await sidebar.getAttribute("data-state")).toBe("collapsed");
    const cookies = await s.context.cookies();
    expect(cookies.find((c) => c.name === "sidebar_state")?.value).toBe("false");
    await page.keyboard.press("Control+b");
    expect(await sidebar.getAttribute("data-state")).toBe("expanded");
    await page.reload();
    expect(await page.locator("aside").getAttribute("data-state")).toBe("expanded");
  });

  it("with the sidebar collapsed to icons a group's icon opens its pages, which lead to their screens", async () => {
    const { page, harness } = s;
    await page.goto(`${harness.url}/owner-dashboard`);
    await settled(page);
    await page.keyboard.press("Control+b");
    expect(await page.locator("aside").getAttribute("data-state")).toBe("collapsed");
    const nav = page.getByRole("navigation", { name: "Main menu" });
    await nav.getByRole("button", { name: "Settings", exact: true }).click();
    const menu = page.getByRole("menu");
    expect(await menu.getByRole("menuitem").allTextContents()).toEqual([
      "Store Profile",
      "Devices & Printers",
      "Receipt Design",
      "Roles & Permissions",
      "Documentation",
      "Appearance & Theme",
    ]);
    await menu.getByRole("menuitem", { name: "Appearance & Theme" }).click();
    await page.waitForURL(`${harness.url}/owner-dashboard/11-settings/08-appearance`);
    await title(page, "Appearance & Theme");
    // The sidebar stays collapsed and the menu closes.
    expect(await page.locator("aside").getAttribute("data-state")).toBe("collapsed");
    expect(await page.getByRole("menu").count()).toBe(0);
  });

  it("on a narrow window the menu is a sheet that slides in from the left", async () => {
    const { page, harness } = s;
    await page.setViewportSize({ width: 600, height: 700 });
    await page.goto(`${harness.url}/owner-dashboard`);
    await settled(page);
    expect(await page.locator("aside").count()).toBe(0);
    // The slide is held at its first frame to look at it, then let go.
    await page.addStyleTag({ content: ".sheet-left { animation-play-state: paused !important; }" });
    await page.getByRole("button", { name: "Toggle Sidebar" }).click();
    const sheet = page.getByRole("dialog");
    await sheet.waitFor();
    const sliding = await sheet.evaluate((el) => ({
      animation: getComputedStyle(el).animationName,
      left: el.getBoundingClientRect().left,
    }));
    expect(sliding).toEqual({ animation: "sheet-in-left", left: -288 });
    await sheet.evaluate((el) => el.style.setProperty("animation-play-state", "running", "important"));
    await expect.poll(() => sheet.evaluate((el) => el.getBoundingClientRect().left)).toBe(0);
    expect(await sheet.evaluate((el) => el.getBoundingClientRect().width)).toBe(288);
    await page.mouse.click(500, 350);
    await sheet.waitFor({ state: "detached" });
  });

  it("the appearance page switches the theme at once and keeps it across starts", async () => {
    const { page, harness } = s;
    await page.goto(`${harness.url}/owner-dashboard/11-settings/08-appearance`);
    await settled(page);
    expect(await page.evaluate(() => document.documentElement.className)).toBe("light");
    await page.getByRole("button", { name: /Dark/ }).click();
    expect(await page.evaluate(() => document.documentElement.className)).toBe("dark");
    expect(await page.evaluate(() => localStorage.getItem("korvane-theme"))).toBe("dark");
    await page.reload();
    expect(await page.evaluate(() => document.documentElement.className)).toBe("dark");
    expect(await page.getByRole("button", { name: /Dark/ }).getAttribute("aria-pressed")).toBe("true");

    // "System" follows the machine's preference when chosen, and does not follow later changes of it.
    await page.emulateMedia({ colorScheme: "dark" });
    await page.getByRole("button", { name: /^System Follow/ }).click();
    expect(await page.evaluate(() => document.documentElement.className)).toBe("dark");
    await page.emulateMedia({ colorScheme: "light" });
    expect(await page.evaluate(() => document.documentElement.className)).toBe("dark");
    await page.getByRole("button", { name: /Light/ }).click();
    await page.getByRole("button", { name: /^System Follow/ }).click();
    expect(await page.evaluate(() => document.documentElement.className)).toBe("light");
  });
});

describe("checkout in a 1200 x 700 window", () => {
  beforeEach(async () => {
    s = await openSession();
  });

  it("a dialog taller than the window scrolls its body and keeps its buttons inside", async () => {
    const { page, harness } = s;
    const platter = await createItem(harness, itemInput("Lumpiang Shanghai Platter", 1499.99));
    const option = (k: number) => ({
      id: null, name: `Sawsawan Choice ${k + 1}`, price_delta: 15, is_default: false, sort_order: k,
      image_urls_json: null, inventory_item_id: null, is_active: true,
    });
    await harness.call("save_catalog_modifier", {
      input: {
        id: null, name: "Sauces and Sides", description: null, modifier_kind: "addon", selection_type: "multiple",
        min_select: 0, max_select: 10, is_required: false, is_active: true, image_urls_json: null,
        item_ids: [platter.id], options: Array.from({ length: 12 }, (_, k) => option(k)),
      },
    });
    await page.goto(`${harness.url}/service-terminal`);
    await settled(page);
    await page.getByRole("button", { name: "Add to Cart: Lumpiang Shanghai Platter" }).click();
    const dialog = page.getByRole("dialog", { name: "Lumpiang Shanghai Platter" });
    await dialog.getByText("Sawsawan Choice 12").waitFor({ state: "attached" });
    const edge = (await dialog.boundingBox())!;
    expect(edge.y + edge.height).toBeLessThanOrEqual(700);
    for (const name of ["Cancel", "Add to Cart (PHP 1499.99)"]) {
      const button = (await dialog.getByRole("button", { name }).boundingBox())!;
      expect(button.y + button.height).toBeLessThanOrEqual(edge.y + edge.height);
    }
  });
});

describe("start and crash screen", () => {
  it("plays the intro once per window, then only the loading counter", async () => {
    s = await openSession({ skipIntro: false });
    const { page, harness } = s;
    await page.goto(`${harness.url}/`);
    await page.getByText("KORVANE").first().waitFor({ timeout: 1000 }).catch(() => undefined);
    expect(await page.evaluate(() => sessionStorage.getItem("korvane-intro-complete"))).toBeNull();
    await page.waitForURL(`${harness.url}/login`, { timeout: 10_000 });
    await settled(page);
    expect(await page.evaluate(() => sessionStorage.getItem("korvane-intro-complete"))).toBe("true");

    await page.reload();
    // No intro this time: the counter lies straight over the chooser.
    await page.getByTestId("loading-counter").waitFor({ timeout: 2000 });
    await settled(page);
  });

  it("replaces everything with the crash screen when a screen fails to render", async () => {
    s = await openSession();
    const { page, harness } = s;
    // A store profile whose name is not text makes the dashboard's sidebar fail to render.
    await harness.call("register_store", STORE);
    harness.setOverride("get_store_profile", {
      ok: true,
      value: { store_name: { broken: true }, owner_name: "M", email: "" },
    });
    const consoleErrors: string[] = [];
    page.on("console", (message) => {
      if (message.type() === "error") consoleErrors.push(message.text());
    });
    await page.goto(`${harness.url}/owner-dashboard`);
    await page.getByRole("heading", { name: "System Crash Detected" }).waitFor();
    await page
      .getByText(
        "The POS encountered a critical error. Your data is safe in the local database, but the interface failed to render.",
      )
      .waitFor();
    expect(consoleErrors.some((text) => text.startsWith("Uncaught error:"))).toBe(true);

    const alerts: string[] = [];
    page.once("dialog", (dialog) => {
      alerts.push(dialog.message());
      void dialog.accept();
    });
    await page.getByRole("button", { name: "Copy Error Log" }).click();
    await expect.poll(() => alerts).toEqual(["Error log copied to clipboard! Please send this to Korvane Support."]);

    harness.clearOverrides();
    await page.getByRole("button", { name: "Restart Application" }).click();
    await page.waitForURL(`${harness.url}/owner-dashboard`);
    await page.getByRole("heading", { name: "System Crash Detected" }).waitFor({ state: "detached" });
    await settled(page);
  });
});

describe("moving between pages", () => {
  beforeEach(async () => {
    s = await openSession();
  });

  const HISTORY = { role: "/service-terminal", link: "History", title: "Service Terminal History" };
  const REPRINT = { role: "/service-terminal", link: "Reprint Receipt", title: "Receipt Reprint" };
  it.each([
    ["History", "Reprint Receipt", HISTORY, REPRINT],
    ["Reprint Receipt", "History", REPRINT, HISTORY],
  ])("a search and sort on %s stay there: %s opens fresh", async (_from, _to, from, to) => {
    const { page, harness } = s;
    const bun = await createItem(harness, itemInput("Bun", 20));
    for (const quantity of [1, 2]) {
      await harness.call("process_checkout", {
        request: { payment_method_code: "cash", amount_paid: 100, lines: [{ item_id: bun.id, quantity, modifiers_json: null }] },
      });
    }
    await page.goto(`${harness.url}${from.role}/03-transactions/${from === HISTORY ? "01-history" : "02-reprint"}`);
    await settled(page);
    await page.getByRole("heading", { level: 1, name: from.title }).waitFor();
    const rows = page.getByRole("table").getByRole("row");
    const firstSale = rows.nth(1);
    // Newest first; sorted by total, the smaller sale leads.
    await firstSale.getByText("40.00").waitFor();
    await page.getByRole("button", { name: "Total", exact: true }).click();
    await firstSale.getByText("20.00").waitFor();
    const search = page.getByPlaceholder("Search reference or payment...");
    await search.fill("no such sale");
    await page.getByText("No transactions found.").waitFor();

    const nav = page.getByRole("navigation", { name: "Main menu" });
    await nav.getByRole("link", { name: to.link, exact: true }).click();
    await page.getByRole("heading", { level: 1, name: to.title }).waitFor();
    expect(await search.inputValue()).toBe("");
    await expect.poll(() => rows.count()).toBe(3);
    await firstSale.getByText("40.00").waitFor();
  });

  it("a new page opens at its top, not at the last page's scroll offset", async () => {
    const { page, harness } = s;
    await page.goto(`${harness.url}/service-terminal/07-cash/02-count`);
    await settled(page);
    await title(page, "Cash Count");
    const main = page.locator("main");
    await main.evaluate((element) => element.scrollTo({ top: element.scrollHeight }));
    await expect.poll(() => main.evaluate((element) => element.scrollTop)).toBeGreaterThan(100);

    await page.getByRole("navigation", { name: "Main menu" }).getByRole("link", { name: "Pay In / Pay Out" }).click();
    await title(page, "Pay In / Pay Out");
    expect(await main.evaluate((element) => element.scrollTop)).toBe(0);
    const heading = page.getByRole("heading", { level: 1 }).first();
    const box = await heading.boundingBox();
    expect(box && box.y >= 0 && box.y + box.height <= 700).toBe(true);
  });
});

// The owner's and the settings screens that show the shop's own records.
const OWNER_SCREENS: Array<[path: string, ready: string]> = [
  ["", "Latest Sales"],
  ["03-inventory/01-items", "Chicken Adobo Rice Bowl"],
  ["03-inventory/02-counts", "Chicken Adobo Rice Bowl"],
  ["03-inventory/03-purchase-orders", "Receive Stock"],
  ["03-inventory/04-suppliers", "Suppliers"],
  ["03-inventory/05-alerts", "Reorder Needed"],
  ["04-catalog/01-categories", "Beverages"],
  ["04-catalog/02-modifiers", "Assign to Item Library"],
  ["04-catalog/03-discounts", "Discounts"],
  ["04-catalog/04-taxes", "Taxes"],
  ["08-payments/01-methods", "GCash"],
  ["08-payments/02-qr-setup", "QR"],
  ["09-kiosk/01-settings", "Save Kiosk Settings"],
  ["09-kiosk/02-menu", "Live Preview"],
  ["09-kiosk/03-screensaver", "Save Screensaver Settings"],
  ["09-kiosk/04-security", "Security Logs"],
  ["10-system/01-backup", "Backup"],
  ["10-system/04-notifications", "Notifications"],
  ["11-settings/01-store", "Store Profile"],
  ["11-settings/03-receipts", "Receipt"],
  ["11-settings/08-appearance", "Use Theme"],
];

// The cashier's screens that show lists, sales and the drawer: the refund and exchange screens with a sale chosen.
const SERVICE_SCREENS: Array<[path: string, ready: string]> = [
  ["03-transactions/01-history", "2480.75"],
  ["05-orders/01-drafts", "Drafts"],
  ["05-orders/02-pickup", "Pickup"],
  ["06-returns/01-refund", "Chicken Adobo Rice Bowl"],
  ["06-returns/02-exchange", "Chicken Adobo Rice Bowl"],
  ["07-cash/01-payout", "Petty cash"],
  ["07-cash/02-count", "Cash Count"],
];

describe("the screens at 1200 x 700", () => {
  beforeEach(async () => {
    s = await openSession();
  });

  it.each([
    ["owner-dashboard", OWNER_SCREENS],
    ["service-terminal", SERVICE_SCREENS],
  ])("every text of %s meets 4.5:1 (3:1 when large), nothing reaches past the page and no box scrolls inside a scrolling page, in light and dark", async (role, screens) => {
    const { page, harness } = s;
    await harness.call("register_store", STORE);
    const bowl = await createItem(harness, itemInput("Chicken Adobo Rice Bowl with Garlic Rice and Egg", 1185.75, { stock_qty: 2, reorder_level: 5 }));
    await createItem(harness, itemInput("Iced Tea", 45));
    // Enough rows that a list of 25 needs its scroll bar, in six categories.
    const categories = ["Rice Meals", "Noodles & Pancit", "Merienda", "Hot Drinks", "Cold Drinks", "Desserts"];
    const items = [];
    for (let n = 1; n <= 33; n++) {
      items.push(await createItem(harness, itemInput(`Merienda Special Number ${n} with Extra Toppings`, 85 + n, { category: categories[n % 6] })));
    }
    // A sale of many lines: its receipt is taller than the window.
    const lines = [bowl, ...items.slice(0, 14)].map((item) => ({ item_id: item.id, quantity: 1, modifiers_json: null }));
    await harness.call("process_checkout", { request: { payment_method_code: "cash", amount_paid: 5000, lines } });
    for (let n = 1; n <= 30; n++) {
      await harness.call("create_cash_movement", {
        input: { movement_type: n % 2 ? "pay_in" : "pay_out", amount: 100 + n, reason: "Petty cash", notes: `Entry ${n}` },
      });
    }
    // A page of kiosk security log rows taller than its list.
    for (let n = 0; n < 30; n++) await harness.call("verify_kiosk_security_pin", { pin: "0000", source: "kiosk-exit" });
    const failures: string[] = [];
    for (const theme of ["light", "dark"]) {
      await page.goto(`${harness.url}/${role}`);
      await page.evaluate((t) => localStorage.setItem("korvane-theme", t), theme);
      for (const [path, ready] of screens) {
        await page.goto(`${harness.url}/${role}${path === "" ? "" : `/${path}`}`);
        await settled(page);
        const shown = await page.getByText(ready).first().waitFor({ timeout: 8000 }).then(() => true, () => false);
        if (!shown) failures.push(`${theme} ${path}: "${ready}" never showed`);
        await page.waitForTimeout(150);
        for (const low of await lowContrastTexts(page)) failures.push(`${theme} ${path}: ${JSON.stringify(low)}`);
        for (const fault of await scrollFaults(page)) failures.push(`${theme} ${path}: ${fault}`);
        const overflow = await sidewaysOverflow(page);
        if (overflow > 0) failures.push(`${theme} ${path}: ${overflow} px past the page`);
      }
    }
    expect(failures).toEqual([]);
  }, 240_000);
});
