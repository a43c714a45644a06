import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { settled, useBrowser, type Session } from "./support";
import { kioskShop } from "./kioskSupport";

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
  status: string;
  accepted_at: string | null;
}

describe("kiosk queue", () => {
  it("moves an order through its statuses, asks before cancelling, and hands orders to checkout", async () => {
    const { page, harness } = s;
    const { item, group } = await kioskShop(harness);
    const modifiers = JSON.stringify({ notes: "no ice", groups: [{ modifier_id: group.id, option_ids: [], selections: [{ option_id: group.options[0].id, quantity: 2 }] }] });
    const place = (session: string) =>
      harness.call<Order>("create_kiosk_order", {
        request: { session_id: session, source: "customer-kiosk", notes: null, lines: [{ item_id: item.id, quantity: 1, modifiers_json: modifiers }] },
      });
    const first = await place("S-1");
    const second = await place("S-2");

    await page.goto(`${harness.url}/service-terminal/02-kiosk/01-queue`);
    await settled(page);
    const table = page.getByRole("table");
    await table.getByRole("cell", { name: first.queue_number }).waitFor();
    // Newest first: the second order is selected at the start.
    const detail = page.getByTestId("kiosk-order-detail");
    await detail.getByText(second.queue_number).waitFor();
    await detail.getByText("2 x Espresso Shot").waitFor();
    await detail.getByText("Note: no ice").waitFor();
    await detail.getByText("PHP 140.00").first().waitFor();

    await table.getByRole("cell", { name: first.queue_number }).click();
    await detail.getByText(first.queue_number).waitFor();
    expect(await detail.getByRole("button").allTextContents()).toEqual(["Load to Checkout", "Accept", "Cancel"]);
    await detail.getByRole("button", { name: "Accept" }).dblclick();
    await page.getByText(`Queue ${first.queue_number} is now accepted.`).waitFor();
    await detail.getByRole("button", { name: "Start Prep" }).waitFor();
    expect(harness.calls.filter((c) => c.cmd === "update_kiosk_order_status")).toHaveLength(1);
    expect((await harness.call<Order>("get_kiosk_order", { orderId: first.id })).status).toBe("accepted");

    // Cancelling asks first; dismissing the question changes nothing.
    await detail.getByRole("button", { name: "Cancel" }).click();
    const ask = page.getByRole("dialog", { name: `Cancel queue ${first.queue_number}?` });
    await ask.getByRole("button", { name: "Cancel", exact: true }).click();
    expect((await harness.call<Order>("get_kiosk_order", { orderId: first.id })).status).toBe("accepted");
    await detail.getByRole("button", { name: "Cancel" }).click();
    await ask.getByRole("button", { name: "Cancel Order" }).click();
    await page.getByText(`Queue ${first.queue_number} is now cancelled.`).waitFor();
    expect((await harness.call<Order>("get_kiosk_order", { orderId: first.id })).status).toBe("cancelled");
    await table.getByRole("cell", { name: first.queue_number }).waitFor({ state: "detached", timeout: 10_000 });

    // An order served elsewhere leaves the queue at the next refresh.
    await harness.call("update_kiosk_order_status", { orderId: second.id, status: "accepted" });
    await harness.call("update_kiosk_order_status", { orderId: second.id, status: "ready" });
    await detail.getByRole("button", { name: "Mark Served" }).waitFor({ timeout: 10_000 });
    await detail.getByRole("button", { name: "Load to Checkout" }).click();
    await page.waitForURL(new RegExp(`/service-terminal\\?kioskOrderId=${second.id}&kioskLoadToken=${second.id}-\\d+$`));

    await page.goto(`${harness.url}/service-terminal/02-kiosk/02-history`);
    await settled(page);
    await page.getByRole("cell", { name: first.queue_number }).waitFor();
    expect(await page.getByRole("cell", { name: second.queue_number }).count()).toBe(0);
    expect(await page.getByTestId("kiosk-order-detail").getByRole("button").count()).toBe(0);
  }, 120_000);

  it("reports a failed first load and a failed Refresh, but not each failed refresh in the background", async () => {
    const { page, harness } = s;
    await kioskShop(harness);
    harness.setOverride("list_kiosk_orders", { ok: false, error: "database is locked" });
    const failures = page.locator("[data-sonner-toast]").filter({ hasText: "Failed to load kiosk orders." });
    const loads = () => harness.calls.filter((c) => c.cmd === "list_kiosk_orders").length;
    await page.goto(`${harness.url}/service-terminal/02-kiosk/01-queue`);
    await settled(page);
    await failures.first().waitFor();
    await failures.first().waitFor({ state: "detached", timeout: 10_000 });
    // The queue asks again every 5 seconds; a failure then stays quiet (a toast would show for 4 seconds).
    const before = loads();
    await expect.poll(loads, { timeout: 10_000 }).toBeGreaterThan(before);
    await page.waitForTimeout(500);
    expect(await failures.count()).toBe(0);
    await page.getByRole("button", { name: "Refresh" }).click();
    await failures.first().waitFor();
  }, 120_000);
});
