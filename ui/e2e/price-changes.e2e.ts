// Prices the owner changes while a cart waits: a held order loaded later, the first line after a sale, and a
// cart shown before the change. The screen's figures are checked against the sale the back end stored.
import { afterEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import type { CatalogModifierInput, InventoryItem, SaleDetail, SalesTransaction } from "../src/api/types";
import { toCentavos } from "../src/shared/centavos";
import { formatMoney } from "../src/shared/format";
import { chargeInput, createItem, itemInput } from "./bridge";
import { settled, useBrowser, type Harness, type Session } from "./support";

const openSession = useBrowser();
let s: Session;
afterEach(async () => {
  await s?.close();
});

const CHECKOUT = "/service-terminal";

async function goCheckout(page: Page, url: string) {
  await page.goto(url);
  await settled(page);
  await page.getByRole("heading", { level: 1, name: "Checkout (POS)" }).waitFor();
}

/** A 12 % VAT and a fixed service fee of 15 on the whole sale. */
async function vatAndServiceFee(harness: Harness) {
  await harness.call("save_catalog_charge", { input: chargeInput("VAT", { rate_percent: 12 }) });
  await harness.call("save_catalog_charge", { input: chargeInput("Service", { charge_type: "fee", fixed_amount: 15, sort_order: 1 }) });
}

/** The owner's edit of an item's price. */
async function setPrice(harness: Harness, item: InventoryItem, price: number) {
  await harness.call("update_inventory_item", { itemId: item.id, input: { ...itemInput(item.name, price) } });
}

async function newestSale(harness: Harness): Promise<SalesTransaction> {
  return (await harness.call<SalesTransaction[]>("list_recent_sales", { limit: 1 }))[0];
}

const cartTotal = (page: Page) => page.getByTestId("cart-total");
const changeDue = (page: Page) => page.getByTestId("change-due");

describe("prices changed since the cart was priced", () => {
  it("a held order loads at today's prices, says the old and new total, and sells at the new one", async () => {
    s = await openSession();
    const { page, harness } = s;
    await vatAndServiceFee(harness);
    const coffee = await createItem(harness, itemInput("Coffee", 90));
    await createItem(harness, itemInput("Cookie", 33.33));
    const size: CatalogModifierInput = {
      id: null,
      name: "Size",
      description: null,
      modifier_kind: "variant",
      selection_type: "single",
      min_select: 0,
      max_select: 1,
      is_required: true,
      is_active: true,
      image_urls_json: null,
      item_ids: [coffee.id],
      options: [
        { id: null, name: "Regular", price_delta: 0, is_default: true, sort_order: 0, image_urls_json: null, inventory_item_id: null, is_active: true },
        { id: null, name: "Large", price_delta: 20.5, is_default: false, sort_order: 1, image_urls_json: null, inventory_item_id: null, is_active: true },
      ],
    };
    await harness.call("save_catalog_modifier", { input: size });

    // Coffee (Large, 90 + 20.50) x 2 and a Cookie, held as "Table 4" at 299.85.
    await goCheckout(page, `${harness.url}${CHECKOUT}`);
    await page.getByRole("button", { name: "Add to Cart: Coffee" }).click();
    const dialog = page.getByRole("dialog", { name: "Coffee" });
    await dialog.getByRole("radio", { name: "Large" }).check();
    await dialog.getByRole("button", { name: "Increase quantity" }).click();
    await dialog.getByRole("button", { name: "Add to Cart (PHP 221.00)" }).click();
    await page.getByRole("button", { name: "Add to Cart: Cookie" }).click();
    await expect.poll(() => cartTotal(page).textContent()).toBe("PHP 299.85");
    await page.getByRole("button", { name: "Hold Current Cart" }).click();
    const hold = page.getByRole("dialog", { name: "Save as Held Order" });
    await hold.getByLabel("Held Order Name").fill("Table 4");
    await hold.getByRole("button", { name: "Save Hold" }).click();
    await page.getByText("Table 4 saved to Held Orders.").waitFor();

    // The owner raises the coffee to 97.50; the held order is loaded from its screen.
    await setPrice(harness, coffee, 97.5);
    await page.goto(`${harness.url}/service-terminal/05-orders/01-drafts`);
    await settled(page);
    await page.getByRole("button", { name: "Load to Checkout" }).click();
    await page.getByText("Loaded Table 4 into checkout.").waitFor();
    const notice = page.getByTestId("price-change");
    await notice.waitFor();
    expect(await notice.textContent()).toContain("Old total PHP 299.85, new total PHP 316.65");
    await expect.poll(() => cartTotal(page).textContent()).toBe("PHP 316.65");
    expect(await page.getByLabel("Cash Received").inputValue()).toBe("316.65");
    expect(await page.getByTestId("cart-line-amount").allTextContents()).toEqual(["PHP 236.00", "PHP 33.33"]);

    await page.getByLabel("Cash Received").fill("400");
    await changeDue(page).filter({ hasText: "PHP 83.35" }).waitFor();
    await page.getByRole("button", { name: "Complete Checkout" }).click();
    await page.getByRole("dialog", { name: "Sale Receipt" }).waitFor();

    const sale = await newestSale(harness);
    expect(formatMoney(sale.total)).toBe("PHP 316.65");
    expect(sale.change_amount).toBe(83.35);
    expect(sale.amount_paid).toBe(400);
    const detail = await harness.call<SaleDetail>("get_sale_transaction", { transactionId: sale.id });
    expect(detail.lines.map((l) => [l.item_name, l.unit_price, l.line_subtotal])).toEqual([
      ["Coffee", 118, 236],
      ["Cookie", 33.33, 33.33],
    ]);
  });

  it("the first line after a sale is priced from the item as it is now; a price changed under a shown cart refuses the sale", async () => {
    s = await openSession();
    const { page, harness } = s;
    await vatAndServiceFee(harness);
    const water = await createItem(harness, itemInput("Water", 19.99));
    await goCheckout(page, `${harness.url}${CHECKOUT}`);

    // A sale at 19.99: 19.99 + 12 % + 15 = 37.39.
    await page.getByRole("button", { name: "Add to Cart: Water" }).click();
    await expect.poll(() => cartTotal(page).textContent()).toBe("PHP 37.39");
    await page.getByRole("button", { name: "Complete Checkout" }).click();
    await page.getByRole("dialog", { name: "Sale Receipt" }).waitFor();
    await page.getByRole("button", { name: "Close" }).click();
    expect(toCentavos((await newestSale(harness)).total)).toBe(3739);

    // The owner sets 21.50; the card on screen still says 19.99, the line is priced as the sale will be.
    await setPrice(harness, water, 21.5);
    await page.getByRole("button", { name: "Add to Cart: Water" }).click();
    await expect.poll(() => cartTotal(page).textContent()).toBe("PHP 39.08");
    await page.getByLabel("Cash Received").fill("50");
    await changeDue(page).filter({ hasText: "PHP 10.92" }).waitFor();

    // The owner changes it again while the cart is shown: the sale is refused, nothing is stored, and the
    // screen shows the total now due.
    await setPrice(harness, water, 25);
    await page.getByRole("button", { name: "Complete Checkout" }).click();
    await page
      .getByText("Prices changed since the cart was priced: the total due is now 43.00, not 39.08. Check the cart and take the payment again.")
      .waitFor();
    await expect.poll(() => cartTotal(page).textContent()).toBe("PHP 43.00");
    expect(await page.getByTestId("price-change").textContent()).toContain("Old total PHP 39.08, new total PHP 43.00");
    expect(await harness.call<SalesTransaction[]>("list_recent_sales", { limit: 10 })).toHaveLength(1);
    await changeDue(page).filter({ hasText: "PHP 7.00" }).waitFor();
    await page.getByRole("button", { name: "Complete Checkout" }).click();
    await page.getByRole("dialog", { name: "Sale Receipt" }).waitFor();
    const sale = await newestSale(harness);
    expect([formatMoney(sale.total), sale.amount_paid, sale.change_amount]).toEqual(["PHP 43.00", 50, 7]);
  });

  it("an item whose add-on look-up fails is not added", async () => {
    s = await openSession();
    const { page, harness } = s;
    await createItem(harness, itemInput("Halo-Halo", 175));
    harness.setOverride("list_item_modifiers", { ok: false, error: "database is locked" });
    await goCheckout(page, `${harness.url}${CHECKOUT}`);
    await page.getByRole("button", { name: "Add to Cart: Halo-Halo" }).click();
    await page.getByText("The add-ons of Halo-Halo could not be loaded, so nothing was added. Try again.").waitFor();
    expect(await page.getByText("The cart is empty.").count()).toBe(1);
    harness.clearOverrides();
    await page.getByRole("button", { name: "Add to Cart: Halo-Halo" }).click();
    await expect.poll(() => cartTotal(page).textContent()).toBe("PHP 175.00");
  });
});
