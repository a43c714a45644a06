// The owner feature's screens: one script chunk, loaded when the first of them is shown.
import type { ComponentType } from "react";

import { WithQueryClient } from "./kit";
import { ItemLibraryScreen } from "./items/ItemLibraryScreen";
import { LowStockAlertsScreen, StockCountScreen } from "./stock/StockScreens";
import { PurchaseOrdersScreen, SuppliersScreen } from "./purchasing/PurchasingScreens";
import { CategoriesScreen } from "./categories/CategoriesScreen";
import { DiscountsScreen } from "./discounts/DiscountsScreen";
import { TaxesFeesScreen } from "./charges/TaxesFeesScreen";
import { ModifiersScreen } from "./modifiers/ModifiersScreen";

function withClient(Screen: ComponentType): () => React.JSX.Element {
  return function CatalogScreen() {
    return (
      <WithQueryClient>
        <Screen />
      </WithQueryClient>
    );
  };
}

export const OWNER_CATALOG_SCREENS = {
  ItemLibrary: withClient(ItemLibraryScreen),
  StockCount: withClient(StockCountScreen),
  LowStockAlerts: withClient(LowStockAlertsScreen),
  PurchaseOrders: withClient(PurchaseOrdersScreen),
  Suppliers: withClient(SuppliersScreen),
  Categories: withClient(CategoriesScreen),
  Discounts: withClient(DiscountsScreen),
  TaxesFees: withClient(TaxesFeesScreen),
  Modifiers: withClient(ModifiersScreen),
} as const;

export { OwnerHomeScreen } from "./OwnerHomeScreen";
