// The checkout feature: the cart, the checkout screen, transaction history, held orders and receipt design.
// Each entry names its screen or says that it is not built yet; the screens load together on first use.
import { lazyScreens, type ScreenRegistry } from "../shared/screens";

const screen = lazyScreens(() => import("./screens"));

export const checkoutScreens = {
  Checkout: screen("CheckoutScreen"),
  TransactionHistory: screen("TransactionHistoryScreen"),
  HeldOrders: screen("HeldOrdersScreen"),
  ReceiptDesign: screen("ReceiptDesignScreen"),
} satisfies Partial<ScreenRegistry>;
