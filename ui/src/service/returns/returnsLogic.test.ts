import { describe, expect, it } from "vitest";
import type { ExchangeRequest, RefundRequest, SalesTransaction } from "../../api/types";
import { inDayRange } from "../../shared/format";
import { INITIAL_LIST_STATE, listView, type ListConfig } from "../../shared/table";
import {
  doneSaleIds,
  isEarlierRequest,
  openSales,
  reasonLabel,
  REFUND_REASONS,
  REQUEST_LIST,
  returnSchema,
  SALE_LIST,
  type ReturnForm,
  type ReturnKind,
  type ReturnRequest,
} from "./returnsLogic";
import { schemaAnswer } from "../../shared/schemaIssues";

function sale(id: number, method: string, total: number, created_at: string, payment_reference: string | null = null): SalesTransaction {
  return {
    id,
    reference: `TXN-${1000 + id}`,
    subtotal: total,
    discount_total: 0,
    tax_total: 0,
    fee_total: 0,
    total,
    payment_method_code: method,
    payment_reference,
    reprint_count: 0,
    last_reprinted_at: null,
    created_at,
  };
}

const refund = (id: number, transaction_id: number, created_at = "2026-01-05 01:00:00"): RefundRequest => ({
  id,
  transaction_id,
  reference: `TXN-${1000 + transaction_id}`,
  refund_amount: 10,
  reason: "Damaged item",
  notes: null,
  status: "refunded",
  created_at,
});
const exchange = (id: number, transaction_id: number | null): ExchangeRequest => ({
  id,
  transaction_id,
  reference: "X",
  exchange_value: 0,
  reason: "Customer preference",
  notes: "blue instead",
  status: "exchanged",
  created_at: "2026-01-05 01:00:00",
});

const SALES = [
  sale(5, "gcash", 250, "2026-01-06 03:00:00", "GC-7781"),
  sale(4, "cash", 111.9888, "2026-01-05 05:00:00"),
  sale(3, "cash", 20, "2026-01-05 04:00:00"),
  sale(2, "maya", 80, "2026-01-04 04:00:00"),
  sale(1, "cash", 15, "2026-01-04 03:00:00"),
];
const ALL = { start: "", end: "" };

/** The ids a list shows for this search and range. */
function shown<Row extends { id: number }>(rows: Row[], config: ListConfig<Row>, search: string, range = ALL): number[] {
  return listView(rows, { ...INITIAL_LIST_STATE, search, range }, { ...config, inRange: inDayRange }).rows.map((row) => row.id);
}

describe("open sales", () => {
  const done = doneSaleIds([refund(1, 3)], [exchange(1, 2), exchange(2, null)]);

  it("leaves out sales with a refund or an exchange (an exchange without a sale names none)", () => {
    expect([...done].sort()).toEqual([2, 3]);
    expect(openSales(SALES, done).map((s) => s.id)).toEqual([5, 4, 1]);
  });

  it.each([
    ["reference", "txn-1005", [5]],
    ["payment method", "GCASH", [5]],
    ["payment method inside another", "cash", [5, 4, 1]],
    ["payment reference", "gc-77", [5]],
    ["nothing", "zzz", []],
    ["no text across two fields", "1005 gcash", []],
  ])("searches the %s", (_name, search, ids) => {
    expect(shown(openSales(SALES, done), SALE_LIST, search)).toEqual(ids);
  });

  it("filters by Manila day", () => {
    expect(shown(openSales(SALES, done), SALE_LIST, "", { start: "2026-01-05", end: "2026-01-05" })).toEqual([4]);
  });
});

describe("stored requests", () => {
  it("searches reference, reason and notes within the range", () => {
    const rows = [exchange(1, 1), { ...exchange(2, 2), notes: null, reason: "Damaged item" }];
    const requests: ReturnRequest[] = rows;
    expect(shown(requests, REQUEST_LIST, "blue")).toEqual([1]);
    expect(shown(requests, REQUEST_LIST, "damaged")).toEqual([2]);
    expect(shown(requests, REQUEST_LIST, "", { start: "2026-01-06", end: "" })).toEqual([]);
  });
});

describe("completing a return", () => {
  const taxed = { id: 4, reference: "TXN-1004", total: 111.9888 };
  const form = (amount: string, reasonKey = "damaged", notes = ""): ReturnForm => ({ amount, reasonKey, notes });
  const check = (kind: ReturnKind, typed: ReturnForm) => schemaAnswer(returnSchema(kind, taxed), typed);

  it.each([
    ["an emptied refund amount", "refund", "", "Enter a valid refund amount."],
    ["a refund of 0", "refund", "0", "Enter a valid refund amount."],
    ["a refund that is not a number", "refund", "1,000", "Enter a valid refund amount."],
    ["a refund with an exponent", "refund", "1e2", "Enter a valid refund amount."],
    ["a refund above the total", "refund", "112.00", "Refund amount cannot be higher than the sale total."],
    ["a negative exchange value", "exchange", "-1", "Enter a valid exchange value."],
    ["an exchange value that is not a number", "exchange", "abc", "Enter a valid exchange value."],
    ["an exchange value with an exponent", "exchange", "1e3", "Enter a valid exchange value."],
    ["an exchange value of no shop size", "exchange", "12345678901234567890", "Enter a number below 1,000,000,000."],
  ] as const)("refuses %s at the amount", (_name, kind, amount, error) => {
    expect(check(kind, form(amount))).toEqual({ errors: { amount: error } });
  });

  it("accepts the full refund of a taxed sale as its two-decimal total", () => {
    expect(check("refund", form("111.99", "pricing_issue", "  "))).toEqual({
      input: { transaction_id: 4, reference: "TXN-1004", refund_amount: 111.99, reason: "Pricing issue", notes: null },
    });
  });

  it("accepts an emptied exchange value as 0, above the total too", () => {
    expect(check("exchange", form("", "size_change", " swap size "))).toEqual({
      input: { transaction_id: 4, reference: "TXN-1004", exchange_value: 0, reason: "Size or fit change", notes: "swap size" },
    });
    expect(check("exchange", form("500"))).toMatchObject({ input: { exchange_value: 500 } });
  });

  it("stores the label, and Other reason for an unknown key", () => {
    expect(reasonLabel(REFUND_REASONS, "customer_request")).toBe("Customer changed mind");
    expect(reasonLabel(REFUND_REASONS, "size_change")).toBe("Other reason");
  });
});

describe("an earlier request answered instead of the new one", () => {
  const sent = { transaction_id: 3, reference: "TXN-1003", refund_amount: 20, reason: "Damaged item", notes: null };
  const sentAt = Date.parse("2026-01-05T08:00:00.400Z");

  it.each([
    ["the request just stored", { ...refund(9, 3, "2026-01-05 08:00:00"), refund_amount: 20 }, false],
    ["a stamp of the second before the call", { ...refund(9, 3, "2026-01-05 07:59:59"), refund_amount: 20 }, false],
    ["an earlier request with the same fields", { ...refund(2, 3, "2026-01-04 10:00:00"), refund_amount: 20 }, true],
    ["a request with another amount", { ...refund(2, 3, "2026-01-05 08:00:00"), refund_amount: 15 }, true],
    ["a request with other notes", { ...refund(2, 3, "2026-01-05 08:00:00"), refund_amount: 20, notes: "x" }, true],
  ])("%s", (_name, answer, earlier) => {
    expect(isEarlierRequest(sent, answer, sentAt)).toBe(earlier);
  });
});
