// Money held as whole centavos where sums and comparisons must not leak binary fractions
// (40.10 + 12.30 is not 52.40 in floating point), and the one rounding rule of every amount the cashier sees.

/**
 * The amount in whole centavos: half a centavo or more goes away from zero, as the amount reads in decimals
 * (12.125 -> 1213, 395.665 -> 39567, 1150.505 -> 115051, although the last two are held just below the half).
 * Binary noise below a millionth of a peso is dropped first. The shown total, the filled amount and the change
 * all come from this, so paying the shown total leaves no change. Not-finite amounts give NaN.
 */
export function toCentavos(amount: number): number {
  if (!Number.isFinite(amount)) return Number.NaN;
  const millionths = Math.round(Math.abs(amount) * 1e6);
  const centavos = Math.floor((millionths + 5000) / 10000);
  return centavos === 0 ? 0 : amount < 0 ? -centavos : centavos;
}

/** Pesos again, exact to the centavo (and never -0). */
export function fromCentavos(centavos: number): number {
  return centavos === 0 ? 0 : centavos / 100;
}

/** The amount rounded to the centavo. */
export function roundToCentavo(amount: number): number {
  return fromCentavos(toCentavos(amount));
}

/** The change for a tendered amount: what it exceeds the total by, to the centavo; never below 0. */
export function changeDue(tendered: number, total: number): number {
  return fromCentavos(Math.max(0, toCentavos(tendered) - toCentavos(total)));
}

/** What is still owed for a tendered amount, to the centavo; never below 0. */
export function remainingBalance(tendered: number, total: number): number {
  return fromCentavos(Math.max(0, toCentavos(total) - toCentavos(tendered)));
}

/** Whether the tendered amount pays the total as both are shown (to the centavo). */
export function pays(tendered: number, total: number): boolean {
  return toCentavos(tendered) >= toCentavos(total);
}
