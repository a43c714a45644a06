// The checkout feature: the cart, the checkout screen, transaction history, held orders and receipt design.
// Each entry names its screen (lazyScreens, see ui/README.md) or says that it is not built yet.
import { NOT_BUILT, type ScreenRegistry } from "../shared/screens";

export const checkoutScreens = {
  Checkout: NOT_BUILT,
  TransactionHistory: NOT_BUILT,
  HeldOrders: NOT_BUILT,
  ReceiptDesign: NOT_BUILT,
} satisfies Partial<ScreenRegistry>;
