// The service desk feature: pickup orders, refunds and exchanges, cash movements and cash counts.
// Each entry names its screen or says that it is not built yet; the screens load together on first use.
import { lazyScreens, type ScreenRegistry } from "../shared/screens";

const screen = lazyScreens(() => import("./screens"));

export const serviceScreens = {
  PickupOrders: screen("PickupOrdersScreen"),
  Refund: screen("RefundScreen"),
  Exchange: screen("ExchangeScreen"),
  CashMovements: screen("CashMovementsScreen"),
  CashCount: screen("CashCountScreen"),
} satisfies Partial<ScreenRegistry>;
