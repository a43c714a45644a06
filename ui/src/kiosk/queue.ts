// The cashier's kiosk queue: which actions an order offers, how answers compare, and what stays selected.
import type { KioskOrder } from "../api/types";
import { parseKioskOrderLines } from "../shared/cart";
import { itemLevelLineTotals, priceCart, type PricingCharge, type PricingDiscount } from "../shared/pricing";
import { eachOnItsOwn } from "../shared/search";
import type { ListConfig } from "../shared/table";

export type QueueMode = "queue" | "history";

export interface QueueAction {
  label: string;
  /** The status sent, or null for "Load to Checkout". */
  status: string | null;
  outlined: boolean;
}

const CLOSED = new Set(["served", "cancelled"]);

/** The buttons an order offers in the queue, in display order. */
export function queueActions(status: string): QueueAction[] {
  if (CLOSED.has(status)) return [];
  const actions: QueueAction[] = [{ label: "Load to Checkout", status: null, outlined: true }];
  if (status === "queued") actions.push({ label: "Accept", status: "accepted", outlined: false });
  if (status === "accepted") actions.push({ label: "Start Prep", status: "preparing", outlined: false });
  if (status === "accepted" || status === "preparing") actions.push({ label: "Mark Ready", status: "ready", outlined: false });
  if (status === "ready") actions.push({ label: "Mark Served", status: "served", outlined: false });
  actions.push({ label: "Cancel", status: "cancelled", outlined: true });
  return actions;
}

/** Two answers are the same when every position has the same id, status, update time, subtotal and sale. */
export function sameOrders(a: readonly KioskOrder[], b: readonly KioskOrder[]): boolean {
  if (a.length !== b.length) return false;
  return a.every(
    (x, i) =>
      x.id === b[i].id &&
      x.status === b[i].status &&
      x.updated_at === b[i].updated_at &&
      x.subtotal === b[i].subtotal &&
      x.transaction_id === b[i].transaction_id,
  );
}

/** The address and navigation state that open an order in checkout; each press makes a new token. */
export function checkoutLoadTarget(orderId: number, now: number): { to: string; state: { kioskOrderId: number; kioskLoadToken: string } } {
  const token = `${orderId}-${now}`;
  const query = new URLSearchParams({ kioskOrderId: String(orderId), kioskLoadToken: token });
  return { to: `/service-terminal?${query.toString()}`, state: { kioskOrderId: orderId, kioskLoadToken: token } };
}

/** The queue table: its search (queue number, session or status, each on its own), sort and day of creation. */
export const QUEUE_LIST = {
  searchFields: (o: KioskOrder) => [eachOnItsOwn(o.queue_number, o.session_id, o.status)],
  sortAccessors: {
    queue_number: (o: KioskOrder) => o.queue_number,
    session_id: (o: KioskOrder) => o.session_id,
    status: (o: KioskOrder) => o.status,
    created_at: (o: KioskOrder) => o.created_at,
    subtotal: (o: KioskOrder) => o.subtotal,
  },
  dateOf: (o: KioskOrder) => o.created_at,
} satisfies ListConfig<KioskOrder>;

/**
 * An order priced as the sale will price it at the counter: its lines at their ordered unit prices (item and
 * add-ons) with the active discounts and charges. The total is an estimate: checkout prices the items as they
 * are when the order is handed over.
 */
export function orderEstimate(
  order: Pick<KioskOrder, "order_json">,
  rules: { discounts: readonly PricingDiscount[]; charges: readonly PricingCharge[] },
): { total: number; lineAmounts: number[] } {
  const lines = parseKioskOrderLines(order.order_json).map((l) => ({
    item_id: l.item_id,
    quantity: l.quantity,
    unit_price: l.unit_price,
  }));
  return {
    total: priceCart(lines, rules.discounts, rules.charges).total,
    lineAmounts: itemLevelLineTotals(lines, rules.discounts, rules.charges),
  };
}
