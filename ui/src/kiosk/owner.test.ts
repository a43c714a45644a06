import { describe, expect, it } from "vitest";
import type { InventoryItem, KioskOrder, LanApiStatus } from "../api/types";
import { checkLanStatus, kioskAddresses, probeHost, probeVerdict, type ProbeResult } from "./lanStatus";
import { DEFAULT_SCREENSAVER_CONFIG } from "./model";
import {
  assetKindOfType,
  itemListOrder,
  pinChangeSchema,
  previewCatalog,
  screensaverFormFrom,
  screensaverSchema,
  withSavedItem,
} from "./ownerRules";
import { filterRows } from "../shared/table";
import { schemaAnswer } from "../shared/schemaIssues";
import { checkoutLoadTarget, QUEUE_LIST, queueActions, sameOrders } from "./queue";

describe("queue actions by status", () => {
  it.each([
    ["queued", ["Load to Checkout", "Accept", "Cancel"]],
    ["accepted", ["Load to Checkout", "Start Prep", "Mark Ready", "Cancel"]],
    ["preparing", ["Load to Checkout", "Mark Ready", "Cancel"]],
    ["ready", ["Load to Checkout", "Mark Served", "Cancel"]],
    ["served", []],
    ["cancelled", []],
  ])("%s offers %j", (status, labels) => {
    expect(queueActions(status).map((a) => a.label)).toEqual(labels);
  });
});

const order = (id: number, over: Partial<KioskOrder> = {}): KioskOrder => ({
  id, queue_number: `20261217-000${id}`, session_id: `20261217-000${id}`, status: "queued", source: "kiosk",
  notes: null, order_json: "{}", subtotal: 100, item_count: 1, transaction_id: null, accepted_at: null,
  preparing_at: null, ready_at: null, served_at: null, cancelled_at: null, created_at: "2026-12-17 01:00:00",
  updated_at: "2026-12-17 01:00:00", ...over,
});

describe("queue loads", () => {
  it.each<[string, KioskOrder[], KioskOrder[], boolean]>([
    ["same rows", [order(1), order(2)], [order(1), order(2)], true],
    ["other length", [order(1)], [order(1), order(2)], false],
    ["status moved", [order(1)], [order(1, { status: "accepted" })], false],
    ["paid", [order(1)], [order(1, { transaction_id: 9 })], false],
    ["only notes differ", [order(1)], [order(1, { notes: "x" })], true],
  ])("%s: same = %s", (_n, a, b, same) => {
    expect(sameOrders(a, b)).toBe(same);
  });
  it("searches queue number, session and status; loads into checkout with a fresh token", () => {
    const matches = (o: KioskOrder, search: string) => filterRows([o], search, QUEUE_LIST.searchFields).length === 1;
    expect(matches(order(1, { status: "ready" }), " READY ")).toBe(true);
    expect(matches(order(1), "0001")).toBe(true);
    expect(matches(order(1), "latte")).toBe(false);
    expect(checkoutLoadTarget(12, 1700000000000)).toEqual({
      to: "/service-terminal?kioskOrderId=12&kioskLoadToken=12-1700000000000",
      state: { kioskOrderId: 12, kioskLoadToken: "12-1700000000000" },
    });
  });
});

describe("LAN status card", () => {
  const status = (online: boolean, error: string | null = null): LanApiStatus => ({ online, port: 1422, error });
  const probes = (map: Record<number, ProbeResult>) => async (port: number) => map[port] ?? { ok: false, kind: "network" };
  it.each<[string, LanApiStatus | null, Record<number, ProbeResult>, string, string]>([
    ["online", status(true), { 1422: { ok: true } }, "Online", "POS LAN API is responding on 10.0.0.5:1422. Broadcast kiosks should load data normally."],
    ["unreachable", status(true), {}, "Reachability Issue", "The desktop app reports the LAN API is running on 10.0.0.5:1422, but this page cannot reach it. Check local firewall and host networking."],
    ["legacy port", status(false), { 3000: { ok: true } }, "Legacy Port", "A POS LAN API is still responding on 10.0.0.5:3000. Restart the desktop app after rebuilding to switch to 1422."],
    ["port conflict", null, { 3000: { ok: false, kind: "non_json" } }, "Port Conflict", "Port 3000 is occupied by another web service. The POS LAN API is not running on 1422."],
    ["offline with the bind error", status(false, "Address already in use"), {}, "Offline", "Address already in use"],
    ["offline", null, {}, "Offline", "No POS LAN API detected on 1422. Broadcast kiosks cannot load data until the desktop app backend starts."],
  ])("%s", async (_n, s, map, label, detail) => {
    expect(await checkLanStatus("10.0.0.5", s, probes(map))).toMatchObject({ label, detail });
  });
  it.each<[number, string, ProbeResult]>([
    [200, '{"store_name":"Shop"}', { ok: true }],
    [200, "<html>", { ok: false, kind: "non_json" }],
    [200, '{"store_name":1}', { ok: false, kind: "bad_shape" }],
    [500, '{"store_name":"Shop"}', { ok: false, kind: "http_status" }],
  ])("probe answer %i %s", (code, body, verdict) => {
    expect(probeVerdict(code, body)).toEqual(verdict);
  });
  it("hands out the two kiosk addresses and probes loopback while the address loads", () => {
    expect(kioskAddresses("192.168.1.20")).toEqual({
      customer: "http://192.168.1.20:1420/kiosk?mode=customer",
      secure: "http://192.168.1.20:1420/kiosk?mode=secure",
    });
    expect(kioskAddresses("").customer).toBe("http://Loading...:1420/kiosk?mode=customer");
    expect(probeHost("Loading...")).toBe("127.0.0.1");
    expect(probeHost(" 10.1.1.1 ")).toBe("10.1.1.1");
  });
});

describe("owner page rules", () => {
  it.each([
    ["video/mp4", "video"], ["audio/mpeg", "audio"], ["image/gif", "gif"], ["IMAGE/GIF", "gif"], ["image/png", "image"], ["", "image"],
  ])("file type %j is a %s asset", (type, kind) => {
    expect(assetKindOfType(type)).toBe(kind);
  });
  // Idle start: default 30, minimum 5; asset rotation: default 8, minimum 3.
  it.each<["idle_seconds" | "rotation_seconds", string, number | string]>([
    ["idle_seconds", "0", 30], ["idle_seconds", "2", 5], ["idle_seconds", "6", 6], ["idle_seconds", "", 30],
    ["idle_seconds", " 45 ", 45], ["idle_seconds", "-3", 5], ["idle_seconds", "7.6", "Enter a whole number."],
    ["rotation_seconds", "0", 8], ["rotation_seconds", "1", 3], ["rotation_seconds", "7.0", "Enter a whole number."],
    ["rotation_seconds", "abc", "Enter a whole number of seconds."], ["rotation_seconds", "1,250", "Enter a whole number of seconds."],
    ["rotation_seconds", "1e2", "Enter a whole number of seconds."], ["rotation_seconds", "0x10", "Enter a whole number of seconds."],
  ])("screensaver %s typed %j: %j", (field, typed, outcome) => {
    const answer = schemaAnswer(screensaverSchema, { ...screensaverFormFrom(DEFAULT_SCREENSAVER_CONFIG), [field]: typed });
    expect("input" in answer ? answer.input[field] : answer.errors).toEqual(typeof outcome === "number" ? outcome : { [field]: outcome });
  });
  it.each<[string, string, string, Record<string, string> | { current: string; next: string }]>([
    [" ", "1234", "1234", { current: "Current PIN is required." }],
    ["1234", "1234567", "1234567", { next: "New PIN must be 4 to 6 digits." }],
    ["1234", " 12 ", " 12 ", { next: "New PIN must be 4 to 6 digits." }],
    ["1234", "5678", "5678 ", { confirm: "PIN confirmation does not match." }],
    ["", "12", "12", { current: "Current PIN is required.", next: "New PIN must be 4 to 6 digits." }],
    ["1234", "abcd", "abcd", { current: "1234", next: "abcd" }],
    [" 1234 ", " 5678", " 5678", { current: "1234", next: "5678" }],
  ])("PIN change %j -> %j / %j", (current, next, confirm, outcome) => {
    const answer = schemaAnswer(pinChangeSchema, { current, next, confirm });
    expect("input" in answer ? answer.input : answer.errors).toEqual(outcome);
  });

  const item = (id: number, over: Partial<InventoryItem>): InventoryItem => ({
    id, name: `Item ${id}`, category: "Food", item_type: "retail", sku: null, barcode: "4800000000001",
    machine_part_id: null, unit: "pcs", allows_decimal: false, stock_qty: 5, reorder_level: 0, cost_price: 0,
    price: 50, allergens: null, details_json: null, image_urls_json: null, show_on_kiosk: true,
    hide_when_out_of_stock: false, is_active: true, created_at: "", updated_at: "", ...over,
  });
  it("previews what a customer would see", () => {
    const items = [
      item(1, {}),
      item(2, { hide_when_out_of_stock: true, stock_qty: 0 }),
      item(3, { is_active: false }),
      item(4, { show_on_kiosk: false }),
      item(5, { hide_when_out_of_stock: true, stock_qty: 2, sku: "SKU-55" }),
    ];
    expect(previewCatalog(items).map((i) => i.id)).toEqual([1, 5]);
  });
  it.each<[string, string, number]>([
    ["Tea", "Tea", 0], ["Te", "Tea", -1], ["Tea", "tea", -1], ["Zeta", "alpha", -1], ["Émile", "Zeta", 1],
    ["\uff5e", "\u{1f375}", -1], ["日本茶", "Ñandú", 1],
  ])("orders %j against %j as the back end does (%i)", (a, b, sign) => {
    expect(Math.sign(itemListOrder({ id: 1, name: a }, { id: 1, name: b }))).toBe(sign);
  });
  it.each<[string, Partial<InventoryItem>, number[]]>([
    ["switched on: at its place by name", { id: 9, name: "Item 2" }, [1, 2, 9, 3]],
    ["same name: after the lower id", { id: 0, name: "Item 2" }, [1, 0, 2, 3]],
    ["switched off: leaves", { id: 2, show_on_kiosk: false }, [1, 3]],
    ["hidden while sold out: leaves", { id: 3, stock_qty: 0, hide_when_out_of_stock: true }, [1, 2]],
    ["archived: stays out", { id: 9, name: "Item 0", is_active: false }, [1, 2, 3]],
    ["renamed: moves", { id: 1, name: "Item 9" }, [2, 3, 1]],
  ])("the listed items after a save (%s)", (_what, saved, ids) => {
    const listed = [item(1, {}), item(2, {}), item(3, {})];
    expect(withSavedItem(listed, item(saved.id ?? 0, saved)).map((i) => i.id)).toEqual(ids);
    expect(listed.map((i) => i.id)).toEqual([1, 2, 3]);
  });
});
