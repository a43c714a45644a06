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

  it("shows each failed check at its field, and the whole form with its button fits the window", async () => {
    const { page, harness } = s;
    await page.goto(`${harness.url}/login`);
    await settled(page);
    const create = page.getByRole("button", { name: "Create Store" });
    await create.waitFor();
    // Every field and the button lie inside the 1200 x 700 window without scrolling.
    const boxes = await page.locator("form[aria-label='Create store'] :is(input, button)").evaluateAll((els) =>
      els.map((el) => {
        const r = el.getBoundingClientRect();
        return { name: el.getAttribute("name") ?? el.textContent, top: r.top, bottom: r.bottom };
      }),
    );
    expect(boxes.length).toBe(13);
    for (const box of boxes) expect(box.top >= 0 && box.bottom <= 700, JSON.stringify(box)).toBe(true);

    await page.getByLabel("Store name").fill("   ");
    await page.getByLabel("Owner PIN", { exact: true }).fill("12");
    await page.getByLabel("Repeat PIN").fill("13");
    await create.click();
    const expected: Array<[string, string | null]> = [
      ["Store name", "Store name is required."],
      ["Owner name", "Owner name is required."],
      ["Email", null],
      ["Owner password", "Password is required."],
      ["Owner PIN", "Owner PIN must be 4 to 6 characters."],
      ["Repeat PIN", "The two PIN entries do not match."],
    ];
    for (const [label, message] of expected) {
      const field = page.getByLabel(label, { exact: true });
      if (message === null) {
        expect(await field.getAttribute("aria-invalid")).toBeNull();
        continue;
      }
      expect(await field.getAttribute("aria-invalid")).toBe("true");
      const describedBy = (await field.getAttribute("aria-describedby")) ?? "";
      expect(await page.locator(`[id="${describedBy}"]`).textContent()).toBe(message);
    }
    // Nothing was sent, and required fields are marked for assistive technology.
    expect(harness.calls.filter((c) => c.cmd === "register_store")).toEqual([]);
    expect(await page.getByLabel("Store name").getAttribute("aria-required")).toBe("true");
    // A corrected field clears its own error at once.
    await page.getByLabel("Owner name").fill(STORE.ownerName);
    expect(await page.getByLabel("Owner name").getAttribute("aria-invalid")).toBeNull();
  });

  it("when the store cannot be read offers no choice and no store creation, only the error and a retry", async () => {
    const { page, harness } = s;
    await harness.call("register_store", STORE);
    const cases: Array<[string, { ok: boolean; value?: unknown; error?: string }, string]> = [
      ["a failed call", { ok: false, error: "database is locked" }, "database is locked"],
      ["an answer that is text", { ok: true, value: "null" }, "The store check gave an answer that cannot be read."],
    ];
    for (const [, answer, shown] of cases) {
      harness.setOverride("check_has_store", answer);
      await page.goto(`${harness.url}/login`);
      await settled(page);
      await page.getByText(shown).waitFor();
      await page.getByText("Could not read this terminal's store").waitFor();
      for (const name of ["Set Up Your Store", "Service Terminal", "Owner Dashboard", "Create Store"]) {
        expect(await page.getByText(name, { exact: true }).count()).toBe(0);
      }
      harness.clearOverrides();
      await page.getByRole("button", { name: "Retry" }).click();
      await page.getByRole("heading", { name: STORE.storeName }).waitFor();
    }
  });

  it("opens the dashboard only on the answer true, and a double Enter checks the PIN once", async () => {
    const { page, harness } = s;
    await harness.call("register_store", STORE);
    await page.goto(`${harness.url}/login`);
    await settled(page);
    await page.getByRole("button", { name: "Owner Dashboard" }).click();
    const pin = page.getByLabel("Enter Owner PIN");
    for (const value of ["false", "true", 1, { granted: true }]) {
      harness.setOverride("verify_pin", { ok: true, value });
      await pin.fill("0000");
      await pin.press("Enter");
      // The field empties when this answer was refused (the toast of the previous round may still show).
      await expect.poll(() => pin.inputValue()).toBe("");
      await page.getByText("Invalid PIN").last().waitFor();
      expect(page.url()).toBe(`${harness.url}/login`);
    }
    harness.clearOverrides();
    const before = harness.calls.length;
    await pin.fill(OWNER_PIN);
    // Two submits in one task: the second comes before React could draw the button disabled.
    await pin.evaluate((input) => {
      const form = (input as HTMLInputElement).form!;
      form.requestSubmit();
      form.requestSubmit();
    });
    await page.waitForURL(`${harness.url}/owner-dashboard`);
    expect(harness.calls.slice(before).filter((c) => c.cmd === "verify_pin")).toHaveLength(1);
  });
});
