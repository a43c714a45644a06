import { afterEach, describe, expect, it, vi } from "vitest";

type Commands = typeof import("./commands");
type Bridge = typeof import("./bridge");

/** Loads the API layer afresh in a page with (or without) the desktop bridge object. */
async function loadApi(withBridge: boolean) {
  vi.resetModules();
  const postMessage = vi.fn(async (message: { cmd: string; args: Record<string, unknown> }) => {
    if (message.cmd === "fail") throw new Error("Payment method is required.");
    return null;
  });
  const win: Record<string, unknown> = {};
  if (withBridge) win.webkit = { messageHandlers: { korvane: { postMessage } } };
  vi.stubGlobal("window", win);
  const commands: Commands = await import("./commands");
  const bridge: Bridge = await import("./bridge");
  return { commands, bridge, postMessage };
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("command wrappers", () => {
  it.each([
    ["listInventoryItems", [], "list_inventory_items", { includeInactive: true }],
    ["listInventoryItems", ["cof", false], "list_inventory_items", { search: "cof", includeInactive: false }],
    [
      "pageInventoryItems",
      ["cof", false, { sort: "price", offset: 20, limit: 20 }],
      "page_inventory_items",
      { search: "cof", includeInactive: false, sort: "price", offset: 20, limit: 20 },
    ],
    ["getInventoryItemsByIds", [[3, 4]], "get_inventory_items_by_ids", { ids: [3, 4], includeInactive: true }],
    ["listKioskFilteredItems", ["listed"], "list_kiosk_filtered_items", { kiosk: "listed", includeInactive: true }],
    ["pageKioskFilteredItems", ["shown", { limit: 1 }], "page_kiosk_filtered_items", { kiosk: "shown", limit: 1 }],
    ["listItemModifiers", [7], "list_item_modifiers", { itemId: 7, includeInactive: false }],
    ["listCatalogCategories", [], "list_catalog_categories", { includeInactive: true }],
    ["listPaymentMethods", [], "list_payment_methods", { includeDisabled: true }],
    ["listPurchaseOrders", [], "list_purchase_orders", { limit: 100 }],
    ["listRecentSales", [], "list_recent_sales", { limit: 30 }],
    [
      "listRecentSales",
      [120, { search: "TXN-17", createdFrom: "2026-01-01 16:00:00" }],
      "list_recent_sales",
      { limit: 120, search: "TXN-17", createdFrom: "2026-01-01 16:00:00" },
    ],
    ["listKioskSecurityLogs", [], "list_kiosk_security_logs", { limit: 200 }],
    ["listKioskOrders", [["queued"], 1], "list_kiosk_orders", { statuses: ["queued"], limit: 1 }],
    ["listKioskOrders", [], "list_kiosk_orders", { limit: 120 }],
    ["createSystemBackup", [], "create_system_backup", { secure: false }],
    ["setInventoryStock", [3, 10, null], "set_inventory_stock", { itemId: 3, newStockQty: 10, note: null }],
    ["createReceivedPurchaseOrder", [null, undefined, []], "create_received_purchase_order", { supplierId: null, lines: [] }],
    ["listCheckoutCatalog", [""], "list_checkout_catalog", { search: "" }],
    [
      "pageCheckoutCatalog",
      [{ search: "cof", category: "Drinks", offset: 60, limit: 60 }],
      "page_checkout_catalog",
      { search: "cof", category: "Drinks", offset: 60, limit: 60 },
    ],
    ["getCheckoutItemsByIds", [[3, 4]], "get_checkout_items_by_ids", { ids: [3, 4] }],
    ["listCheckoutCategories", [], "list_checkout_categories", {}],
    ["getLocalIp", [], "get_local_ip", {}],
    ["processCheckout", [{ lines: [] }], "process_checkout", { request: { lines: [] } }],
    ["processCheckout", [{ lines: [] }, 316.65], "process_checkout", { request: { lines: [] }, expectedTotal: 316.65 }],
    ["getCashPeriodTotals", ["2026-01-07", ""], "get_cash_period_totals", { start: "2026-01-07", end: null }],
    ["getOwnerSummary", ["2026-01-07"], "get_owner_summary", { day: "2026-01-07" }],
    ["listSystemBackups", [], "list_system_backups", {}],
    ["getBackupProgress", [], "get_backup_progress", {}],
    ["verifyPin", [" 1234"], "verify_pin", { pin: " 1234" }],
    [
      "registerStore",
      [{ storeName: "S", ownerName: "O", address: "A", barangay: "B", city: "C", province: "P", zipCode: "Z", country: "PH", email: "E", password: "W", pin: "1234", systemToken: "" }],
      "register_store",
      { storeName: "S", ownerName: "O", address: "A", barangay: "B", city: "C", province: "P", zipCode: "Z", country: "PH", email: "E", password: "W", pin: "1234", systemToken: "" },
    ],
  ])("%s(%j) sends %s with %j", async (name, args, cmd, sent) => {
    const { commands, postMessage } = await loadApi(true);
    const wrapper = commands[name as keyof Commands] as (...a: unknown[]) => Promise<unknown>;
    await wrapper(...args);
    expect(postMessage).toHaveBeenCalledWith({ cmd, args: sent });
  });

  it("has exactly one wrapper per back-end command", async () => {
    const { commands, postMessage } = await loadApi(true);
    for (const wrapper of Object.values(commands)) {
      await (wrapper as (...a: unknown[]) => Promise<unknown>)(1, 1, 1, 1, 1);
    }
    const names = postMessage.mock.calls.map((call) => call[0].cmd);
    expect(new Set(names).size).toBe(names.length);
    expect(names).toHaveLength(99);
  });

  it("refuses every wrapper outside the desktop program and sends nothing", async () => {
    const { commands, bridge, postMessage } = await loadApi(false);
    expect(bridge.isDesktopRuntime).toBe(false);
    await expect(commands.listInventoryItems()).rejects.toThrow(
      new Error("This feature requires the desktop app runtime."),
    );
    await expect(commands.checkHasStore()).rejects.toThrow("This feature requires the desktop app runtime.");
    expect(postMessage).not.toHaveBeenCalled();
  });

  it("rejects with the back end's text itself and shows module errors as 'Error: ...'", async () => {
    const { bridge } = await loadApi(true);
    const failure = await bridge.callCommand("fail").catch((error: unknown) => error);
    expect(failure).toBe("Payment method is required.");
    expect(bridge.errorText(failure)).toBe("Payment method is required.");
    expect(bridge.errorText(new Error("This feature requires the desktop app runtime."))).toBe(
      "Error: This feature requires the desktop app runtime.",
    );
  });

  it("direct bridge calls fail with the platform's error outside the desktop program", async () => {
    const { commands } = await loadApi(false);
    await expect(commands.verifyPin("1234")).rejects.toBeInstanceOf(TypeError);
  });
});
