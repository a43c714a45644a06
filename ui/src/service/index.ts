// The service desk feature: pickup orders, refunds and exchanges, cash movements and cash counts.
// The screens load together on first use.
import { lazyScreens, type ScreenRegistry } from "../shared/screens";

const screen = lazyScreens(() => import("./screens"));

export const serviceScreens = {
  PickupOrders: screen("PickupOrdersScreen"),
  Refund: screen("RefundScreen"),
  Exchange: screen("ExchangeScreen"),
  CashMovements: screen("CashMovementsScreen"),
  CashCount: screen("CashCountScreen"),
} satisfies Partial<ScreenRegistry>;
