// The owner's back office: the dashboard home, the item library, stock, purchasing and the catalog screens.
// Each entry names its screen or says that it is not built yet; the screens load together on first use.
import { lazyScreens, type ScreenRegistry } from "../shared/screens";

const screen = lazyScreens(() =>
  import("./screens").then((m) => ({ OwnerHomeScreen: m.OwnerHomeScreen, ...m.OWNER_CATALOG_SCREENS })),
);

export const ownerScreens = {
  OwnerHome: screen("OwnerHomeScreen"),
  ItemLibrary: screen("ItemLibrary"),
  StockCount: screen("StockCount"),
  LowStockAlerts: screen("LowStockAlerts"),
  PurchaseOrders: screen("PurchaseOrders"),
  Suppliers: screen("Suppliers"),
  Categories: screen("Categories"),
  Modifiers: screen("Modifiers"),
  Discounts: screen("Discounts"),
  TaxesFees: screen("TaxesFees"),
} satisfies Partial<ScreenRegistry>;
