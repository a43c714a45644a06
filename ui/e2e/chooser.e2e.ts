import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { OWNER_PIN, STORE, settled, useBrowser, type Session } from "./support";

const openSession = useBrowser();

let s: Session;
beforeEach(async () => {
  s = await openSession();
});
afterEach(async () => {
  await s?.close();
});

describe("terminal chooser", () => {
  it("without a store offers the store creation form, which creates the store through the back end", async () => {
    const { page, harness } = s;
    await page.goto(`${harness.url}/`);
    await page.waitForURL(`${harness.url}/login`);
    await settled(page);
    await page.getByRole("heading", { name: "Set Up Your Store" }).waitFor();
    expect(await page.getByRole("button", { name: "Service Terminal" }).count()).toBe(0);

    await page.getByLabel("Store name").fill(STORE.storeName);
    await page.getByLabel("Owner name").fill(STORE.ownerName);
    await page.getByLabel("Email").fill(STORE.email);
    await page.getByLabel("Street address").fill(STORE.address);
    await page.getByLabel("Barangay").fill(STORE.barangay);
    await page.getByLabel("City").fill(STORE.city);
    await page.getByLabel("Province").fill(STORE.province);
    await page.getByLabel("Zip code").fill(STORE.zipCode);
    await page.getByLabel("Owner password").fill(STORE.password);
    // The PIN field holds the chooser's six characters at most.
    await page.getByLabel("Owner PIN", { exact: true }).pressSequentially("12345678");
    expect(await page.getByLabel("Owner PIN", { exact: true }).inputValue()).toBe("123456");
    await page.getByLabel("Owner PIN", { exact: true }).fill(OWNER_PIN);
    await page.getByLabel("Repeat PIN").fill(OWNER_PIN);
    await page.getByRole("button", { name: "Create Store" }).click();

    await page.getByText("Store synchronized successfully!").waitFor();
    await page.getByRole("heading", { name: STORE.storeName }).waitFor();
    await page.getByText("Offline Mode Active").waitFor();
    const choices = await page.locator("button", { hasText: /Service Terminal|Owner Dashboard|Self-Order Kiosk/ }).allTextContents();
    expect(choices).toEqual(["Service Terminal", "Owner Dashboard"]);

    const summary = await harness.call<{ store_name: string; owner_name: string }>("check_has_store");
    expect(summary.store_name).toBe(STORE.storeName);
    expect(summary.owner_name).toBe(STORE.ownerName);
    expect(await harness.call("verify_pin", { pin: OWNER_PIN })).toBe(true);
  });

  it("with a store asks the owner PIN: a wrong one clears the field, the right one opens the dashboard", async () => {
    const { page, harness } = s;
    await harness.call("register_store", STORE);
    await page.goto(`${harness.url}/login`);
    await settled(page);
    await page.getByRole("heading", { name: STORE.storeName }).waitFor();

    await page.getByRole("button", { name: "Owner Dashboard" }).click();
    const pin = page.getByLabel("Enter Owner PIN");
    expect(await pin.evaluate((el) => el === document.activeElement)).toBe(true);

    await pin.fill("9999");
    await page.getByRole("button", { name: "Unlock" }).click();
    await page.getByText("Invalid PIN").waitFor();
    expect(await pin.inputValue()).toBe("");
    expect(page.url()).toBe(`${harness.url}/login`);

    // "Back" keeps what was typed.
    await pin.fill("12");
    await page.getByRole("button", { name: "Back" }).click();
    await page.getByRole("button", { name: "Owner Dashboard" }).click();
    expect(await page.getByLabel("Enter Owner PIN").inputValue()).toBe("12");

    await page.getByLabel("Enter Owner PIN").fill(OWNER_PIN);
    await page.getByLabel("Enter Owner PIN").press("Enter");
    await page.getByText("Access Granted").waitFor();
    await page.waitForURL(`${harness.url}/owner-dashboard`);
    expect(await page.getByTestId("page-title").textContent()).toBe("Dashboard");
    await page.getByRole("heading", { name: "Owner Dashboard" }).waitFor();
    // The sidebar shows the store profile as the back end answers it.
    await page.getByTestId("sidebar-store-name").filter({ hasText: STORE.storeName }).waitFor();
    await page.getByText(STORE.ownerName).first().waitFor();
    await page.getByText(STORE.email).first().waitFor();
  });

  it("shows the kiosk choice last when the owner enabled it on the chooser", async () => {
    const { page, harness } = s;
    await harness.call("register_store", STORE);
    harness.setOverride("check_has_store", {
      ok: true,
      value: { ...(await harness.call<Record<string, unknown>>("check_has_store")), kiosk_show_on_login: true },
    });
    await page.goto(`${harness.url}/login`);
    await settled(page);
    await page.getByRole("heading", { name: STORE.storeName }).waitFor();
    const choices = await page.locator("button", { hasText: /Service Terminal|Owner Dashboard|Self-Order Kiosk/ }).allTextContents();
    expect(choices).toEqual(["Service Terminal", "Owner Dashboard", "Self-Order Kiosk"]);
  });
});
