// The counter by keyboard alone: a scanned sale from the empty search box and back, the focus always visible
// and never outside an open dialog.
import { afterEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import type { SalesTransaction } from "../src/api/types";
import { createItem, itemInput } from "./bridge";
import { settled, useBrowser, type Session } from "./support";

const openSession = useBrowser();
let s: Session;
afterEach(async () => {
  await s?.close();
});

const BARCODE = "4800016000123";
const CATEGORIES = ["Rice Meals", "Noodles & Pasta", "Beverages", "Desserts & Merienda", "Breakfast Silog", "Sides"];

/** A shop with six categories, so that the category chips stand between the search box and the cards. */
async function shop(session: Session) {
  for (const [i, category] of CATEGORIES.entries()) {
    await createItem(session.harness, itemInput(`Pancit Canton Guisado No. ${i + 1}`, 120 + i, { category }));
  }
  await createItem(session.harness, itemInput("Iced Calamansi Honey Lemonade", 85, { category: "Beverages", barcode: BARCODE }));
}

async function openCheckout(page: Page, url: string) {
  await page.goto(`${url}/service-terminal`);
  await settled(page);
  await page.getByRole("heading", { level: 1, name: "Checkout (POS)" }).waitFor();
}

/** What holds the focus: its name, and whether it shows the focus (its ring) and lies inside an open dialog. */
function focusOf(page: Page) {
  return page.evaluate(() => {
    const active = document.activeElement as HTMLElement | null;
    return {
      label: active?.getAttribute("aria-label") ?? active?.innerText?.trim() ?? "",
      value: active instanceof HTMLInputElement ? active.value : null,
      visible: active !== null && active !== document.body && active.matches(":focus-visible"),
      inDialog: active?.closest("[role=dialog]") !== null && active?.closest("[role=dialog]") !== undefined,
      dialogOpen: document.querySelector("[role=dialog]") !== null,
    };
  });
}

const searchBox = (page: Page) => page.getByRole("textbox", { name: "Search catalog" });
const cartLines = (page: Page) => page.getByRole("list", { name: "Cart lines" }).getByRole("listitem");

describe("a sale by keyboard", () => {
  it("one scanned item paid in cash takes at most ten key presses beside the typing, focus visible throughout", async () => {
    s = await openSession();
    const { page, harness } = s;
    await shop(s);
    await openCheckout(page, harness.url);
    // Checkout opens in the empty search box.
    await expect.poll(() => focusOf(page).then((f) => f.label)).toBe("Search catalog");
    expect(await searchBox(page).inputValue()).toBe("");

    let presses = 0;
    /** One counted key press; `then` waits for what the press brings before the focus is looked at. */
    const press = async (key: string, then?: () => Promise<unknown>) => {
      presses += 1;
      await page.keyboard.press(key);
      await then?.();
      const focus = await focusOf(page);
      // The focus is always somewhere to see, and inside the dialog while one is open.
      expect(focus.visible, `focus after ${key}: ${focus.label}`).toBe(true);
      if (focus.dialogOpen) expect(focus.inDialog, `focus after ${key}: ${focus.label}`).toBe(true);
      return focus;
    };

    // The scanner types the barcode and its Enter: the one item found goes into the cart, the box empties.
    await page.keyboard.type(BARCODE);
    await press("Enter", () => expect.poll(() => cartLines(page).count()).toBe(1));
    expect(await searchBox(page).inputValue()).toBe("");
    expect((await focusOf(page)).label).toBe("Search catalog");

    // Enter in the empty box goes to the cash received, its amount ready to be typed over.
    expect((await press("Enter")).label).toBe("");
    expect(await page.evaluate(() => (document.activeElement as HTMLInputElement).name)).toBe("amount");
    await page.keyboard.type("100");
    await page.getByTestId("change-due").getByText("PHP 15.00").waitFor();

    await press("Tab");
    expect((await press("Tab")).label).toBe("Complete Checkout");
    const receipt = page.getByRole("dialog", { name: "Sale Receipt" });
    expect((await press("Enter", () => receipt.waitFor())).inDialog).toBe(true);

    // Closing the receipt brings the next sale back to the empty search box.
    const back = await press("Escape", () => receipt.waitFor({ state: "detached" }));
    expect(back).toMatchObject({ label: "Search catalog", value: "" });
    expect(presses).toBeLessThanOrEqual(10);

    const [sale] = await harness.call<SalesTransaction[]>("list_recent_sales", { limit: 5 });
    expect(sale).toMatchObject({ payment_method_code: "cash", total: 85, amount_paid: 100 });
    expect(sale.change_amount).toBeCloseTo(15, 9);
  });

  it("Enter on a search of several items leads to the first card, and Enter on a card adds it", async () => {
    s = await openSession();
    const { page, harness } = s;
    await shop(s);
    await openCheckout(page, harness.url);
    await searchBox(page).focus();
    await page.keyboard.type("Pancit");
    await page.keyboard.press("Enter");
    const cards = page.getByRole("list", { name: "Items" }).getByRole("group");
    await expect.poll(() => cards.count()).toBe(6);
    const first = (await cards.first().getAttribute("aria-label"))!;
    await expect.poll(() => focusOf(page).then((f) => f.label)).toBe(first);
    expect((await focusOf(page)).visible).toBe(true);
    await page.keyboard.press("Enter");
    await expect.poll(() => cartLines(page).count()).toBe(1);
    expect(await cartLines(page).first().innerText()).toContain(first);
    // Enter on the card's own buttons keeps their meaning: "Details" opens the item.
    await page.keyboard.press("Tab");
    expect((await focusOf(page)).label).toBe(`Details: ${first}`);
    await page.keyboard.press("Enter");
    await page.getByRole("dialog", { name: first }).waitFor();
    // (The page behind the dialog is hidden from the accessibility tree: the lines are found by their list.)
    expect(await page.locator("[aria-label='Cart lines'] li").count()).toBe(1);
  });

  it("focus stays inside the receipt while Print Receipt works, and Tab goes round inside it", async () => {
    s = await openSession();
    const { page, harness } = s;
    await shop(s);
    await openCheckout(page, harness.url);
    await page.keyboard.type(BARCODE);
    await page.keyboard.press("Enter");
    await expect.poll(() => cartLines(page).count()).toBe(1);
    await page.getByRole("button", { name: "Complete Checkout" }).click();
    const receipt = page.getByRole("dialog", { name: "Sale Receipt" });
    await receipt.waitFor();
    const print = receipt.getByRole("button", { name: "Print Receipt" });
    await print.focus();
    const download = page.waitForEvent("download");
    await page.keyboard.press("Enter");
    await download;
    // The button greys out while the picture is made; the focus comes back to it, never to the page behind.
    await expect.poll(() => focusOf(page).then((f) => f.label)).toBe("Print Receipt");
    for (let i = 0; i < 4; i += 1) {
      await page.keyboard.press("Tab");
      expect((await focusOf(page)).inDialog).toBe(true);
    }
  });
});
