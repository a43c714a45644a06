import { describe, expect, it } from "vitest";
import { fromCentavos, readAmountText, roundToCentavo, sumToCentavo, toCentavos } from "./centavos";

describe("centavos", () => {
  it.each([
    [0, 0],
    [52.4, 5240],
    [40.1 + 12.3, 5240],
    [111.9888, 11199],
    [0.125, 13],
    [-0.125, -13],
    [1.005, 100],
    [-2.5, -250],
    [-7e-15, 0],
    [Number.NaN, Number.NaN],
    [Number.POSITIVE_INFINITY, Number.NaN],
  ])("toCentavos(%s) = %s", (amount, centavos) => {
    expect(toCentavos(amount)).toBe(centavos);
  });

  it("never gives a negative zero", () => {
    expect(Object.is(roundToCentavo(-7e-15), 0)).toBe(true);
    expect(Object.is(fromCentavos(-0), 0)).toBe(true);
  });

  it("sums to the centavo", () => {
    expect(sumToCentavo([40.1, 12.3]) - 52.4).toBe(0);
    expect(sumToCentavo([0.1, 0.2])).toBe(0.3);
    expect(sumToCentavo([])).toBe(0);
  });

  it.each([
    ["", 0],
    ["   ", 0],
    ["12.5", 12.5],
    [" 7 ", 7],
    [".5", 0.5],
    ["-3", -3],
    ["1,250", Number.NaN],
    ["12abc", Number.NaN],
    ["0x10", Number.NaN],
    ["Infinity", Number.NaN],
  ])("readAmountText(%j) = %s", (text, value) => {
    expect(readAmountText(text)).toBe(value);
  });
});
