import { describe, expect, it } from "vitest";
import type { SalesTransaction } from "../api/types";
import { mergeSales, saleSearchArgs, shopDayStart } from "./saleSearch";

describe("saleSearchArgs", () => {
  it.each([
    ["", "", "", null],
    ["  ", "", "", null],
    [" TXN-17 ", "", "", { search: "TXN-17" }],
    // a Manila day runs from 16:00 UTC of the day before
    ["", "2026-03-02", "2026-03-02", { createdFrom: "2026-03-01 16:00:00", createdBefore: "2026-03-02 16:00:00" }],
    ["", "2025-12-31", "", { createdFrom: "2025-12-30 16:00:00" }],
    // the end of a month and of a year roll over
    ["txn", "", "2026-12-31", { search: "txn", createdBefore: "2026-12-31 16:00:00" }],
    ["", "2026-02-30", "", null],
  ])("%j from %j to %j", (search, start, end, expected) => {
    expect(saleSearchArgs(search, { start, end })).toEqual(expected);
  });
  it("a day of a leap year", () => {
    expect(shopDayStart("2028-02-29")).toBe("2028-02-28 16:00:00");
  });
});

describe("mergeSales", () => {
  const sale = (id: number) => ({ id, reference: `TXN-${id}` }) as SalesTransaction;
  it("keeps each sale once, newest first", () => {
    const merged = mergeSales([sale(900), sale(899)], [sale(899), sale(12), sale(40)]);
    expect(merged.map((s) => s.id)).toEqual([900, 899, 40, 12]);
  });
  it("keeps the newest sales' own rows", () => {
    const recent = [{ ...sale(5), reprint_count: 2 }];
    expect(mergeSales(recent, [sale(5)])[0]).toBe(recent[0]);
  });
});
