// A korvane-bridge child on a fresh data folder, for tests that talk to the back end without a browser.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import type { CatalogChargeInput, CatalogDiscountInput, InventoryItem, InventoryItemInput } from "../src/api/types";

const REPO = resolve(__dirname, "../..");
const BRIDGE_PATH = process.env.KORVANE_BRIDGE ?? join(REPO, "build", "korvane-bridge");

export interface Bridge {
  dataDir: string;
  /** Answers the command's value, or rejects with its error text. */
  call<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  close(): Promise<void>;
}

/** `args` are the bridge's own options, such as `--lan-port` and `--kiosk-port`. */
export function startBridge(args: string[] = []): Bridge {
  const dataDir = mkdtempSync(join(tmpdir(), "korvane-bridge-test-"));
  const child = spawn(BRIDGE_PATH, args, {
    env: { ...process.env, XDG_DATA_HOME: dataDir, TZ: process.env.TZ ?? "Asia/Manila" },
    stdio: ["pipe", "pipe", "inherit"],
  });
  const pending: Array<(line: string) => void> = [];
  createInterface({ input: child.stdout }).on("line", (line) => pending.shift()?.(line));
  return {
    dataDir,
    call<T>(cmd: string, args: Record<string, unknown> = {}) {
      return new Promise<T>((ok, fail) => {
        pending.push((line) => {
          const answer = JSON.parse(line) as { ok: boolean; value?: T; error?: string };
          if (answer.ok) ok(answer.value as T);
          else fail(new Error(answer.error));
        });
        child.stdin.write(JSON.stringify({ cmd, args }) + "\n");
      });
    },
    close() {
      return new Promise<void>((done) => {
        child.once("exit", () => {
          rmSync(dataDir, { recursive: true, force: true });
          done();
        });
        child.stdin.end();
      });
    },
  };
}

/** An item input with everything a sale needs; the caller names, prices and tunes it. */
export function itemInput(name: string, price: number, extra: Partial<InventoryItemInput> = {}): InventoryItemInput {
  return {
    name,
    category: "Drinks",
    item_type: "retail",
    sku: null,
    barcode: null,
    machine_part_id: null,
    unit: "pcs",
    allows_decimal: false,
    stock_qty: 1000,
    reorder_level: 0,
    cost_price: 0,
    price,
    allergens: null,
    details_json: null,
    image_urls_json: null,
    show_on_kiosk: true,
    hide_when_out_of_stock: false,
    is_active: true,
    ...extra,
  };
}

/** A new active discount on the whole cart, 0 % until the caller tunes it. */
export function discountInput(name: string, extra: Partial<CatalogDiscountInput> = {}): CatalogDiscountInput {
  return {
    id: null,
    name,
    scope: "cart",
    target_item_id: null,
    discount_type: "percentage",
    value: 0,
    min_purchase: 0,
    is_active: true,
    starts_at: null,
    ends_at: null,
    notes: null,
    ...extra,
  };
}

/** A new active tax on the whole sale, 0 % until the caller tunes it. */
export function chargeInput(name: string, extra: Partial<CatalogChargeInput> = {}): CatalogChargeInput {
  return {
    id: null,
    name,
    charge_type: "tax",
    scope: "overall",
    target_item_id: null,
    rate_percent: 0,
    fixed_amount: 0,
    is_active: true,
    sort_order: 0,
    notes: null,
    ...extra,
  };
}

export function createItem(bridge: Pick<Bridge, "call">, input: InventoryItemInput): Promise<InventoryItem> {
  return bridge.call<InventoryItem>("create_inventory_item", { input });
}
