// The kiosk tests' shop: a store with the kiosk on and its PIN set, one item with an add-on group, a tax; and the
// kiosk page as the program serves it to devices on the shop's network.
import { createServer } from "node:net";
import { chromium, type Browser, type BrowserContext, type BrowserContextOptions } from "playwright-core";
import { startBridge, type Bridge } from "./bridge";
import { STORE, type Harness } from "./support";

export const KIOSK_PIN = "2468";

interface Item {
  id: number;
  name: string;
}

/** A store with the kiosk on, one item with a required-by-minimum add-on group, and a 12 % overall tax. */
export async function kioskShop(harness: Pick<Harness, "call">) {
  await harness.call("register_store", STORE);
  await harness.call("update_kiosk_settings", { enabled: true, showOnLogin: true, pin: KIOSK_PIN });
  const item = await harness.call<Item>("create_inventory_item", {
    input: {
      name: "Iced Latte", category: "Drinks", item_type: "retail", sku: "LAT-1", barcode: null, machine_part_id: null,
      unit: "cup", allows_decimal: false, stock_qty: 20, reorder_level: 0, cost_price: 40, price: 100, allergens: null,
      details_json: null, image_urls_json: null, show_on_kiosk: true, hide_when_out_of_stock: false, is_active: true,
    },
  });
  const group = await harness.call<{ id: number; options: Array<{ id: number; name: string }> }>("save_catalog_modifier", {
    input: {
      id: null, name: "Extra Shots", description: null, modifier_kind: "addon", selection_type: "multiple",
      min_select: 1, max_select: 2, is_required: false, is_active: true, image_urls_json: null, item_ids: [item.id],
      options: [
        { id: null, name: "Espresso Shot", price_delta: 20, is_default: false, sort_order: 0, image_urls_json: null, inventory_item_id: null, is_active: true },
      ],
    },
  });
  await harness.call("save_catalog_charge", {
    input: {
      id: null, name: "VAT", charge_type: "tax", scope: "overall", target_item_id: null, rate_percent: 12,
      fixed_amount: 0, is_active: true, sort_order: 0, notes: null,
    },
  });
  return { item, group };
}


const CHROMIUM = process.env.KORVANE_CHROMIUM ?? "/usr/bin/chromium";

/** A loopback port that binds now, picked below the range the system hands out to outgoing connections, so that a
 *  client socket of a test running beside this one cannot take it before the bridge binds. */
async function freePort(): Promise<number> {
  for (let attempt = 0; attempt < 200; attempt++) {
    const port = 20000 + Math.floor(Math.random() * 12000);
    const bound = await new Promise<boolean>((done) => {
      const server = createServer();
      server.once("error", () => done(false));
      server.listen(port, "127.0.0.1", () => server.close(() => done(true)));
    });
    if (bound) return port;
  }
  throw new Error("no free port between 20000 and 32000");
}

/** A bridge serving the LAN API and the kiosk page on free ports, and Chromium resolving `host` to this machine. */
export interface LanKiosk {
  bridge: Bridge;
  /** The kiosk page's address on `host`, e.g. `page("/kiosk?mode=customer")`. */
  page(path: string): string;
  /** A browser context (a device) whose LAN requests, sent to port 1422 of `host`, reach the bridge's LAN port. */
  device(options: BrowserContextOptions): Promise<BrowserContext>;
  close(): Promise<void>;
}

export async function startLanKiosk(host: string): Promise<LanKiosk> {
  const apiPort = await freePort();
  const pagePort = await freePort();
  const bridge = startBridge(["--lan-port", String(apiPort), "--kiosk-port", String(pagePort)]);
  let browser: Browser;
  try {
    browser = await chromium.launch({
      executablePath: CHROMIUM,
      headless: true,
      args: [
        "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
        "--disable-component-update", "--disable-sync", `--host-resolver-rules=MAP ${host} 127.0.0.1`,
      ],
    });
  } catch (error) {
    await bridge.close();
    throw error;
  }
  return {
    bridge,
    page: (path) => `http://${host}:${pagePort}${path}`,
    async device(options) {
      const context = await browser.newContext(options);
      await context.route(`http://${host}:1422/**`, async (route) => {
        const url = route.request().url().replace(`${host}:1422`, `127.0.0.1:${apiPort}`);
        await route.fulfill({ response: await route.fetch({ url }) });
      });
      return context;
    },
    async close() {
      await browser.close();
      await bridge.close();
    },
  };
}
