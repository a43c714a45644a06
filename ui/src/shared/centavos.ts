// Money held as whole centavos where sums and comparisons must not leak binary fractions
// (40.10 + 12.30 is not 52.40 in floating point).
import { twoDecimals } from "./format";

/**
 * The amount in whole centavos, rounded exactly as the screens show two decimals (so a prefilled "111.99"
 * and the total 111.9888 it came from are the same centavos); not-finite amounts give NaN.
 */
export function toCentavos(amount: number): number {
  if (!Number.isFinite(amount)) return Number.NaN;
  const centavos = Math.round(Number(twoDecimals(amount)) * 100);
  return centavos === 0 ? 0 : centavos;
}

/** Pesos again, exact to the centavo (and never -0). */
export function fromCentavos(centavos: number): number {
  return centavos === 0 ? 0 : centavos / 100;
}

/** The amount rounded to the centavo. */
export function roundToCentavo(amount: number): number {
  return fromCentavos(toCentavos(amount));
}

/** The sum of the amounts, each rounded to the centavo first, in pesos. */
export function sumToCentavo(amounts: Iterable<number>): number {
  let total = 0;
  for (const amount of amounts) total += toCentavos(amount);
  return fromCentavos(total);
}

/** A typed amount read as a number: blank text is 0, anything that is not a plain number is NaN. */
export function readAmountText(text: string): number {
  const trimmed = text.trim();
  if (trimmed === "") return 0;
  if (!/^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i.test(trimmed)) return Number.NaN;
  return Number(trimmed);
}
