import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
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

interface Order {
  id: number;
  queue_number: string;
  session_id: string;
  source: string;
  subtotal: number;
  order_json: string;
}

async function unlock(page: Page) {
  const pin = page.getByLabel("Kiosk security PIN");
  await pin.fill("9999");
  await page.getByRole("button", { name: "Start Kiosk" }).click();
  await page.getByText("Invalid Kiosk PIN").waitFor();
  expect(await pin.inputValue()).toBe("");
  await pin.fill(` ${KIOSK_PIN} `);
  await page.getByRole("button", { name: "Start Kiosk" }).click();
  await page.getByTestId("kiosk-shell").waitFor();
}

describe("desktop kiosk", () => {
  it("unlocks by PIN, places an order with its add-ons, shows the receipt and starts the next session", async () => {
    const { page, harness } = s;
    const { item } = await kioskShop(harness);
    await page.goto(`${harness.url}/kiosk?mode=customer`);
    await settled(page);
    // Inside the desktop window the kiosk is locked whatever the address says.
    await page.getByRole("heading", { name: "Secure Kiosk" }).waitFor();
    await unlock(page);
    await page.getByRole("heading", { name: STORE.storeName }).waitFor();
    expect(await page.getByText(/^Session:/).count()).toBe(0);

    await page.getByRole("button", { name: /Iced Latte/ }).click();
    const dialog = page.getByRole("dialog", { name: "Iced Latte" });
    await dialog.getByText("Espresso Shot").waitFor();
    // The group asks for at least one shot although it is not required: nothing is added without it.
    const addButton = dialog.getByRole("button", { name: /Add to Order/ });
    expect(await addButton.getAttribute("aria-disabled")).toBe("true");
    await addButton.click({ force: true });
    await page.waitForTimeout(200);
    expect(await dialog.isVisible()).toBe(true);
    await dialog.getByRole("button", { name: "More Espresso Shot" }).click();
    await dialog.getByRole("button", { name: "More Espresso Shot" }).click();
    await dialog.getByRole("button", { name: "More Espresso Shot" }).click(); // a third is over the maximum
    expect(await dialog.getByLabel("Quantity of Espresso Shot").textContent()).toBe("2");
    const quantity = dialog.getByLabel("Quantity", { exact: true });
    await quantity.fill("");
    await quantity.pressSequentially("3");
    await dialog.getByRole("button", { name: "Add to Order (PHP 420.00)" }).click();

    // 3 x (100 + 40) = 420, with the 12 % overall tax 470.40: what the counter will charge.
    await page.getByTestId("kiosk-total").getByText("PHP 470.40").waitFor();
    await page.getByRole("button", { name: "View Order" }).click();
    const sheet = page.getByRole("dialog", { name: "Your Queue Order" });
    expect(await sheet.getByTestId("kiosk-estimate").textContent()).toBe("PHP 470.40");
    await sheet.getByRole("button", { name: "Send to Queue" }).dblclick();
    // The number to listen for stays on the screen, large, until the customer starts a new order.
    const sent = page.getByRole("dialog", { name: "Your Queue Number" });
    const sentQueue = await sent.getByTestId("kiosk-sent-queue").textContent();
    expect(sentQueue).toMatch(/^\d{8}-0001$/);
    // Escape does not take it away.
    await page.keyboard.press("Escape");
    expect(await sent.isVisible()).toBe(true);

    const orders = await harness.call<Order[]>("list_kiosk_orders", {});
    expect(orders).toHaveLength(1);
    expect(orders[0].source).toBe("secure-kiosk");
    expect(orders[0].subtotal).toBe(420);
    expect(harness.calls.filter((c) => c.cmd === "create_kiosk_order")).toHaveLength(1);
    const sentRequest = harness.calls.find((c) => c.cmd === "create_kiosk_order")!.args.request as {
      session_id: string;
      lines: Array<{ item_id: number; quantity: number; modifiers_json: string }>;
    };
    expect(sentRequest.lines.map((l) => [l.item_id, l.quantity])).toEqual([[item.id, 3]]);
    expect(await page.getByTestId("kiosk-cart-count").count()).toBe(0);

    // The cashier takes payment for the order: its receipt comes back to this session.
    await harness.call("process_checkout", {
      request: {
        payment_method_code: "cash", payment_reference: null, amount_paid: 1000, notes: null,
        kiosk_session_id: sentRequest.session_id, kiosk_order_id: orders[0].id, lines: sentRequest.lines,
      },
    });
    const receipt = page.getByRole("dialog", { name: "Digital Receipt" });
    await receipt.waitFor({ timeout: 10_000 });
    await receipt.getByTestId("receipt-view").waitFor();
    // The receipt keeps the number; the large one gave way to it.
    expect(await receipt.getByTestId("kiosk-receipt-queue").textContent()).toBe(`Queue ${sentQueue}`);
    expect(await sent.count()).toBe(0);
    await page.keyboard.press("Escape");
    expect(await receipt.isVisible()).toBe(true);

    await receipt.getByRole("button", { name: "New Session" }).click();
    await page.getByText("New customer session is ready.").waitFor();
    await receipt.waitFor({ state: "detached" });
    expect(await sent.count()).toBe(0);
    const acks = harness.calls.filter((c) => c.cmd === "acknowledge_kiosk_session_receipt");
    expect(acks).toHaveLength(1);
    expect(acks[0].args.sessionId).toBe(sentRequest.session_id);
    // The acknowledged receipt is delivered and never shown again.
    await page.waitForTimeout(3500);
    expect(await receipt.count()).toBe(0);
  }, 120_000);

  it("keeps the cart when the back end refuses the order, and sends nothing from the demo catalog", async () => {
    const { page, harness } = s;
    await kioskShop(harness);
    await page.goto(`${harness.url}/kiosk`);
    await settled(page);
    await unlock(page);

    await page.getByRole("button", { name: /Iced Latte/ }).click();
    const dialog = page.getByRole("dialog", { name: "Iced Latte" });
    await dialog.getByRole("button", { name: "More Espresso Shot" }).click();
    await dialog.getByRole("button", { name: /Add to Order/ }).click();
    harness.setOverride("create_kiosk_order", { ok: false, error: "Insufficient stock for 'Iced Latte'. Available: 0 cup." });
    await page.getByRole("button", { name: "View Order" }).click();
    const sheet = page.getByRole("dialog", { name: "Your Queue Order" });
    await sheet.getByRole("button", { name: "Send to Queue" }).click();
    // The refusal shows in the order sheet, which stays open.
    await sheet.getByRole("alert").filter({ hasText: "Insufficient stock for 'Iced Latte'. Available: 0 cup." }).waitFor();
    // A line can be taken out of the order.
    await sheet.getByRole("button", { name: "Remove Iced Latte" }).click();
    expect(await sheet.getByTestId("kiosk-estimate").textContent()).toBe("PHP 0.00");
    harness.clearOverrides();

    // The kiosk switched off answers an empty catalog: the sample items show but cannot be sent.
    await harness.call("update_kiosk_settings", { enabled: false, showOnLogin: false, pin: null });
    await page.reload();
    await settled(page);
    // The kiosk opened with its PIN holds the page: a reload comes back to the storefront, not to the lock screen.
    await page.getByTestId("kiosk-shell").waitFor();
    expect(await page.getByLabel("Kiosk security PIN").count()).toBe(0);
    await page.getByRole("button", { name: /House Blend Coffee/ }).click();
    await page.getByRole("dialog", { name: "House Blend Coffee" }).getByRole("button", { name: /Add to Order/ }).click();
    await page.getByRole("button", { name: "View Order" }).click();
    const demoSheet = page.getByRole("dialog", { name: "Your Queue Order" });
    await demoSheet.getByText("These are sample items and cannot be ordered.").waitFor();
    expect(await demoSheet.getByRole("button", { name: "Send to Queue" }).isDisabled()).toBe(true);
    expect(harness.calls.filter((c) => c.cmd === "create_kiosk_order")).toHaveLength(1);
  }, 120_000);
});
