// The drawer screens through the harness on a browser set to UTC: figures of the Manila day over more rows than
// a page loads, and counts refused or stored, checked in the database afterwards.
import { afterEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import type { CashCount, CashMovement } from "../src/api/types";
import { createItem, itemInput } from "./bridge";
import { settled, useBrowser, type Session } from "./support";

const openSession = useBrowser();
let s: Session;
afterEach(async () => {
  await s?.close();
});

/** The browser's clock reads in UTC, as on a computer set to UTC. */
async function inUtc(page: Page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Emulation.setTimezoneOverride", { timezoneId: "UTC" });
}

async function open(page: Page, url: string, heading: string) {
  await inUtc(page);
  await page.goto(url);
  await settled(page);
  await page.getByRole("heading", { level: 1, name: heading }).waitFor();
}

const figure = (page: Page, label: string) => page.getByRole("group", { name: label });

/** The Manila day of now, from UTC and the fixed +8 hours. */
const manilaToday = () => new Date(Date.now() + 8 * 3600_000).toISOString().slice(0, 10);

describe("cash drawer", () => {
  it("counts every cash sale of the Manila day and refuses a thousands separator without storing", async () => {
    s = await openSession();
    const { page, harness } = s;
    const snack = await createItem(harness, itemInput("Banana Cue", 12.25, { stock_qty: 1000 }));
    for (let i = 0; i < 230; i++) {
      await harness.call("process_checkout", {
        request: { payment_method_code: "cash", amount_paid: 20, lines: [{ item_id: snack.id, quantity: 1 }] },
      });
    }
    await harness.call("process_checkout", {
      request: { payment_method_code: "gcash", payment_reference: "G-1", amount_paid: 12.25, lines: [{ item_id: snack.id, quantity: 1 }] },
    });

    await open(page, `${harness.url}/service-terminal/07-cash/02-count`, "Cash Count");
    await expect.poll(() => figure(page, "Expected Cash").textContent()).toContain("PHP 2817.50");

    const total = page.getByLabel("Cash counted total");
    await total.fill("1,250.50");
    await expect.poll(() => total.getAttribute("aria-invalid")).toBe("true");
    await page.getByText("Enter a valid amount.").first().waitFor();
    const bill = page.getByLabel("PHP 20.00");
    await bill.fill("2,");
    await page.getByText("Enter a valid number.").waitFor();
    await page.getByRole("button", { name: "Save Cash Count" }).click();
    await page.waitForTimeout(500);
    expect(await harness.call<CashCount[]>("list_cash_counts", { limit: 10 })).toEqual([]);

    await total.fill("2817.50");
    await bill.fill("");
    await expect.poll(() => figure(page, "Variance").textContent()).toContain("PHP 0.00");
    await page.getByRole("button", { name: "Save Cash Count" }).click();
    await page.getByText("Cash count saved.").waitFor();
    const counts = await harness.call<CashCount[]>("list_cash_counts", { limit: 10 });
    expect(counts.map((c) => [c.expected_amount, c.actual_amount, c.variance_amount, c.date_range_start, c.date_range_end])).toEqual([
      [2817.5, 2817.5, 0, manilaToday(), manilaToday()],
    ]);
  });

  it("expects the float, pay-outs and cash refunds in the drawer, each shown on its own line", async () => {
    s = await openSession();
    const { page, harness } = s;
    const radio = await createItem(harness, itemInput("Radio", 1499.99, { stock_qty: 10 }));
    const snack = await createItem(harness, itemInput("Banana Cue", 12.25, { stock_qty: 10 }));
    await harness.call("create_cash_movement", { input: { movement_type: "pay_in", amount: 2000, reason: "float", notes: null } });
    await harness.call("create_cash_movement", { input: { movement_type: "pay_out", amount: 350.5, reason: "ice", notes: null } });
    const sold = await harness.call<{ transaction: { id: number; reference: string } }>("process_checkout", {
      request: { payment_method_code: "cash", amount_paid: 1500, lines: [{ item_id: radio.id, quantity: 1 }] },
    });
    await harness.call("process_checkout", {
      request: { payment_method_code: "cash", amount_paid: 20, lines: [{ item_id: snack.id, quantity: 1 }] },
    });
    const card = await harness.call<{ transaction: { id: number; reference: string } }>("process_checkout", {
      request: { payment_method_code: "gcash", payment_reference: "G-1", amount_paid: 12.25, lines: [{ item_id: snack.id, quantity: 1 }] },
    });
    for (const sale of [sold, card]) {
      await harness.call("create_refund_request", {
        input: { transaction_id: sale.transaction.id, reference: sale.transaction.reference, refund_amount: sale === sold ? 1499.99 : 12.25, reason: "Damaged item", notes: null },
      });
    }

    await open(page, `${harness.url}/service-terminal/07-cash/02-count`, "Cash Count");
    // 1499.99 + 12.25 taken, 1499.99 refunded (the GCash refund is not drawer cash), + 2000 - 350.50.
    await expect.poll(() => figure(page, "Expected Cash").textContent()).toContain("PHP 1661.75");
    const line = async (label: string) => (await figure(page, label).textContent())?.replace(label, "");
    expect(await line("Cash sales (paid less change)")).toBe("+ PHP 1512.24");
    expect(await line("Cash refunds")).toBe("- PHP 1499.99");
    expect(await line("Exchange cash paid out")).toBe("- PHP 0.00");
    expect(await line("Pay-ins")).toBe("+ PHP 2000.00");
    expect(await line("Pay-outs")).toBe("- PHP 350.50");

    await page.getByLabel("Cash counted total").fill("1661.75");
    await expect.poll(() => figure(page, "Variance").textContent()).toContain("PHP 0.00");
    await page.getByRole("button", { name: "Save Cash Count" }).click();
    await page.getByText("Cash count saved.").waitFor();
    const [count] = await harness.call<CashCount[]>("list_cash_counts", { limit: 1 });
    expect([count.expected_amount, count.actual_amount, count.variance_amount]).toEqual([1661.75, 1661.75, 0]);
  });

  it("totals the pay-ins and pay-outs of the period, beyond the 150 movements the list loads", async () => {
    s = await openSession();
    const { page, harness } = s;
    for (let i = 0; i < 160; i++) {
      await harness.call<CashMovement>("create_cash_movement", {
        input: { movement_type: i % 4 === 0 ? "pay_out" : "pay_in", amount: 1.5, reason: "float", notes: null },
      });
    }
    await open(page, `${harness.url}/service-terminal/07-cash/01-payout`, "Pay In / Pay Out");
    // 120 pay-ins and 40 pay-outs of 1.50, all of today in Manila.
    await expect.poll(() => figure(page, "Total Pay In").textContent()).toContain("PHP 180.00");
    await expect.poll(() => figure(page, "Total Pay Out").textContent()).toContain("PHP 60.00");

    await page.getByLabel("Amount").fill("1,000");
    await page.getByLabel("Reason").fill("change fund");
    await page.getByRole("button", { name: "Save Cash Movement" }).click();
    await page.getByText("Enter a valid amount.").waitFor();
    expect(await harness.call<CashMovement[]>("list_cash_movements", { limit: -1 })).toHaveLength(160);

    await page.getByLabel("Amount").fill("1000");
    await page.getByRole("button", { name: "Save Cash Movement" }).click();
    await page.getByText("Cash pay-in recorded.").waitFor();
    await expect.poll(() => figure(page, "Total Pay In").textContent()).toContain("PHP 1180.00");
    expect(await harness.call<CashMovement[]>("list_cash_movements", { limit: -1 })).toHaveLength(161);
  });
});
