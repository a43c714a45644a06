// The cart priced from the catalog as it is now: the lines' items, their add-on options and the active
// discounts and charges, read afresh. A hand-over (held order, kiosk order), the first line of a sale and a
// sale refused for a changed total all go through it, so the screen never shows a price the sale will not ask.
import { useCallback } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { catalogChargesQuery, catalogDiscountsQuery, itemModifiersQuery } from "../api/queries";
import type { CatalogModifier } from "../api/types";
import { pricingLines, repricedLines, type CartLine } from "../shared/cart";
import { priceCart, type CartPricing } from "../shared/pricing";
import { checkoutItemsByIds } from "./catalogPages";

export interface CurrentCart {
  lines: CartLine[];
  pricing: CartPricing;
}

/**
 * `reprice(lines)` reads the lines' items, the add-on groups of the lines with options, and the sale's discounts
 * and charges (through the screen's own queries, so the screen's copies are refreshed too), and answers the lines
 * and their pricing. An add-on look-up that fails keeps the option prices the line has; a failed item or rules
 * read fails the whole.
 */
export function useCurrentPrices() {
  const queryClient = useQueryClient();
  return useCallback(
    async (lines: ReadonlyArray<CartLine>): Promise<CurrentCart> => {
      const withOptions = [...new Set(lines.filter((l) => l.selectedOptions.length > 0).map((l) => l.item.id))];
      const [items, groups, discounts, charges] = await Promise.all([
        checkoutItemsByIds(lines.map((l) => l.item.id)),
        Promise.all(
          withOptions.map((id) =>
            queryClient.fetchQuery(itemModifiersQuery(id)).then(
              (found): [number, CatalogModifier[]] => [id, found],
              (): [number, CatalogModifier[]] | null => null,
            ),
          ),
        ),
        queryClient.fetchQuery(catalogDiscountsQuery(false)),
        queryClient.fetchQuery(catalogChargesQuery(false)),
      ]);
      const byItem = new Map(groups.filter((g) => g !== null));
      const priced = repricedLines(lines, items, (id) => byItem.get(id));
      return { lines: priced, pricing: priceCart(pricingLines(priced), discounts, charges) };
    },
    [queryClient],
  );
}
