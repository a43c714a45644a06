import { describe, expect, it } from "vitest";
import type { PickupOrder } from "../../api/types";
import { inDayRange } from "../../shared/format";
import { INITIAL_LIST_STATE, listView } from "../../shared/table";
import { schemaAnswer } from "../../shared/schemaIssues";
import { EMPTY_PICKUP_FORM, PICKUP_LIST, pickupSchema, pickupStatusTone, statusText } from "./pickupLogic";

const order = (id: number, status: string, extra: Partial<PickupOrder> = {}): PickupOrder => ({
  id,
  customer_name: `Customer ${id}`,
  reference_no: `PU-${id}`,
  contact_number: null,
  pickup_time: null,
  status,
  notes: null,
  items_summary: null,
  created_at: "2026-01-05 02:00:00",
  updated_at: "2026-01-05 02:00:00",
  ...extra,
});

describe("pickup form", () => {
  const check = (fields: Partial<typeof EMPTY_PICKUP_FORM>) => schemaAnswer(pickupSchema, { ...EMPTY_PICKUP_FORM, ...fields });

  it.each([
    ["a blank name", { customerName: "  ", referenceNo: "PU-1" }, { customerName: "Enter the customer name." }],
    ["a blank reference", { customerName: "Ana", referenceNo: " " }, { referenceNo: "Enter the pickup reference number." }],
    ["both blank, each at its field", {}, { customerName: "Enter the customer name.", referenceNo: "Enter the pickup reference number." }],
  ])("refuses %s", (_name, fields, errors) => {
    expect(check(fields)).toEqual({ errors });
  });

  it("trims texts, sends blanks and an untouched time as null", () => {
    expect(check({ customerName: " Ana Cruz ", referenceNo: " FB-22 ", contactNumber: "  ", notes: " ", itemsSummary: "" })).toEqual({
      input: { customer_name: "Ana Cruz", reference_no: "FB-22", contact_number: null, pickup_time: null, notes: null, items_summary: null },
    });
  });

  it("sends the picker's time unchanged", () => {
    const result = check({
      customerName: "Ana",
      referenceNo: "R",
      pickupTime: "2026-01-05T14:30",
      contactNumber: " 0917 ",
      itemsSummary: " 2 Burgers ",
      notes: " ring twice ",
    });
    expect(result).toEqual({
      input: {
        customer_name: "Ana",
        reference_no: "R",
        contact_number: "0917",
        pickup_time: "2026-01-05T14:30",
        notes: "ring twice",
        items_summary: "2 Burgers",
      },
    });
  });
});

describe("pickup list", () => {
  it.each([
    ["waiting", "WAITING", "amber"],
    ["ready", "READY", "cyan"],
    ["picked_up", "PICKED UP", "green"],
    ["held_at_desk_now", "HELD AT_DESK_NOW", "amber"],
  ])("status %s shows %s in %s", (status, text, tone) => {
    expect(statusText(status)).toBe(text);
    expect(pickupStatusTone(status)).toBe(tone);
  });

  const rows = [
    order(1, "picked_up", { contact_number: "0917-555", items_summary: "2 Burgers" }),
    order(2, "ready", { created_at: "2026-01-05 17:00:00" }),
  ];

  const shown = (search: string, range: { start: string; end: string }) =>
    listView(rows, { ...INITIAL_LIST_STATE, search, range }, { ...PICKUP_LIST, inRange: inDayRange }).rows.map((r) => r.id);

  it.each([
    ["the stored status with its underscore", "picked_up", [1]],
    ["not the shown status", "picked up", []],
    ["the contact number", "0917", [1]],
    ["the items", "BURGER", [1]],
    ["the reference", "pu-2", [2]],
  ])("searches %s", (_name, search, ids) => {
    expect(shown(search, { start: "", end: "" })).toEqual(ids);
  });

  it("filters on the Manila day of creation", () => {
    expect(shown("", { start: "2026-01-06", end: "2026-01-06" })).toEqual([2]);
  });
});
