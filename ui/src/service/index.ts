// The service desk feature: pickup orders, refunds and exchanges, cash movements and cash counts.
// Each entry names its screen (lazyScreens, see ui/README.md) or says that it is not built yet.
import { NOT_BUILT, type ScreenRegistry } from "../shared/screens";

export const serviceScreens = {
  PickupOrders: NOT_BUILT,
  Refund: NOT_BUILT,
  Exchange: NOT_BUILT,
  CashMovements: NOT_BUILT,
  CashCount: NOT_BUILT,
} satisfies Partial<ScreenRegistry>;
