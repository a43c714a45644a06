// The checkout feature: the cart, the checkout screen, transaction history, held orders and receipt design.
// The screens load together on first use.
import { lazyScreens, type ScreenRegistry } from "../shared/screens";

const screen = lazyScreens(() => import("./screens"));

export const checkoutScreens = {
  Checkout: screen("CheckoutScreen"),
  TransactionHistory: screen("TransactionHistoryScreen"),
  HeldOrders: screen("HeldOrdersScreen"),
  ReceiptDesign: screen("ReceiptDesignScreen"),
} satisfies Partial<ScreenRegistry>;
