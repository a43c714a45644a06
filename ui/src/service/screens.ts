// The service desk's screens: one script chunk, loaded when the first of them is shown.
export { CashMovementsScreen } from "./cash/CashMovementsScreen";
export { CashCountScreen } from "./cash/CashCountScreen";
export { PickupOrdersScreen } from "./pickup/PickupOrdersScreen";
export { ExchangeScreen, RefundScreen } from "./returns/ReturnsScreen";
