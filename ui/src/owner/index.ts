// The owner's back office: the dashboard home, the item library, stock, purchasing and the catalog screens.
// Each entry names its screen or says that it is not built yet; the screens load together on first use.
import { NOT_BUILT, lazyScreens, type ScreenRegistry } from "../shared/screens";

const screen = lazyScreens(() => import("./screens"));

export const ownerScreens = {
  OwnerHome: screen("OwnerHomeScreen"),
  ItemLibrary: NOT_BUILT,
  StockCount: NOT_BUILT,
  LowStockAlerts: NOT_BUILT,
  PurchaseOrders: NOT_BUILT,
  Suppliers: NOT_BUILT,
  Categories: NOT_BUILT,
  Modifiers: NOT_BUILT,
  Discounts: NOT_BUILT,
  TaxesFees: NOT_BUILT,
} satisfies Partial<ScreenRegistry>;
