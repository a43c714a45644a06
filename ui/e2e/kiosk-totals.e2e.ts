// One kiosk order, one price: the phone page's cards, lines and estimate, the counter's queue and checkout all
// show what the sale then stores, cart discount and overall charges included.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { devices } from "playwright-core";
import type { CatalogCharge, CatalogDiscount, KioskOrder, SaleDetail, SalesTransaction } from "../src/api/types";
import { formatMoney } from "../src/shared/format";
import { priceCart } from "../src/shared/pricing";
import type { Bridge } from "./bridge";
import { startLanKiosk, type LanKiosk } from "./kioskSupport";
import { settled, STORE, useBrowser, type Session } from "./support";

type Call = <T = unknown>(cmd: string, args?: Record<string, unknown>) => Promise<T>;

interface Item {
  id: number;
  name: string;
  price: number;
}
interface Group {
  id: number;
  options: Array<{ id: number; name: string }>;
}

const itemInput = (name: string, price: number) => ({
  name, category: "Food", item_type: "retail", sku: null, barcode: null, machine_part_id: null, unit: "pcs",
  allows_decimal: false, stock_qty: 100, reorder_level: 0, cost_price: 0, price, allergens: null, details_json: null,
  image_urls_json: null, show_on_kiosk: true, hide_when_out_of_stock: false, is_active: true,
});
const rule = { id: null, is_active: true, notes: null, target_item_id: null };

/**
 * Burger 150 with a 7.5 % item discount and two add-ons, Candy 12.125 with its own 0.5 % tax, Sandwich 85,
 * Halo-Halo 175 with 10 off; 5 % off a cart from 500, a 12 % VAT and a fee of 15 on the whole order.
 */
async function shop(call: Call) {
  await call("register_store", STORE);
  await call("update_kiosk_settings", { enabled: true, showOnLogin: false, pin: "" });
  const create = (name: string, price: number) => call<Item>("create_inventory_item", { input: itemInput(name, price) });
  const burger = await create("Burger", 150);
  const candy = await create("Candy", 12.125);
  const sandwich = await create("Sandwich", 85);
  const halo = await create("Halo-Halo", 175);
  const addons = await call<Group>("save_catalog_modifier", {
    input: {
      id: null, name: "Toppings", description: null, modifier_kind: "addon", selection_type: "multiple", min_select: 0,
      max_select: 3, is_required: false, is_active: true, image_urls_json: null, item_ids: [burger.id],
      options: [
        { id: null, name: "Cheese", price_delta: 20, is_default: false, sort_order: 0, image_urls_json: null, inventory_item_id: null, is_active: true },
        { id: null, name: "Bacon", price_delta: 35, is_default: false, sort_order: 1, image_urls_json: null, inventory_item_id: null, is_active: true },
      ],
    },
  });
  const discount = (name: string, extra: Record<string, unknown>) =>
    call("save_catalog_discount", {
      input: { ...rule, name, scope: "cart", discount_type: "percentage", value: 0, min_purchase: 0, starts_at: null, ends_at: null, ...extra },
    });
  await discount("Burger promo", { scope: "item", target_item_id: burger.id, value: 7.5 });
  await discount("Halo-Halo promo", { scope: "item", target_item_id: halo.id, discount_type: "fixed", value: 10 });
  await discount("Big order", { value: 5, min_purchase: 500 });
  const charge = (name: string, extra: Record<string, unknown>) =>
    call("save_catalog_charge", {
      input: { ...rule, name, charge_type: "tax", scope: "overall", rate_percent: 0, fixed_amount: 0, sort_order: 0, ...extra },
    });
  await charge("VAT", { rate_percent: 12 });
  await charge("Service", { charge_type: "fee", fixed_amount: 15, sort_order: 1 });
  await charge("Candy tax", { scope: "item", target_item_id: candy.id, rate_percent: 0.5, sort_order: 2 });
  const both = JSON.stringify({
    notes: null,
    groups: [{ modifier_id: addons.id, option_ids: [], selections: addons.options.map((o) => ({ option_id: o.id, quantity: 1 })) }],
  });
  // The order: Burger with both add-ons x 2, Candy x 3, Sandwich.
  const lines = [
    { item_id: burger.id, quantity: 2, modifiers_json: both },
    { item_id: candy.id, quantity: 3, modifiers_json: null },
    { item_id: sandwich.id, quantity: 1, modifiers_json: null },
  ];
  // What the sale will charge, by the shared pricing over the catalog's active rules.
  const discounts = await call<CatalogDiscount[]>("list_catalog_discounts", { includeInactive: false });
  const charges = await call<CatalogCharge[]>("list_catalog_charges", { includeInactive: false });
  const priced = priceCart(
    [
      { item_id: burger.id, quantity: 2, unit_price: 205 },
      { item_id: candy.id, quantity: 3, unit_price: 12.125 },
      { item_id: sandwich.id, quantity: 1, unit_price: 85 },
    ],
    discounts,
    charges,
  );
  return { lines, total: formatMoney(priced.total) };
}

async function sellOrder(call: Call, order: KioskOrder, lines: Awaited<ReturnType<typeof shop>>["lines"]) {
  const sale = await call<SaleDetail>("process_checkout", {
    request: {
      payment_method_code: "cash", payment_reference: null, amount_paid: 2000, notes: null,
      kiosk_session_id: order.session_id, kiosk_order_id: order.id, lines,
    },
  });
  return sale.transaction;
}

describe("the phone page", () => {
  const HOST = "kiosk-totals.test";
  let lan: LanKiosk;
  let bridge: Bridge;
  beforeAll(async () => {
    lan = await startLanKiosk(HOST);
    bridge = lan.bridge;
  });
  afterAll(async () => {
    await lan?.close();
  });

  it("shows cards with their own rules, lines as the sale charges them and the order's estimate", async () => {
    const call: Call = (cmd, args) => bridge.call(cmd, args);
    const { lines, total } = await shop(call);
    const { defaultBrowserType: _unused, ...pixel } = devices["Pixel 7"];
    const page = await (await lan.device({ ...pixel })).newPage();
    await page.goto(lan.page("/kiosk?mode=customer"));
    await page.getByTestId("kiosk-shell").waitFor({ timeout: 20_000 });

    // Halo-Halo 175 less its 10; Candy 12.125 with its 0.5 % tax.
    await page.getByRole("button", { name: /Halo-Halo.*PHP 165\.00/ }).waitFor();
    await page.getByRole("button", { name: /Candy.*PHP 12\.19/ }).waitFor();

    await page.getByRole("button", { name: /Burger/ }).click();
    let dialog = page.getByRole("dialog", { name: "Burger" });
    await dialog.getByRole("button", { name: "More Cheese" }).click();
    await dialog.getByRole("button", { name: "More Bacon" }).click();
    await dialog.getByRole("button", { name: "Increase quantity" }).click();
    // 2 x (150 + 20 + 35) = 410 less 7.5 %.
    await dialog.getByRole("button", { name: "Add to Order (PHP 379.25)" }).click();
    await page.getByRole("button", { name: /Candy/ }).click();
    dialog = page.getByRole("dialog", { name: "Candy" });
    await dialog.getByRole("button", { name: "Increase quantity" }).click();
    await dialog.getByRole("button", { name: "Increase quantity" }).click();
    // 3 x 12.125 = 36.375 with 0.5 %: 36.556875, not 3 x 12.19.
    await dialog.getByRole("button", { name: "Add to Order (PHP 36.56)" }).click();
    await page.getByRole("button", { name: /Sandwich/ }).click();
    await page.getByRole("dialog", { name: "Sandwich" }).getByRole("button", { name: "Add to Order (PHP 85.00)" }).click();

    expect(await page.getByTestId("kiosk-total").textContent()).toBe(total);
    await page.getByRole("button", { name: "View Order" }).click();
    const sheet = page.getByRole("dialog", { name: "Your Queue Order" });
    expect(await sheet.getByTestId("kiosk-line-amount").allTextContents()).toEqual(["PHP 379.25", "PHP 36.56", "PHP 85.00"]);
    expect(await sheet.getByTestId("kiosk-estimate").textContent()).toBe(total);
    await sheet.getByRole("button", { name: "Send to Queue" }).click();
    await page.getByText(/sent to the counter\./).waitFor();

    const [order] = await call<KioskOrder[]>("list_kiosk_orders", {});
    const sale = await sellOrder(call, order, lines);
    expect(formatMoney(sale.total)).toBe(total);
  }, 120_000);
});

describe("the counter", () => {
  const openSession = useBrowser();
  let s: Session;
  afterEach(async () => {
    await s?.close();
  });

  it("the queue and the checkout show the order's total as the sale stores it", async () => {
    s = await openSession();
    const { page, harness } = s;
    const call: Call = (cmd, args) => harness.call(cmd, args);
    const { lines, total } = await shop(call);
    const order = await call<KioskOrder>("create_kiosk_order", {
      request: { session_id: "S-1", source: "customer-kiosk", notes: null, lines },
    });

    await page.goto(`${harness.url}/service-terminal/02-kiosk/01-queue`);
    await settled(page);
    const row = page.getByRole("row").filter({ hasText: order.queue_number });
    await row.getByText(total).waitFor();
    const detail = page.getByTestId("kiosk-order-detail");
    await expect.poll(() => detail.getByTestId("kiosk-order-estimate").textContent()).toBe(total);
    await detail.getByText("PHP 36.56").waitFor();

    await detail.getByRole("button", { name: "Load to Checkout" }).click();
    await page.getByText(`Loaded queue ${order.queue_number} into checkout.`).waitFor();
    await expect.poll(() => page.getByTestId("cart-total").textContent()).toBe(total);
    expect(await page.getByTestId("cart-line-amount").allTextContents()).toEqual(["PHP 379.25", "PHP 36.56", "PHP 85.00"]);
    await page.getByRole("button", { name: "Complete Checkout" }).click();
    await page.getByText(`Checkout complete for ${order.queue_number}.`).waitFor();
    const [sale] = await call<SalesTransaction[]>("list_recent_sales", { limit: 1 });
    expect(formatMoney(sale.total)).toBe(total);
    expect(sale.change_amount).toBe(0);
  });
});
