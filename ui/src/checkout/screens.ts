// The checkout feature's screens: one script chunk, loaded when the first of them is shown.
export { ReceiptDesignScreen } from "./receiptDesign/ReceiptDesignScreen";
