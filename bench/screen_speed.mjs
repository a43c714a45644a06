#!/usr/bin/env node
// How fast the list screens answer a shop of 100, 5,000 and 50,000 items: navigation to the first data,
// typing in a search until the match shows, paging and sorting. A measure, not a test: it prints figures.
//
// Each shop is a fresh back end behind the browser harness (tools/ui-harness), filled with SQL: items (no
// pictures), 30 discounts, 30 taxes, 60 modifier groups. Chromium (playwright-core, /usr/bin/chromium) shows the
// built UI at 1200x700. Times are taken inside the page, from the navigation, the input event or the press to the
// frame that shows the change, so the driver's round trips and polling intervals are not counted.
//
// Usage (from the repository root, after the build): node bench/screen_speed.mjs [build-dir] [sizes...]
//   e.g. node bench/screen_speed.mjs build 100 5000 50000
// SCREEN_SPEED_ONLY="discounts,modifiers" measures only the figures whose screen label is one of those.
import { execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { performance } from "node:perf_hooks";
import { startHarness } from "../tools/ui-harness/harness.mjs";

const repo = resolve(import.meta.dirname, "..");
const require = createRequire(join(repo, "ui", "package.json"));
const { chromium } = require("playwright-core");

const build = resolve(process.argv[2] ?? "build");
const sizes = process.argv.length > 3 ? process.argv.slice(3).map(Number) : [100, 5000, 50000];
const distDir = process.env.KORVANE_UI_DIST ?? join(repo, "ui", "dist");
const bridgePath = join(build, "korvane-bridge");
const TIMEOUT = Number(process.env.SCREEN_SPEED_TIMEOUT ?? 60_000);
const only = process.env.SCREEN_SPEED_ONLY ? new Set(process.env.SCREEN_SPEED_ONLY.split(",").map((s) => s.trim())) : null;
const measured = ([label]) => only === null || only.has(label);

const pad = (n) => String(n).padStart(5, "0");
const itemName = (n) => `Item ${pad(n)}`;

function seed(dataDir, items) {
  const db = join(dataDir, "com.korvane.point.of.sale", "korvane_pos.db");
  execFileSync("sqlite3", [
    db,
    `BEGIN;
     WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${items})
     INSERT INTO inventory_items (name, category, item_type, sku, barcode, unit, stock_qty, reorder_level, cost_price,
                                  price, show_on_kiosk, is_active)
     SELECT 'Item ' || printf('%05d', i), 'Category ' || (i % 12), 'retail', 'SKU-' || printf('%05d', i),
            '480' || printf('%010d', i), 'pcs', i % 50, 5, 10 + i % 90, 20 + i % 180, 1, 1 FROM n;
     WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30)
     INSERT INTO catalog_discounts (name, scope, target_item_id, discount_type, value, is_active)
     SELECT 'Discount ' || printf('%02d', i), 'item', i, 'percentage', 5, 1 FROM n;
     WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30)
     INSERT INTO catalog_charges (name, charge_type, scope, rate_percent, is_active, sort_order)
     SELECT 'Charge ' || printf('%02d', i), 'tax', 'overall', 1, 1, i FROM n;
     WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
     INSERT INTO catalog_modifiers (name, modifier_kind, selection_type, min_select, max_select, is_active)
     SELECT 'Modifier ' || printf('%02d', i), 'addon', 'single', 0, 1, 1 FROM n;
     COMMIT;`,
  ]);
}

/**
 * Milliseconds, taken in the page itself, from a user's action to the next frame painted after `done` holds:
 * `action` is ["go", path] (an in-app navigation), ["type", field label or placeholder, text] (the field's whole
 * text set as one input event, as a scanner or a paste gives it) or ["press", button name] (the first such
 * button). `done` is ["text", t] (an element whose own text is t is on the page), ["testid", id],
 * ["onlyButton", prefix, rest] (the one button whose label starts with prefix is prefix + rest), ["buttonPrefix",
 * prefix] (a button whose label starts so), ["firstRowNot", row text] (the table's first row changed) or
 * ["cellMatch", regular expression] (a table cell's text matches).
 * Measured in the page so that the driver's own round trips and polling intervals are not counted.
 */
function inPage(page, action, done) {
  return page.evaluate(
    async ([action, done]) => {
      const holds = () => {
        if (done[0] === "testid") return document.querySelector(`[data-testid="${done[1]}"]`) !== null;
        if (done[0] === "firstRowNot") return (document.querySelector("tbody tr")?.innerText ?? null) !== done[1];
        if (done[0] === "cellMatch") return [...document.querySelectorAll("td")].some((td) => new RegExp(done[1]).test(td.innerText));
        if (done[0] === "buttonPrefix") return document.querySelector(`button[aria-label^="${done[1]}"]`) !== null;
        if (done[0] === "onlyButton") {
          const named = document.querySelectorAll(`button[aria-label^="${done[1]}"]`);
          return named.length === 1 && named[0].getAttribute("aria-label") === done[1] + done[2];
        }
        return [...document.querySelectorAll("body *")].some(
          (e) => e.childElementCount === 0 && e.textContent.trim() === done[1] && e.getClientRects().length > 0,
        );
      };
      const start = performance.now();
      if (action[0] === "go") {
        window.history.pushState({}, "", action[1]);
        window.dispatchEvent(new PopStateEvent("popstate"));
      } else if (action[0] === "type") {
        const field = document.querySelector(`input[aria-label="${action[1]}"], input[placeholder="${action[1]}"]`);
        const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
        setValue.call(field, action[2]);
        field.dispatchEvent(new Event("input", { bubbles: true }));
      } else {
        const button = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === action[1]);
        button.click();
      }
      await new Promise((resolve) => {
        if (holds()) return resolve();
        const observer = new MutationObserver(() => {
          if (!holds()) return;
          observer.disconnect();
          resolve();
        });
        observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
      });
      await new Promise((resolve) => requestAnimationFrame(() => resolve()));
      return Math.round(performance.now() - start);
    },
    [action, done],
  );
}

/** In-app navigation, as a menu link does it (no reload). */
async function navigate(page, path) {
  await page.evaluate((to) => {
    window.history.pushState({}, "", to);
    window.dispatchEvent(new PopStateEvent("popstate"));
  }, path);
}

const OWNER = "/owner-dashboard";
const SERVICE = "/service-terminal";

async function measureShop(browser, items) {
  const harness = await startHarness({ distDir, bridgePath });
  const figures = {};
  try {
    await harness.call("check_has_store"); // the back end makes its database at its first command
    seed(harness.dataDir, items);
    const page = await browser.newPage({ viewport: { width: 1200, height: 700 } });
    page.setDefaultTimeout(TIMEOUT);
    await page.addInitScript(() => window.sessionStorage.setItem("korvane-intro-complete", "true"));
    await page.goto(`${harness.url}${OWNER}/04-catalog/01-categories`);
    await page.getByTestId("loading-counter").waitFor({ state: "detached", timeout: TIMEOUT });
    const text = (t) => () => page.getByText(t, { exact: true }).first().waitFor();
    // A cell of a rule's row (its name and number), not the table's "Loading ..." row.
    const cell = (t) => () => page.locator("td", { hasText: new RegExp(`${t}\\d`) }).first().waitFor({ state: "attached" });
    const last = itemName(items);

    // Each screen: its path, how the driver waits for its data, and the same as seen in the page (see inPage).
    const screens = [
      ["item library", `${OWNER}/03-inventory/01-items`, text(itemName(1)), ["text", itemName(1)]],
      ["stock count", `${OWNER}/03-inventory/02-counts`, text(itemName(1)), ["text", itemName(1)]],
      ["purchase orders", `${OWNER}/03-inventory/03-purchase-orders`, text("No purchase orders yet."), ["text", "No purchase orders yet."]],
      ["discounts", `${OWNER}/04-catalog/03-discounts`, cell("Discount "), ["cellMatch", "^Discount \\d"]],
      ["taxes and fees", `${OWNER}/04-catalog/04-taxes`, cell("Charge "), ["cellMatch", "^Charge \\d"]],
      ["modifiers", `${OWNER}/04-catalog/02-modifiers`, cell("Modifier "), ["cellMatch", "^Modifier \\d"]],
      ["menu visibility", `${OWNER}/09-kiosk/02-menu`, () => page.getByTestId("visibility-1").waitFor(), ["testid", "visibility-1"]],
      ["checkout", `${SERVICE}`, () => page.getByRole("button", { name: "Add to Cart" }).first().waitFor(), ["buttonPrefix", "Add to Cart: "]],
    ];
    for (const [label, path, , shown] of screens.filter(measured)) {
      await navigate(page, `${OWNER}/04-catalog/01-categories`);
      await page.getByRole("heading", { level: 1 }).first().waitFor();
      try {
        figures[`navigate: ${label}`] = await inPage(page, ["go", path], shown);
      } catch (error) {
        await page.screenshot({ path: `/tmp/screen-speed-${label.replace(/ /g, "-")}.png`, fullPage: true });
        throw error;
      }
    }

    // Searches, each for the last item, on a screen that is already showing its data.
    const searches = [
      ["item library", `${OWNER}/03-inventory/01-items`, text(itemName(1)), "Search inventory items", last, ["text", last]],
      ["checkout SKU", SERVICE, screens[7][2], "Search catalog", `SKU-${pad(items)}`, ["onlyButton", "Add to Cart: ", last]],
      ["menu visibility", `${OWNER}/09-kiosk/02-menu`, screens[6][2], "Search kiosk visibility items", last, ["testid", `visibility-${items}`]],
      // The target picker of a new item discount, open; the parent items of a new modifier group.
      ["discounts", `${OWNER}/04-catalog/03-discounts`, screens[3][2], "Type item name...", last, ["text", `${last} [Category ${items % 12}]`],
       () => page.getByLabel("Target Item").click()],
      ["modifiers", `${OWNER}/04-catalog/02-modifiers`, screens[5][2], "Search parent items", last, ["text", last]],
    ];
    for (const [label, path, ready, field, typed, found, open] of searches.filter(measured)) {
      await navigate(page, path);
      await ready();
      if (open) await open();
      figures[`search: ${label}`] = await inPage(page, ["type", field, typed], found);
    }

    // Paging and then sorting (on the second page) of the item library and of the modifiers: until the first row of
    // the table changes.
    const firstRow = () => page.locator("tbody tr").first().innerText();
    for (const [label, path, ready, sortBy] of [
      ["item library", `${OWNER}/03-inventory/01-items`, text(itemName(1)), "Stock"],
      ["modifiers", `${OWNER}/04-catalog/02-modifiers`, cell("Modifier "), "Modifier"],
    ].filter(measured)) {
      await navigate(page, path);
      await ready();
      figures[`page: ${label}`] = await inPage(page, ["press", "Next"], ["firstRowNot", await firstRow()]);
      figures[`sort: ${label}`] = await inPage(page, ["press", sortBy], ["firstRowNot", await firstRow()]);
    }
    await page.close();
  } finally {
    await harness.close();
  }
  return figures;
}

const browser = await chromium.launch({
  executablePath: process.env.KORVANE_CHROMIUM ?? "/usr/bin/chromium",
  headless: true,
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});
const results = {};
try {
  for (const size of sizes) {
    process.stderr.write(`measuring the ${size}-item shop...\n`);
    results[size] = await measureShop(browser, size);
  }
} finally {
  await browser.close();
}
const rows = Object.keys(results[sizes[0]]);
const width = Math.max(...rows.map((r) => r.length));
console.log(`${"ms".padEnd(width)}  ${sizes.map((s) => `${s} items`.padStart(13)).join("")}`);
for (const row of rows) {
  console.log(`${row.padEnd(width)}  ${sizes.map((s) => String(results[s][row] ?? "-").padStart(13)).join("")}`);
}
