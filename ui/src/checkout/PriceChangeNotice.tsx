// Says before payment that the total changed since the cart was priced: the old total and the new one.
import { formatMoney } from "../shared/format";
import type { PriceChange } from "./checkoutLogic";

export function PriceChangeNotice({ change }: { change: PriceChange | null }) {
  if (!change) return null;
  return (
    <div
      role="status"
      data-testid="price-change"
      className="rounded-lg border border-amber-500/50 bg-amber-500/10 p-3 text-sm text-amber-900 dark:text-amber-200"
    >
      <div className="font-semibold">
        {change.source === "held" ? "Prices changed since this order was held." : "Prices changed since the cart was priced."}
      </div>
      <div className="tabular-nums">
        Old total {formatMoney(change.was)}, new total {formatMoney(change.now)}. Tell the customer before taking payment.
      </div>
    </div>
  );
}
