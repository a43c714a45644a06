// A customer's phone on the shop's network: the kiosk page as the program itself serves it, over plain http (not a
// secure context: no clipboard, share sheet or element fullscreen), talking to the LAN API.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { devices, type Page } from "playwright-core";
import type { Bridge } from "./bridge";
import { kioskShop, startLanKiosk, type LanKiosk } from "./kioskSupport";

const HOST = "kiosk-counter.test";

let lan: LanKiosk;
let bridge: Bridge;
let shop: ReturnType<typeof kioskShop> | undefined;
/** The shop, set up once by whichever test runs first. */
const shopReady = () => (shop ??= kioskShop(bridge));

beforeAll(async () => {
  lan = await startLanKiosk(HOST);
  bridge = lan.bridge;
});

afterAll(async () => {
  await lan?.close();
});

/** The page's LAN requests go to port 1422 of its host; here that port is the bridge's LAN port. */
async function phone(): Promise<Page> {
  const { defaultBrowserType: _unused, ...pixel } = devices["Pixel 7"];
  return (await lan.device({ ...pixel })).newPage();
}

interface Order {
  id: number;
  queue_number: string;
  session_id: string;
  source: string;
}

describe("phone kiosk over the LAN API", () => {
  it("orders from the page the program serves and receives the digital receipt", async () => {
    const { item } = await shopReady();
    const page = await phone();
    await page.goto(lan.page("/kiosk?mode=customer"));
    expect(await page.evaluate(() => window.isSecureContext)).toBe(false);
    await page.getByTestId("kiosk-shell").waitFor({ timeout: 20_000 });
    await page.getByRole("heading", { name: "Harbor Lane Cafe" }).waitFor();
    const badge = page.getByText(/^Session: \d{8}-\d{4}/);
    await badge.waitFor();
    const firstSession = (await badge.textContent())!.replace("Session: ", "");
    // The presence ping lists this phone among the owner's active viewers.
    expect(await bridge.call<string[]>("get_connected_kiosks")).toContain("127.0.0.1");

    // 100 with the 12 % item-independent tax: the card shows 100.00, the estimate what the counter charges.
    await page.getByRole("button", { name: /Iced Latte/ }).click();
    const dialog = page.getByRole("dialog", { name: "Iced Latte" });
    await dialog.getByRole("button", { name: "More Espresso Shot" }).click();
    await dialog.getByRole("button", { name: "Add to Order (PHP 120.00)" }).click();
    await page.getByRole("button", { name: "View Order" }).click();
    const sheet = page.getByRole("dialog", { name: "Your Queue Order" });
    expect(await sheet.getByTestId("kiosk-estimate").textContent()).toBe("PHP 134.40");
    await sheet.getByRole("button", { name: "Send to Queue" }).click();
    const sent = page.getByRole("dialog", { name: "Your Queue Number" });
    expect(await sent.getByTestId("kiosk-sent-queue").textContent()).toMatch(/^\d{8}-0001$/);
    // On a phone the number fits the screen whole, on one line.
    const number = sent.getByTestId("kiosk-sent-queue");
    const box = (await number.boundingBox())!;
    expect(box.x >= 0 && box.x + box.width <= page.viewportSize()!.width).toBe(true);
    const lineHeight = await number.evaluate((el) => parseFloat(getComputedStyle(el).lineHeight));
    expect(box.height).toBeLessThan(lineHeight * 1.5);

    const [order] = await bridge.call<Order[]>("list_kiosk_orders", {});
    expect(order.source).toBe("customer-kiosk");
    expect(order.session_id).toBe(firstSession);
    const [group] = await bridge.call<Array<{ id: number; options: Array<{ id: number }> }>>("list_item_modifiers", { itemId: item.id });
    const sale = await bridge.call<{ transaction: { total: number } }>("process_checkout", {
      request: {
        payment_method_code: "cash", payment_reference: null, amount_paid: 500, notes: null,
        kiosk_session_id: order.session_id, kiosk_order_id: order.id,
        lines: [{ item_id: item.id, quantity: 1, modifiers_json: JSON.stringify({ notes: null, groups: [{ modifier_id: group.id, option_ids: [], selections: [{ option_id: group.options[0].id, quantity: 1 }] }] }) }],
      },
    });
    // The kiosk promised what the sale charged.
    expect(sale.transaction.total).toBeCloseTo(134.4, 6);

    const receipt = page.getByRole("dialog", { name: "Digital Receipt" });
    await receipt.waitFor({ timeout: 10_000 });
    await receipt.getByTestId("receipt-view").waitFor();
    // No share sheet on plain http: the receipt is saved instead.
    const download = page.waitForEvent("download");
    await receipt.getByRole("button", { name: "Share Receipt" }).click();
    expect((await download).suggestedFilename()).toMatch(/-kiosk\.png$/);

    await receipt.getByRole("button", { name: "Close" }).click();
    await page.getByText("New customer session is ready.").waitFor();
    await page.getByText(/^Session: \d{8}-\d{4}/).filter({ hasNotText: firstSession }).waitFor();
  }, 120_000);
});

describe("an order for an item the kiosk no longer shows", () => {
  it("names the item, keeps the cart and lets the customer take the line out", async () => {
    // The shop, with a second item that the owner hides once the phone has the menu.
    await shopReady();
    const bread = await bridge.call<{ id: number }>("create_inventory_item", {
      input: {
        name: "Banana Bread", category: "Bakery", item_type: "retail", sku: null, barcode: null, machine_part_id: null,
        unit: "pcs", allows_decimal: false, stock_qty: 5, reorder_level: 0, cost_price: 20, price: 60, allergens: null,
        details_json: null, image_urls_json: null, show_on_kiosk: true, hide_when_out_of_stock: false, is_active: true,
      },
    });
    const before = (await bridge.call<Order[]>("list_kiosk_orders", {})).length;
    const page = await phone();
    await page.goto(lan.page("/kiosk?mode=customer"));
    await page.getByTestId("kiosk-shell").waitFor({ timeout: 20_000 });
    await page.getByText(/^Session: \d{8}-\d{4}/).waitFor();

    const categories = page.getByRole("navigation", { name: "Kiosk categories" });
    await categories.getByRole("button", { name: /drinks/i }).click();
    await page.getByRole("button", { name: /Iced Latte/ }).click();
    const latte = page.getByRole("dialog", { name: "Iced Latte" });
    await latte.getByRole("button", { name: "More Espresso Shot" }).click();
    await latte.getByRole("button", { name: /^Add to Order/ }).click();
    await categories.getByRole("button", { name: /bakery/i }).click();
    await page.getByRole("button", { name: /Banana Bread/ }).click();
    await page.getByRole("dialog", { name: "Banana Bread" }).getByRole("button", { name: /^Add to Order/ }).click();
    await bridge.call("set_inventory_item_visibility", { itemId: bread.id, showOnKiosk: false, hideWhenOutOfStock: false });

    await page.getByRole("button", { name: "View Order" }).click();
    const sheet = page.getByRole("dialog", { name: "Your Queue Order" });
    await sheet.getByRole("button", { name: "Send to Queue" }).click();
    const alert = sheet.getByRole("alert");
    await alert.waitFor();
    expect(await alert.textContent()).toBe("Error: Item 'Banana Bread' is not available on the kiosk.");
    expect(await bridge.call<Order[]>("list_kiosk_orders", {})).toHaveLength(before);

    // The named line is marked; taking it out clears the message and the rest of the cart goes through.
    expect(await sheet.locator("[data-refused]").textContent()).toContain("Banana Bread");
    await sheet.getByRole("button", { name: "Remove Banana Bread" }).click();
    expect(await sheet.getByRole("alert").count()).toBe(0);
    await sheet.getByRole("button", { name: "Send to Queue" }).click();
    const sent = page.getByRole("dialog", { name: "Your Queue Number" });
    await sent.waitFor();
    // The customer starts a new order: the number goes, the storefront is there again.
    await sent.getByRole("button", { name: "Start New Order" }).click();
    await sent.waitFor({ state: "detached" });
    const orders = await bridge.call<Array<Order & { order_json: string }>>("list_kiosk_orders", {});
    expect(orders).toHaveLength(before + 1);
    expect(JSON.parse(orders[0].order_json).lines.map((l: { item_name: string }) => l.item_name)).toEqual(["Iced Latte"]);
  }, 120_000);
});
