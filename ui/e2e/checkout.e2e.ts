// The cashier's road through the harness: sales, holds, the kiosk hand-over and reprints, each checked in the
// database afterwards.
import { execFileSync } from "node:child_process";
import { afterEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import type { CatalogModifierInput, HeldOrderDraft, KioskOrder, SaleDetail, SalesTransaction } from "../src/api/types";
import { chargeInput, createItem, itemInput } from "./bridge";
import { settled, STORE, useBrowser, type Session } from "./support";

const openSession = useBrowser();
let s: Session;
afterEach(async () => {
  await s?.close();
});

const CHECKOUT = "/service-terminal";

async function openCheckout() {
  s = await openSession();
}

async function goCheckout(page: Page, url: string) {
  await page.goto(url);
  await settled(page);
  await page.getByRole("heading", { level: 1, name: "Checkout (POS)" }).waitFor();
}

function option(name: string, price_delta: number, sort_order: number, is_default = false) {
  return { id: null, name, price_delta, is_default, sort_order, image_urls_json: null, inventory_item_id: null, is_active: true };
}

function group(name: string, itemIds: number[], extra: Partial<CatalogModifierInput>): CatalogModifierInput {
  return {
    id: null,
    name,
    description: null,
    modifier_kind: "addon",
    selection_type: "multiple",
    min_select: 0,
    max_select: 3,
    is_required: false,
    is_active: true,
    image_urls_json: null,
    options: [],
    item_ids: itemIds,
    ...extra,
  };
}

async function sales(session: Session) {
  return session.harness.call<SalesTransaction[]>("list_recent_sales", { limit: 50 });
}

const cartTotal = (page: Page) => page.getByTestId("cart-total");

describe("checkout", () => {
  it("a cash sale with a variant and add-ons: one press stores one sale with the choices and the change", async () => {
    await openCheckout();
    const { page, harness } = s;
    const tea = await createItem(harness, itemInput("Milk Tea", 100));
    await harness.call("save_catalog_modifier", {
      input: group("Size", [tea.id], {
        modifier_kind: "variant",
        selection_type: "single",
        is_required: true,
        options: [option("Regular", 0, 0, true), option("Large", 20, 1)],
      }),
    });
    await harness.call("save_catalog_modifier", {
      input: group("Extras", [tea.id], { options: [option("Pearls", 15, 0), option("Cream", 10, 1)] }),
    });

    await goCheckout(page, `${harness.url}${CHECKOUT}`);
    await page.getByRole("button", { name: "Add to Cart: Milk Tea" }).click();
    const dialog = page.getByRole("dialog", { name: "Milk Tea" });
    await dialog.getByRole("radio", { name: "Large" }).check();
    await dialog.getByRole("button", { name: "More Pearls" }).click();
    await dialog.getByRole("button", { name: "More Pearls" }).click();
    await dialog.getByRole("button", { name: "Add to Cart (PHP 150.00)" }).click();
    await expect.poll(() => cartTotal(page).textContent()).toBe("PHP 150.00");

    const cash = page.getByLabel("Cash Received");
    expect(await cash.inputValue()).toBe("150.00");
    await cash.fill("200");
    await page.getByTestId("change-due").filter({ hasText: "PHP 50.00" }).waitFor();
    // Two clicks before the screen re-renders: one sale.
    await page.getByRole("button", { name: "Complete Checkout" }).dblclick();
    const receipt = page.getByRole("dialog", { name: "Sale Receipt" });
    await receipt.waitFor();
    expect(await receipt.getByTestId("receipt-amount-paid").textContent()).toBe("PHP 200.00");
    expect(await receipt.getByTestId("receipt-change").textContent()).toBe("PHP 50.00");

    const stored = await sales(s);
    expect(stored).toHaveLength(1);
    expect(stored[0]).toMatchObject({ total: 150, amount_paid: 200, change_amount: 50, payment_method_code: "cash" });
    const detail = await harness.call<SaleDetail>("get_sale_transaction", { transactionId: stored[0].id });
    const snapshot = JSON.parse(detail.lines[0].modifiers_json!);
    expect(snapshot.selected_options.map((o: { name: string; quantity: number }) => [o.name, o.quantity])).toEqual([
      ["Large", 1],
      ["Pearls", 2],
    ]);
  });

  it("a taxed sale: the amount covers the VAT, a typed half quantity is sold as typed", async () => {
    await openCheckout();
    const { page, harness } = s;
    await createItem(harness, itemInput("Rice", 80, { allows_decimal: true, unit: "kg" }));
    await harness.call("save_catalog_charge", { input: chargeInput("VAT", { rate_percent: 12 }) });
    await goCheckout(page, `${harness.url}${CHECKOUT}`);
    await page.getByRole("button", { name: "Add to Cart: Rice" }).click();
    await expect.poll(() => cartTotal(page).textContent()).toBe("PHP 89.60");
    const quantity = page.getByLabel("Quantity of Rice", { exact: true });
    await quantity.fill("");
    // An emptied field keeps the line until the field is left; then the typed 0.5 stands.
    expect(await page.getByLabel("Quantity of Rice", { exact: true }).count()).toBe(1);
    await quantity.fill("0.5");
    await quantity.blur();
    await expect.poll(() => cartTotal(page).textContent()).toBe("PHP 44.80");
    // The amount is raised to a total, never lowered: the cashier sees the change instead.
    expect(await page.getByLabel("Cash Received").inputValue()).toBe("89.60");
    await page.getByTestId("change-due").filter({ hasText: "PHP 44.80" }).waitFor();
    // Typed key by key, "50" is taken as typed: nothing is raised while the cashier types.
    const cash = page.getByLabel("Cash Received");
    await cash.fill("");
    await cash.pressSequentially("50", { delay: 50 });
    expect(await cash.inputValue()).toBe("50");
    await page.getByRole("button", { name: "Complete Checkout" }).click();
    await page.getByRole("dialog", { name: "Sale Receipt" }).waitFor();

    const [sale] = await sales(s);
    expect(sale).toMatchObject({ subtotal: 40, tax_total: 4.8, total: 44.8, amount_paid: 50 });
    expect(sale.change_amount).toBeCloseTo(5.2, 9);
    const detail = await harness.call<SaleDetail>("get_sale_transaction", { transactionId: sale.id });
    expect(detail.lines[0].quantity).toBe(0.5);
  });

  it("a referenced payment needs its reference and stores it", async () => {
    await openCheckout();
    const { page, harness } = s;
    await createItem(harness, itemInput("Cake", 250));
    await goCheckout(page, `${harness.url}${CHECKOUT}`);
    await page.getByRole("button", { name: "Add to Cart: Cake" }).click();
    await page.getByRole("button", { name: /^Payment Method/ }).click();
    await page.getByRole("option", { name: "GCash" }).click();
    const complete = page.getByRole("button", { name: "Complete Checkout" });
    expect(await complete.isDisabled()).toBe(true);
    expect(await page.getByLabel("Tender Amount").inputValue()).toBe("250.00");
    await page.getByLabel("Reference Number").fill("  GC-778899 ");
    await complete.click();
    await page.getByRole("dialog", { name: "Sale Receipt" }).waitFor();
    const [sale] = await sales(s);
    expect(sale).toMatchObject({ payment_method_code: "gcash", payment_reference: "GC-778899", total: 250 });
  });

  it("hold and resume: a re-held cart replaces its draft; an emptied cart forgets it; the sale clears it", async () => {
    await openCheckout();
    const { page, harness } = s;
    await createItem(harness, itemInput("Bun", 20));
    await createItem(harness, itemInput("Coffee", 90));
    await goCheckout(page, `${harness.url}${CHECKOUT}`);
    await page.getByRole("button", { name: "Add to Cart: Bun" }).click();
    await page.getByRole("button", { name: "Increase quantity of Bun" }).click();
    await page.getByRole("button", { name: "Hold Current Cart" }).click();
    const holdDialog = page.getByRole("dialog", { name: "Save as Held Order" });
    await holdDialog.getByLabel("Held Order Name").fill("Counter 2");
    await holdDialog.getByRole("button", { name: "Save Hold" }).dblclick();
    await page.getByText("Counter 2 saved to Held Orders.").waitFor();
    let drafts = await harness.call<HeldOrderDraft[]>("list_held_order_drafts");
    expect(drafts.map((d) => [d.name, d.total, d.lines[0].quantity])).toEqual([["Counter 2", 40, 2]]);

    // Load it from the held orders screen and hold it again under a new name: still one draft.
    await page.goto(`${harness.url}/service-terminal/05-orders/01-drafts`);
    await settled(page);
    await page.getByRole("button", { name: "Load to Checkout" }).click();
    await page.getByText("Loaded Counter 2 into checkout.").waitFor();
    await page.getByRole("button", { name: "Hold Current Cart" }).click();
    await holdDialog.getByLabel("Held Order Name").fill("Counter 2 again");
    await holdDialog.getByRole("button", { name: "Save Hold" }).click();
    await page.getByText("Counter 2 again saved to Held Orders.").waitFor();
    drafts = await harness.call<HeldOrderDraft[]>("list_held_order_drafts");
    expect(drafts.map((d) => d.name)).toEqual(["Counter 2 again"]);

    // Loaded, then emptied by the cashier: the next, unrelated sale leaves the draft alone.
    await page.goto(`${harness.url}${CHECKOUT}?heldOrderId=${drafts[0].id}`);
    await settled(page);
    await page.getByText("Loaded Counter 2 again into checkout.").waitFor();
    await page.getByRole("button", { name: "Remove Bun" }).click();
    await page.getByRole("button", { name: "Add to Cart: Coffee" }).click();
    await page.getByRole("button", { name: "Complete Checkout" }).click();
    await page.getByRole("dialog", { name: "Sale Receipt" }).waitFor();
    expect((await harness.call<HeldOrderDraft[]>("list_held_order_drafts")).map((d) => d.name)).toEqual(["Counter 2 again"]);
    await page.getByRole("button", { name: "Close" }).click();

    // Loaded and sold: the draft goes.
    await page.goto(`${harness.url}${CHECKOUT}?heldOrderId=${drafts[0].id}`);
    await settled(page);
    await page.getByText("Loaded Counter 2 again into checkout.").waitFor();
    await page.getByRole("button", { name: "Complete Checkout" }).click();
    await page.getByRole("dialog", { name: "Sale Receipt" }).waitFor();
    await expect.poll(async () => (await harness.call<HeldOrderDraft[]>("list_held_order_drafts")).length).toBe(0);
    expect((await sales(s)).map((sale) => sale.total)).toEqual([40, 90]);
  });

  it("a kiosk order handed over is served by the sale and files the session's receipt", async () => {
    await openCheckout();
    const { page, harness } = s;
    const tea = await createItem(harness, itemInput("Iced Tea", 60));
    await harness.call("register_store", STORE);
    await harness.call("update_kiosk_settings", { enabled: true, showOnLogin: false, pin: "" });
    const sessionId = await harness.call<string>("get_next_kiosk_session_id");
    const order = await harness.call<KioskOrder>("create_kiosk_order", {
      request: { session_id: sessionId, lines: [{ item_id: tea.id, quantity: 2, modifiers_json: null }], source: "secure-kiosk", notes: null },
    });
    await goCheckout(page, `${harness.url}${CHECKOUT}?kioskOrderId=${order.id}&kioskLoadToken=${order.id}-1`);
    await page.getByText(`Loaded queue ${order.queue_number} into checkout.`).waitFor();
    await page.getByText(`Serving queue ${order.queue_number}`).waitFor();
    expect(new URL(page.url()).search).toBe("");
    expect(await page.getByRole("button", { name: "Hold Current Cart" }).isDisabled()).toBe(true);
    await page.getByRole("button", { name: "Complete Checkout" }).click();
    await page.getByText(`Checkout complete for ${order.queue_number}.`).waitFor();

    const served = await harness.call<KioskOrder>("get_kiosk_order", { orderId: order.id });
    const [sale] = await sales(s);
    expect(served).toMatchObject({ status: "served", transaction_id: sale.id });
    expect(sale.total).toBe(120);
    const filed = await harness.call<{ reference: string } | null>("get_kiosk_session_receipt", { sessionId });
    expect(filed?.reference).toBe(sale.reference);
  });

  it("a reprint saves a scannable receipt image named after the sale and logs the reprint", async () => {
    await openCheckout();
    const { page, harness } = s;
    const cake = await createItem(harness, itemInput("Cake", 250));
    const sale = await harness.call<SaleDetail>("process_checkout", {
      request: {
        payment_method_code: "cash",
        payment_reference: null,
        kiosk_session_id: null,
        kiosk_order_id: null,
        amount_paid: 300,
        notes: null,
        lines: [{ item_id: cake.id, quantity: 1, modifiers_json: null }],
      },
    });
    const reference = sale.transaction.reference;
    await page.goto(`${harness.url}/service-terminal/03-transactions/02-reprint`);
    await settled(page);
    await page.getByRole("button", { name: reference }).click();
    await page.getByTestId("receipt-view").waitFor();
    const [download] = await Promise.all([
      page.waitForEvent("download"),
      page.getByRole("button", { name: "Print Receipt" }).click(),
    ]);
    expect(download.suggestedFilename()).toBe(`${reference}-reprint.png`);
    const file = await download.path();
    const scanned = execFileSync("zbarimg", ["--quiet", "--raw", "-Sdisable", "-Sqrcode.enable", file!], {
      encoding: "utf8",
      stdio: ["ignore", "pipe", "ignore"],
    }).trim();
    expect(scanned).toBe(reference);
    await expect
      .poll(async () => (await harness.call<SaleDetail>("get_sale_transaction", { transactionId: sale.transaction.id })).transaction.reprint_count)
      .toBe(1);
    // At 1200 pixels the chosen sale opens over the table; closed, the table shows the new count.
    await page.keyboard.press("Escape");
    await page.getByRole("cell", { name: /^1x • / }).waitFor();
  });
});

describe("checkout keys, focus and long names", () => {
  const focused = (page: Page) =>
    page.evaluate(() => {
      const element = document.activeElement as HTMLElement | null;
      return { tag: element?.tagName ?? "", name: element?.getAttribute("aria-label") ?? element?.textContent?.trim() ?? "", role: element?.getAttribute("role") ?? "" };
    });

  it("dialogs open on a harmless element, Enter saves a hold, and focus goes back to what opened the dialog", async () => {
    await openCheckout();
    const { page, harness } = s;
    await createItem(harness, itemInput("Pandesal", 5));
    await goCheckout(page, `${harness.url}${CHECKOUT}`);
    // The visible label leads the accessible name.
    await page.getByRole("button", { name: "Add to Cart: Pandesal" }).click();

    // Details: closing it hands focus back to its button.
    const details = page.getByRole("button", { name: "Details: Pandesal" });
    await details.focus();
    await page.keyboard.press("Enter");
    const detailDialog = page.getByRole("dialog").first();
    await detailDialog.waitFor();
    expect((await focused(page)).name).not.toBe("Close dialog");
    await page.keyboard.press("Escape");
    await detailDialog.waitFor({ state: "detached" });
    await expect.poll(() => details.evaluate((element) => element === document.activeElement)).toBe(true);

    // Hold: the name field has focus (not the corner close button); Escape returns to the hold button; Enter saves.
    const hold = page.getByRole("button", { name: "Hold Current Cart" });
    const holdDialog = page.getByRole("dialog", { name: "Save as Held Order" });
    await hold.focus();
    await page.keyboard.press("Enter");
    await holdDialog.waitFor();
    await expect.poll(() => holdDialog.getByLabel("Held Order Name").evaluate((element) => element === document.activeElement)).toBe(true);
    await page.keyboard.press("Escape");
    await holdDialog.waitFor({ state: "detached" });
    await expect.poll(() => hold.evaluate((element) => element === document.activeElement)).toBe(true);
    await page.keyboard.press("Enter");
    await holdDialog.waitFor();
    await expect.poll(() => holdDialog.getByLabel("Held Order Name").evaluate((element) => element === document.activeElement)).toBe(true);
    await page.keyboard.type("Table 5");
    await page.keyboard.press("Enter");
    await page.getByText("Table 5 saved to Held Orders.").waitFor();
    expect((await harness.call<HeldOrderDraft[]>("list_held_order_drafts")).map((d) => d.name)).toEqual(["Table 5"]);

    // The receipt opens on itself, not on "Close": a second Enter leaves it open.
    await page.getByRole("button", { name: "Add to Cart: Pandesal" }).click();
    await page.getByRole("button", { name: "Complete Checkout" }).focus();
    await page.keyboard.press("Enter");
    const receipt = page.getByRole("dialog", { name: "Sale Receipt" });
    await receipt.waitFor();
    const first = await focused(page);
    expect(first.role).toBe("dialog");
    await page.keyboard.press("Enter");
    await page.waitForTimeout(300);
    expect(await receipt.isVisible()).toBe(true);
    expect((await sales(s)).length).toBe(1);
  });

  it("a one-word name of 58 letters keeps the cart line's amount in view", async () => {
    await openCheckout();
    const { page, harness } = s;
    const name = "Supercalifragilisticexpialidociousbreadrollwithcheeseandha";
    expect(name).toHaveLength(58);
    await createItem(harness, itemInput(name, 1234.5));
    await goCheckout(page, `${harness.url}${CHECKOUT}`);
    await page.getByRole("button", { name: `Add to Cart: ${name}` }).click();
    const cart = page.getByRole("region", { name: "Cart", exact: true });
    const amount = cart.getByRole("list", { name: "Cart lines" }).getByText("PHP 1234.50", { exact: true });
    const box = await amount.boundingBox();
    const frame = await cart.boundingBox();
    expect(box && frame).toBeTruthy();
    expect(box!.x + box!.width).toBeLessThanOrEqual(frame!.x + frame!.width);
    expect(box!.x + box!.width).toBeLessThanOrEqual(1200);
  });
});
