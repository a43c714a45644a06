import { describe, expect, it } from "vitest";
import { dayKey, firstImage, formatDateTime, formatMoney, formatReceiptMoney, inDayRange, parseImageList, parseTimestamp } from "./format";

describe("money", () => {
  it.each([
    [0, "PHP 0.00"],
    [1250, "PHP 1250.00"],
    [-3.5, "PHP -3.50"],
    [-1.5, "PHP -1.50"],
    [0.125, "PHP 0.13"],
    [-0.125, "PHP -0.13"],
    [1.005, "PHP 1.01"],
    [1234567.891, "PHP 1234567.89"],
    // a figure the back end could not write (it answers null) or that is not finite shows as a dash
    [null, "-"],
    [undefined, "-"],
    [Number.POSITIVE_INFINITY, "-"],
    [Number.NaN, "-"],
  ])("formatMoney(%s) = %s", (amount, text) => {
    expect(formatMoney(amount)).toBe(text);
  });

  it.each([
    [-1.5, "PHP 0.00"],
    [undefined, "PHP 0.00"],
    [null, "PHP 0.00"],
    [99.999, "PHP 100.00"],
  ])("formatReceiptMoney(%s) = %s", (amount, text) => {
    expect(formatReceiptMoney(amount as number | null | undefined)).toBe(text);
  });
});

describe("time stamps", () => {
  it.each([
    ["2026-03-01 17:30:00", "2026-03-01T17:30:00.000Z"],
    ["  2026-03-01 17:30  ", "2026-03-01T17:30:00.000Z"],
    ["2026-03-01T17:30:05.25", "2026-03-01T17:30:05.250Z"],
    ["2026-03-01 17:30:00+08:00", "2026-03-01T09:30:00.000Z"],
    ["2026-03-01T17:30:00Z", "2026-03-01T17:30:00.000Z"],
  ])("parseTimestamp(%j) is %s", (text, iso) => {
    expect(parseTimestamp(text).toISOString()).toBe(iso);
  });

  it("hands a fraction of four digits to the platform parser unchanged", () => {
    const text = "2026-03-01 17:30:00.1234";
    const expected = new Date(text);
    expect(parseTimestamp(text).getTime()).toEqual(expected.getTime());
  });

  it("returns a date value unchanged", () => {
    const date = new Date(0);
    expect(parseTimestamp(date)).toBe(date);
  });

  it("shows Manila time and '-' for an unreadable stamp", () => {
    expect(formatDateTime("2026-03-01 17:30:00")).toMatch(/Mar 2, 2026.*1:30\s?AM/);
    expect(formatDateTime("not a time")).toBe("-");
  });

  it.each([
    ["2026-03-01 17:30:00", "2026-03-02"],
    ["2026-03-01 15:59:59", "2026-03-01"],
    ["2026-03-01 17:30:00+08:00", "2026-03-01"],
    ["garbage", ""],
  ])("dayKey(%j) = %j", (text, key) => {
    expect(dayKey(text)).toBe(key);
  });

  it.each([
    ["2026-03-02 01:00:00", "", "", true],
    ["2026-03-02 01:00:00", "2026-03-02", "2026-03-02", true],
    ["2026-03-02 01:00:00", "2026-03-03", "", false],
    ["2026-03-02 01:00:00", "", "2026-03-01", false],
    ["garbage", "2026-03-01", "", false],
    ["garbage", "", "2026-03-01", true],
  ])("inDayRange(%j, %j, %j) = %s", (value, start, end, expected) => {
    expect(inDayRange(value, start, end)).toBe(expected);
  });
});

describe("image lists", () => {
  it.each([
    [null, []],
    ["", []],
    ["   ", []],
    ['[" data:image/png;base64,AAA ", 4, "", "https://x/y.png"]', ["data:image/png;base64,AAA", "https://x/y.png"]],
    ['{"a": "b"}', []],
    ["not json", []],
  ])("parseImageList(%j)", (json, list) => {
    expect(parseImageList(json)).toEqual(list);
  });

  it("takes the first entry as the thumbnail", () => {
    expect(firstImage('["", " a ", "b"]')).toBe("a");
    expect(firstImage("[]")).toBeUndefined();
  });
});
