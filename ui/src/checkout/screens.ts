// The checkout feature's screens, loaded together on first use (see index.ts).
export { CheckoutScreen } from "./CheckoutScreen";
export { TransactionHistoryScreen } from "./TransactionHistoryScreen";
export { HeldOrdersScreen } from "./HeldOrdersScreen";
