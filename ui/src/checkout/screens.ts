// The checkout feature's screens: one script chunk, loaded when the first of them is shown.
export { CheckoutScreen } from "./CheckoutScreen";
export { TransactionHistoryScreen } from "./TransactionHistoryScreen";
export { HeldOrdersScreen } from "./HeldOrdersScreen";
export { ReceiptDesignScreen } from "./receiptDesign/ReceiptDesignScreen";
