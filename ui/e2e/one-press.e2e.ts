// One press, one write: with a large catalog the lists reload slowly after a write, and a second press at the
// same spot soon after the first must not write again while the form still shows what was just written.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { itemInput } from "./bridge";
import { settled, useBrowser, type Harness, type Session } from "./support";

const openSession = useBrowser();
const CATALOG_SIZE = 2000;
/** Milliseconds between the two presses, from a double click to a slow second thought. */
const DELAYS = [0, 45, 150, 400, 900];

async function seedCatalog(harness: Harness): Promise<void> {
  const batch = 100;
  for (let start = 0; start < CATALOG_SIZE; start += batch) {
    await Promise.all(
      Array.from({ length: batch }, (_, i) =>
        harness.call("create_inventory_item", {
          input: itemInput(`Stock Item ${String(start + i).padStart(4, "0")}`, 25, { category: "Pantry", cost_price: 10 }),
        }),
      ),
    );
  }
}

async function toast(page: Page, text: string) {
  await page.locator("[data-sonner-toast]", { hasText: text }).last().waitFor();
}

async function toastGone(page: Page, text: string) {
  await page.locator("[data-sonner-toast]", { hasText: text }).first().waitFor({ state: "detached", timeout: 20_000 });
}

async function choose(page: Page, trigger: Locator, search: string, option: string | RegExp) {
  await trigger.click();
  await page.keyboard.type(search);
  await page.getByRole("option", { name: option }).first().click();
}

const count = async (harness: Harness, cmd: string, args: Record<string, unknown>) =>
  (await harness.call<unknown[]>(cmd, args)).length;

interface Case {
  screen: string;
  path: string;
  /** Fills the form for the round's record and answers the writing button. */
  fill(page: Page, round: number): Promise<Locator>;
  /** The toast of a write made. */
  done: string;
  /** How many records of the kind the screen writes the database holds. */
  stored(harness: Harness): Promise<number>;
}

const CASES: Case[] = [
  {
    screen: "purchase order received",
    path: "/owner-dashboard/03-inventory/03-purchase-orders",
    async fill(page) {
      await choose(page, page.getByLabel("Item", { exact: true }), "Stock Item 1999", /Stock Item 1999/);
      await page.getByLabel("Purchase quantity").fill("3");
      await page.getByRole("button", { name: "Add", exact: true }).click();
      return page.getByRole("button", { name: "Mark as Received" });
    },
    done: "Purchase order received and stock updated.",
    stored: (harness) => count(harness, "list_purchase_orders", { limit: 100 }),
  },
  {
    screen: "cart promo",
    path: "/owner-dashboard/04-catalog/03-discounts",
    async fill(page, round) {
      await page.getByRole("button", { name: "Cart Promos" }).click();
      await page.getByLabel("Name").fill(`Basket Promo ${round}`);
      await page.getByLabel("Percent Value").fill("5");
      return page.getByRole("button", { name: "Create Rule" });
    },
    done: "Discount created.",
    stored: (harness) => count(harness, "list_catalog_discounts", { includeInactive: true }),
  },
  {
    screen: "VAT rule",
    path: "/owner-dashboard/04-catalog/04-taxes",
    async fill(page, round) {
      await page.getByLabel("Name").fill(`VAT ${round}`);
      await page.getByLabel("Rate Percent (%)").fill("12");
      return page.getByRole("button", { name: "Create Rule" });
    },
    done: "Tax/Fee created.",
    stored: (harness) => count(harness, "list_catalog_charges", { includeInactive: true }),
  },
  {
    screen: "item",
    path: "/owner-dashboard/03-inventory/01-items",
    async fill(page, round) {
      await page.getByRole("button", { name: "Add New Item" }).click();
      const dialog = page.getByRole("dialog", { name: "Create Inventory Item" });
      await dialog.getByLabel("Item Name").fill(`New Item ${round}`);
      await dialog.getByLabel("Custom inventory category").fill("Fresh");
      await dialog.getByLabel("Selling Price").fill("40");
      return dialog.getByRole("button", { name: "Create Item" });
    },
    done: "Item added.",
    stored: (harness) => count(harness, "list_inventory_items", { search: "", includeInactive: true }),
  },
  {
    screen: "category",
    path: "/owner-dashboard/04-catalog/01-categories",
    async fill(page, round) {
      await page.getByLabel("Name").fill(`Shelf ${round}`);
      return page.getByRole("button", { name: "Create Category" });
    },
    done: "Category created.",
    stored: (harness) => count(harness, "list_catalog_categories", { includeInactive: true }),
  },
  {
    screen: "pickup order",
    path: "/service-terminal/05-orders/02-pickup",
    async fill(page, round) {
      await page.getByLabel("Customer name").fill(`Customer ${round}`);
      await page.getByLabel("Reference no.").fill(`FB-${round}`);
      await page.getByLabel("Items summary").fill("2 x Stock Item 0001");
      return page.getByRole("button", { name: "Save Pickup Order" });
    },
    done: "Pickup order saved.",
    stored: (harness) => count(harness, "list_pickup_orders", { limit: 500 }),
  },
  {
    screen: "cash movement",
    path: "/service-terminal/07-cash/01-payout",
    async fill(page) {
      await page.getByLabel("Amount").fill("150.25");
      await page.getByLabel("Reason").fill("Float");
      return page.getByRole("button", { name: "Save Cash Movement" });
    },
    done: "Cash pay-in recorded.",
    stored: (harness) => count(harness, "list_cash_movements", { limit: 500 }),
  },
];

// One back end with the large catalog serves every screen: each case counts its own writes from where it starts.
let s: Session;
beforeAll(async () => {
  s = await openSession();
  await seedCatalog(s.harness);
}, 180_000);
afterAll(async () => {
  await s?.close();
});

describe("a second press soon after the first writes nothing", () => {
  it.each(CASES.map((c) => [c.screen, c] as const))("%s", async (_screen, c) => {
    const { page, harness } = s;
    await page.goto(`${harness.url}${c.path}`);
    await settled(page);
    const before = await c.stored(harness);
    for (const [round, delay] of DELAYS.entries()) {
      const button = await c.fill(page, round);
      await button.scrollIntoViewIfNeeded();
      const box = await button.boundingBox();
      if (!box) throw new Error(`no ${c.screen} button`);
      const x = box.x + box.width / 2;
      const y = box.y + box.height / 2;
      await page.mouse.click(x, y);
      if (delay > 0) await page.waitForTimeout(delay);
      await page.mouse.click(x, y);
      await toast(page, c.done);
      // Whatever the second press started has had time to reach the back end.
      await page.waitForTimeout(1000);
      await page.keyboard.press("Escape");
      await toastGone(page, c.done);
      expect(await c.stored(harness), `${c.screen}, presses ${delay} ms apart`).toBe(before + round + 1);
    }
  });
});
