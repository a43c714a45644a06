import { describe, expect, it } from "vitest";
import { amountCovering } from "./cart";
import {
  changeDue,
  fromCentavos,
  pays,
  remainingBalance,
  roundToCentavo,
  toCentavos,
} from "./centavos";
import { formatMoney, formatReceiptMoney } from "./format";

describe("centavos", () => {
  it.each([
    [0, 0],
    [52.4, 5240],
    [40.1 + 12.3, 5240],
    [111.9888, 11199],
    [0.125, 13],
    [-0.125, -13],
    [1.005, 101],
    [12.125, 1213],
    [395.665, 39567],
    [1150.505, 115051],
    [0.1 * 3, 30],
    [10.004999, 1000],
    [-2.5, -250],
    [-7e-15, 0],
    [Number.NaN, Number.NaN],
    [Number.POSITIVE_INFINITY, Number.NaN],
  ])("toCentavos(%s) = %s", (amount, centavos) => {
    expect(toCentavos(amount)).toBe(centavos);
  });

  // One rule for what the counter shows, fills and hands back: paying the shown total leaves no change.
  it.each([
    // total, shown, tendered, change, remaining, accepted
    [12.125, "12.13", 12.13, "0.00", "0.00", true],
    [12.125, "12.13", 12.12, "0.00", "0.01", false],
    [12.125, "12.13", 20, "7.87", "0.00", true],
    [395.665, "395.67", 395.67, "0.00", "0.00", true],
    [395.665, "395.67", 395.66, "0.00", "0.01", false],
    [395.665, "395.67", 400, "4.33", "0.00", true],
    [1150.505, "1150.51", 1150.51, "0.00", "0.00", true],
    [1150.505, "1150.51", 1200, "49.49", "0.00", true],
    [256.032, "256.03", 256.03, "0.00", "0.00", true],
    [256.032, "256.03", 300, "43.97", "0.00", true],
    [180.47, "180.47", 180.47, "0.00", "0.00", true],
    [112, "112.00", 100, "0.00", "12.00", false],
    [0.1 + 0.2, "0.30", 0.3, "0.00", "0.00", true],
  ])("total %s shows %s; %s tendered: change %s, owing %s, pays %s", (total, shown, tendered, change, owing, ok) => {
    expect(formatMoney(total)).toBe(`PHP ${shown}`);
    expect(formatReceiptMoney(total)).toBe(`PHP ${shown}`);
    expect(amountCovering(total)).toBe(shown);
    expect(formatMoney(changeDue(Number(amountCovering(total)), total))).toBe("PHP 0.00");
    expect(formatMoney(changeDue(tendered, total))).toBe(`PHP ${change}`);
    expect(formatMoney(remainingBalance(tendered, total))).toBe(`PHP ${owing}`);
    expect(pays(tendered, total)).toBe(ok);
  });

  it("never gives a negative zero", () => {
    expect(Object.is(roundToCentavo(-7e-15), 0)).toBe(true);
    expect(Object.is(fromCentavos(-0), 0)).toBe(true);
  });
});
