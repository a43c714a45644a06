// The owner's back office: the dashboard home, the item library, stock, purchasing and the catalog screens.
// The screens load together on first use.
import { lazyScreens, type ScreenRegistry } from "../shared/screens";

const screen = lazyScreens(() => import("./screens"));

export const ownerScreens = {
  OwnerHome: screen("OwnerHomeScreen"),
  ItemLibrary: screen("ItemLibraryScreen"),
  StockCount: screen("StockCountScreen"),
  LowStockAlerts: screen("LowStockAlertsScreen"),
  PurchaseOrders: screen("PurchaseOrdersScreen"),
  Suppliers: screen("SuppliersScreen"),
  Categories: screen("CategoriesScreen"),
  Modifiers: screen("ModifiersScreen"),
  Discounts: screen("DiscountsScreen"),
  TaxesFees: screen("TaxesFeesScreen"),
} satisfies Partial<ScreenRegistry>;
