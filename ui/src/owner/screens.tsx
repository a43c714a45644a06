// The owner feature's screens: one script chunk, loaded when the first of them is shown.
export { OwnerHomeScreen } from "./OwnerHomeScreen";
export { ItemLibraryScreen } from "./items/ItemLibraryScreen";
export { LowStockAlertsScreen, StockCountScreen } from "./stock/StockScreens";
export { PurchaseOrdersScreen } from "./purchasing/PurchaseOrdersScreen";
export { SuppliersScreen } from "./purchasing/SuppliersScreen";
export { CategoriesScreen } from "./categories/CategoriesScreen";
export { DiscountsScreen } from "./discounts/DiscountsScreen";
export { TaxesFeesScreen } from "./charges/TaxesFeesScreen";
export { ModifiersScreen } from "./modifiers/ModifiersScreen";
