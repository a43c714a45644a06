// The cashier's service desk screens in Chromium against the real back end: every write is checked in the
// database afterwards through the bridge.
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import type { CashCount, CashMovement, ExchangeRequest, PickupOrder, RefundRequest, SaleDetail } from "../src/api/types";
import { chargeInput, itemInput } from "./bridge";
import { settled, useBrowser, type Harness, type Session } from "./support";

const openSession = useBrowser();
let s: Session;
beforeEach(async () => {
  s = await openSession();
});
afterEach(async () => {
  await s?.close();
});

async function open(page: Page, harness: Harness, path: string, heading: string) {
  await page.goto(`${harness.url}/service-terminal/${path}`);
  await settled(page);
  await page.getByRole("heading", { level: 1, name: heading }).waitFor();
}

async function toast(page: Page, text: string | RegExp) {
  await page.locator("[data-sonner-toast]").filter({ hasText: text }).first().waitFor();
}

/** The refusal shown under the labelled field, which is marked invalid. */
async function fieldError(page: Page, label: string, text: string) {
  const field = page.getByLabel(label, { exact: true });
  await expect.poll(() => field.getAttribute("aria-invalid")).toBe("true");
  const described = (await field.getAttribute("aria-describedby")) ?? "";
  const texts = await Promise.all(described.split(" ").map((id) => page.locator(`[id="${id}"]`).textContent()));
  expect(texts).toContain(text);
}

/** A sale of one item at the given price, paid with the given method. */
async function sell(harness: Harness, name: string, price: number, method = "cash"): Promise<SaleDetail> {
  const item = await harness.call<{ id: number }>("create_inventory_item", { input: itemInput(name, price) });
  return harness.call<SaleDetail>("process_checkout", {
    request: {
      payment_method_code: method,
      payment_reference: method === "cash" ? null : "REF-1",
      kiosk_session_id: null,
      kiosk_order_id: null,
      amount_paid: 10000,
      notes: null,
      lines: [{ item_id: item.id, quantity: 1, modifiers_json: null }],
    },
  });
}

describe("cash drawer", () => {
  it("records a pay-in and a pay-out once each, however fast the button is pressed", async () => {
    const { page, harness } = s;
    await open(page, harness, "07-cash/01-payout", "Pay In / Pay Out");

    await page.getByLabel("Amount").fill("150.25");
    await page.getByLabel("Reason").fill("  Change fund ");
    await page.getByLabel("Notes").fill("   ");
    await page.getByRole("button", { name: "Save Cash Movement" }).dblclick();
    await toast(page, "Cash pay-in recorded.");
    await page.getByRole("cell", { name: "Change fund" }).waitFor();

    await page.getByRole("button", { name: "Remove from Drawer" }).click();
    await page.getByLabel("Amount").fill("40.10");
    await page.getByLabel("Reason").fill("Ice delivery");
    await page.getByRole("button", { name: "Save Cash Movement" }).click();
    await toast(page, "Cash pay-out recorded.");
    await page.getByRole("group", { name: "Total Pay Out" }).getByText("PHP 40.10").waitFor();
    await page.getByRole("group", { name: "Total Pay In" }).getByText("PHP 150.25").waitFor();
    // The form is cleared, the type stays.
    expect(await page.getByLabel("Amount").inputValue()).toBe("");

    const stored = await harness.call<CashMovement[]>("list_cash_movements", { limit: 10 });
    expect(stored.map(({ movement_type, amount, reason, notes }) => ({ movement_type, amount, reason, notes }))).toEqual([
      { movement_type: "pay_out", amount: 40.1, reason: "Ice delivery", notes: null },
      { movement_type: "pay_in", amount: 150.25, reason: "Change fund", notes: null },
    ]);
  });

  it("refuses an empty amount and a blank reason without sending anything", async () => {
    const { page, harness } = s;
    await open(page, harness, "07-cash/01-payout", "Pay In / Pay Out");
    await page.getByRole("button", { name: "Save Cash Movement" }).click();
    await fieldError(page, "Amount", "Enter a valid amount.");
    await fieldError(page, "Reason", "Enter a reason for this drawer movement.");
    await page.getByLabel("Amount").fill("5");
    await page.getByRole("button", { name: "Save Cash Movement" }).click();
    await fieldError(page, "Reason", "Enter a reason for this drawer movement.");
    expect(await page.getByLabel("Amount").getAttribute("aria-invalid")).toBeNull();
    expect(harness.calls.some((c) => c.cmd === "create_cash_movement")).toBe(false);
  });

  it("balances an end-of-day count to the centavo and stores it once", async () => {
    const { page, harness } = s;
    await sell(harness, "Iced Tea", 40.1);
    await sell(harness, "Pandesal", 12.3);
    await sell(harness, "Card Sale", 300, "gcash");
    await open(page, harness, "07-cash/02-count", "Cash Count");

    const expected = page.getByRole("group", { name: "Expected Cash" });
    await expected.getByText("PHP 52.40").waitFor();
    await page.getByLabel("Cash counted total").fill("52.40");
    const variance = page.getByRole("group", { name: "Variance" });
    await variance.getByText("PHP 0.00").waitFor();
    expect(await variance.getByText("PHP 0.00").getAttribute("class")).toContain("emerald");

    await page.getByLabel("PHP 20.00").fill("2");
    await page.getByLabel("Notes").fill(" closing ");
    await page.getByRole("button", { name: "Save Cash Count" }).dblclick();
    await toast(page, "Cash count saved.");
    await page.getByRole("cell", { name: /closing/ }).waitFor();

    const stored = await harness.call<CashCount[]>("list_cash_counts", { limit: 10 });
    expect(stored).toHaveLength(1);
    const today = stored[0].date_range_start;
    expect(stored[0]).toMatchObject({
      expected_amount: 52.4,
      actual_amount: 52.4,
      variance_amount: 0,
      notes: "closing",
      date_range_end: today,
      breakdown: [{ value: 20, count: 2 }],
    });
    // The form is cleared for the next count.
    expect(await page.getByLabel("Cash counted total").inputValue()).toBe("");
  });

  it("counts a short drawer from the bill rows alone", async () => {
    const { page, harness } = s;
    await sell(harness, "Big Order", 2100);
    await open(page, harness, "07-cash/02-count", "Cash Count");
    await page.getByRole("group", { name: "Expected Cash" }).getByText("PHP 2100.00").waitFor();
    await page.getByLabel("PHP 1000.00").fill("2");
    await page.getByLabel("PHP 20.00").fill("3");
    await page.getByRole("group", { name: "Actual Count" }).getByText("PHP 2060.00").waitFor();
    const variance = page.getByRole("group", { name: "Variance" }).getByText("PHP -40.00");
    await variance.waitFor();
    expect(await variance.getAttribute("class")).toContain("red");
    await page.getByRole("button", { name: "Save Cash Count" }).click();
    await toast(page, "Cash count saved.");
    const [count] = await harness.call<CashCount[]>("list_cash_counts", {});
    expect(count).toMatchObject({
      actual_amount: 2060,
      variance_amount: -40,
      breakdown: [
        { value: 1000, count: 2 },
        { value: 20, count: 3 },
      ],
    });
  });
});

describe("pickup orders", () => {
  it("keeps the contact number box and label in line with the reference box and label", async () => {
    const { page, harness } = s;
    await open(page, harness, "05-orders/02-pickup", "Online Pickup");
    const reference = (await page.getByLabel("Reference no.").boundingBox())!;
    const contact = (await page.getByLabel("Contact number").boundingBox())!;
    expect(contact.y).toBe(reference.y);
    expect(contact.height).toBe(reference.height);
    expect(contact.x + contact.width).toBeLessThanOrEqual(1200);
    // Each label on one line.
    const labelHeights = await page.locator('label[for="pickup-reference"], label[for="pickup-contact"]').evaluateAll((labels) =>
      labels.map((label) => label.getBoundingClientRect().height),
    );
    expect(labelHeights[0]).toBe(labelHeights[1]);
  });

  it("an empty pickup time reads as empty until a time is set", async () => {
    const { page, harness } = s;
    await open(page, harness, "05-orders/02-pickup", "Online Pickup");
    const time = page.getByLabel("Pickup time");
    const shown = () =>
      time.evaluate((input) => ({
        note: input.parentElement!.innerText.trim(),
        pickerText: getComputedStyle(input).color,
      }));
    const empty = await shown();
    expect(empty.note).toBe("No pickup time");
    // The picker's own text (which some engines fill with today's date) is not drawn.
    expect(empty.pickerText).toBe("rgba(0, 0, 0, 0)");
    await time.focus();
    expect((await shown()).note).toBe("");
    await time.fill("2026-12-18T12:30");
    await time.blur();
    const set = await shown();
    expect(set.note).toBe("");
    expect(set.pickerText).not.toBe("rgba(0, 0, 0, 0)");
  });

  it("takes an order through waiting, ready, picked up and back", async () => {
    const { page, harness } = s;
    await open(page, harness, "05-orders/02-pickup", "Online Pickup");
    await page.getByRole("button", { name: "Save Pickup Order" }).click();
    await fieldError(page, "Customer name", "Enter the customer name.");
    await fieldError(page, "Reference no.", "Enter the pickup reference number.");

    await page.getByLabel("Customer name").fill(" Ana Cruz ");
    await page.getByLabel("Reference no.").fill("FB-1042");
    await page.getByLabel("Contact number").fill("0917 555 0101");
    await page.getByLabel("Pickup time").fill("2026-01-05T14:30");
    await page.getByLabel("Items summary").fill("2 Burgers, 1 Fries");
    await page.getByRole("button", { name: "Save Pickup Order" }).dblclick();
    await toast(page, "Pickup order saved.");

    const active = page.getByRole("region", { name: "Active pickup order" });
    await active.getByText("FB-1042").waitFor();
    await active.getByText("WAITING", { exact: true }).waitFor();
    expect(await page.getByLabel("Customer name").inputValue()).toBe("");

    let [stored] = await harness.call<PickupOrder[]>("list_pickup_orders", {});
    expect(stored).toMatchObject({
      customer_name: "Ana Cruz",
      reference_no: "FB-1042",
      contact_number: "0917 555 0101",
      pickup_time: "2026-01-05T14:30",
      items_summary: "2 Burgers, 1 Fries",
      notes: null,
      status: "waiting",
    });
    expect(harness.calls.filter((c) => c.cmd === "create_pickup_order")).toHaveLength(1);

    for (const [button, status, badge] of [
      ["Mark Ready", "ready", "READY"],
      ["Mark Picked Up", "picked_up", "PICKED UP"],
      ["Back to Waiting", "waiting", "WAITING"],
    ] as const) {
      await active.getByRole("button", { name: button }).click();
      await toast(page, "Pickup status updated.");
      await active.getByText(badge, { exact: true }).waitFor();
      [stored] = await harness.call<PickupOrder[]>("list_pickup_orders", {});
      expect(stored.status).toBe(status);
    }

    // The search matches the stored status text with its underscore.
    await active.getByRole("button", { name: "Mark Picked Up" }).click();
    await active.getByText("PICKED UP", { exact: true }).waitFor();
    await page.getByLabel("Search pickup orders").fill("picked_up");
    await page.getByRole("cell", { name: /Ana Cruz/ }).waitFor();
    await page.getByLabel("Search pickup orders").fill("picked up");
    await page.getByText("No pickup orders found.").waitFor();
  });
});

describe("sales of any age", () => {
  /**
   * A real sale dated long ago, then `newer` sales of today after it (written straight into the database):
   * the old one is far beyond the newest sales the screens open on.
   */
  async function oldSaleBehind(harness: Harness, newer: number): Promise<SaleDetail> {
    const old = await sell(harness, "Anniversary Cake", 880);
    const db = join(harness.dataDir, "com.korvane.point.of.sale", "korvane_pos.db");
    execFileSync("sqlite3", [
      db,
      `UPDATE sales_transactions SET created_at = '2024-03-15 02:00:00' WHERE id = ${old.transaction.id};
       WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${newer})
       INSERT INTO sales_transactions (reference, subtotal, total, payment_method_code, amount_paid)
       SELECT 'TXN-' || (9000000000000 + i), 10, 10, 'cash', 10 FROM n;`,
    ]);
    return old;
  }

  it("a refund finds an old sale by its reference and refunds it", async () => {
    const { page, harness } = s;
    const old = await oldSaleBehind(harness, 150);
    const reference = old.transaction.reference;
    await open(page, harness, "06-returns/01-refund", "Process Refund");
    await page.getByRole("cell", { name: "TXN-9000000000150" }).waitFor();
    expect(await page.getByRole("cell", { name: reference }).count()).toBe(0);

    await page.getByLabel("Search sales for refund").fill(reference.slice(0, -3).toLowerCase());
    await page.getByRole("cell", { name: reference }).click();
    await page.getByTestId("receipt-view").getByText("Anniversary Cake").waitFor();
    expect(await page.getByLabel("Refund amount").inputValue()).toBe("880.00");
    await page.getByLabel("Refund reason").click();
    await page.getByRole("option", { name: "Damaged item" }).click();
    await page.getByRole("button", { name: "Complete Refund" }).click();
    await toast(page, "Refund saved.");
    const refunds = await harness.call<RefundRequest[]>("list_refund_requests", {});
    expect(refunds).toMatchObject([{ transaction_id: old.transaction.id, reference, refund_amount: 880 }]);

    // Cleared, the search leaves the newest sales only.
    await page.getByLabel("Search sales for refund").fill("");
    await page.getByRole("cell", { name: "TXN-9000000000150" }).waitFor();
    expect(await page.getByRole("cell", { name: reference, exact: true }).count()).toBe(1); // the refunded table
  });

  it("a reprint finds an old sale by its reference", async () => {
    const { page, harness } = s;
    const old = await oldSaleBehind(harness, 320);
    const reference = old.transaction.reference;
    await page.goto(`${harness.url}/service-terminal/03-transactions/02-reprint`);
    await settled(page);
    await page.getByRole("button", { name: "TXN-9000000000320" }).waitFor();
    expect(await page.getByRole("button", { name: reference }).count()).toBe(0);

    await page.getByPlaceholder("Search reference or payment...").fill(reference);
    await page.getByRole("button", { name: reference }).click();
    await page.getByTestId("receipt-view").getByText("Anniversary Cake").waitFor();
  });
});

describe("refunds and exchanges", () => {
  async function taxedSale(harness: Harness): Promise<SaleDetail> {
    await harness.call("save_catalog_charge", { input: chargeInput("VAT", { rate_percent: 12 }) });
    return sell(harness, "Family Meal", 99.99);
  }

  it("refunds the full total of a taxed sale and leaves it out of both screens afterwards", async () => {
    const { page, harness } = s;
    const sale = await taxedSale(harness);
    const total = sale.transaction.total;
    expect(Math.round(total * 100) / 100).not.toBe(total); // more than two decimals
    const other = await sell(harness, "Soda", 25);

    await open(page, harness, "06-returns/01-refund", "Process Refund");
    // The newest sale is chosen first; choose the taxed one.
    await page.getByRole("cell", { name: sale.transaction.reference }).click();
    await page.getByTestId("receipt-view").getByText("Family Meal").waitFor();
    await page.getByLabel("Refund amount").waitFor();
    expect(await page.getByLabel("Refund amount").inputValue()).toBe("111.99");

    await page.getByLabel("Refund reason").click();
    await page.getByRole("option", { name: "Damaged item" }).click();
    await page.getByLabel("Notes").fill(" lid broken ");
    await page.getByRole("button", { name: "Complete Refund" }).dblclick();
    await toast(page, "Refund saved.");

    const refunds = await harness.call<RefundRequest[]>("list_refund_requests", {});
    expect(refunds.map(({ transaction_id, reference, refund_amount, reason, notes }) => ({ transaction_id, reference, refund_amount, reason, notes }))).toEqual([
      { transaction_id: sale.transaction.id, reference: sale.transaction.reference, refund_amount: 111.99, reason: "Damaged item", notes: "lid broken" },
    ]);
    expect(harness.calls.filter((c) => c.cmd === "create_refund_request")).toHaveLength(1);

    // The refunded sale moves to the refunded table; nothing is chosen, so no second press can refund the next
    // sale, until the cashier picks one.
    await page.getByRole("cell", { name: /lid broken/ }).waitFor();
    expect(await page.getByRole("cell", { name: sale.transaction.reference, exact: true }).count()).toBe(1);
    await page.getByText("Select a sale on the left to finish a refund.").waitFor();
    expect(await page.getByRole("button", { name: "Complete Refund" }).count()).toBe(0);
    expect(await page.getByTestId("receipt-view").count()).toBe(0);
    await page.getByRole("cell", { name: other.transaction.reference }).click();
    await page.getByTestId("receipt-view").getByText("Soda").waitFor();

    // A refund above the total is refused.
    await page.getByLabel("Refund amount").fill((other.transaction.total + 0.01).toFixed(2));
    await page.getByRole("button", { name: "Complete Refund" }).click();
    await fieldError(page, "Refund amount", "Refund amount cannot be higher than the sale total.");
    expect(harness.calls.filter((c) => c.cmd === "create_refund_request")).toHaveLength(1);

    // The exchange screen no longer offers the refunded sale; an exchange of the other one is stored.
    await open(page, harness, "06-returns/02-exchange", "Exchange");
    await page.getByTestId("receipt-view").getByText("Soda").waitFor();
    expect(await page.getByRole("cell", { name: sale.transaction.reference }).count()).toBe(0);
    await page.getByLabel("Exchange value").fill("");
    await page.getByLabel("Exchange reason").click();
    await page.getByRole("option", { name: "Size or fit change" }).click();
    await page.getByRole("button", { name: "Complete Exchange" }).click();
    await toast(page, "Exchange saved.");
    const exchanges = await harness.call<ExchangeRequest[]>("list_exchange_requests", {});
    expect(exchanges).toMatchObject([{ transaction_id: other.transaction.id, exchange_value: 0, reason: "Size or fit change", notes: null }]);
    await page.getByText("Select a transaction on the left to finish an exchange.").waitFor();
  });

  it("says when the sale was refunded before instead of claiming a new refund", async () => {
    const { page, harness } = s;
    const sale = await taxedSale(harness);
    await open(page, harness, "06-returns/01-refund", "Process Refund");
    await page.getByTestId("receipt-view").getByText("Family Meal").waitFor();
    // Another terminal refunds the sale after this screen loaded its lists.
    await harness.call("create_refund_request", {
      input: { transaction_id: sale.transaction.id, reference: sale.transaction.reference, refund_amount: 50, reason: "Pricing issue", notes: null },
    });
    await page.getByRole("button", { name: "Complete Refund" }).click();
    await toast(page, /already refunded on/);
    expect(await page.locator("[data-sonner-toast]").filter({ hasText: "Refund saved." }).count()).toBe(0);
    const refunds = await harness.call<RefundRequest[]>("list_refund_requests", {});
    expect(refunds).toHaveLength(1);
    expect(refunds[0].refund_amount).toBe(50);
  });

  it("a late answer for a sale chosen before never fills the panel of the sale chosen now", async () => {
    const { page, harness } = s;
    const older = await sell(harness, "Garlic Rice", 45);
    const newer = await sell(harness, "Halo-Halo", 95);
    // The newest sale is chosen first; its detail is held back until the cashier has moved on.
    let releaseNewer: () => void = () => {};
    const newerHeld = new Promise<void>((resolve) => (releaseNewer = resolve));
    await page.route("**/__korvane_bridge", async (route) => {
      const body = JSON.parse(route.request().postData() ?? "{}") as { cmd?: string; args?: { transactionId?: number } };
      if (body.cmd === "get_sale_transaction" && body.args?.transactionId === newer.transaction.id) await newerHeld;
      await route.continue();
    });
    await page.goto(`${harness.url}/service-terminal/06-returns/01-refund`);
    await settled(page);
    await page.getByRole("cell", { name: older.transaction.reference }).click();
    await page.getByTestId("receipt-view").getByText("Garlic Rice").waitFor();
    releaseNewer();
    await expect.poll(() => harness.calls.filter((c) => c.cmd === "get_sale_transaction").length).toBeGreaterThanOrEqual(2);
    await page.waitForTimeout(1000);
    expect(await page.getByTestId("receipt-view").getByText("Halo-Halo").count()).toBe(0);
    expect(await page.getByLabel("Refund amount").inputValue()).toBe(older.transaction.total.toFixed(2));

    await page.getByRole("button", { name: "Complete Refund" }).click();
    await toast(page, "Refund saved.");
    const refunds = await harness.call<RefundRequest[]>("list_refund_requests", {});
    expect(refunds.map((r) => r.transaction_id)).toEqual([older.transaction.id]);
  });
});
