// Which component each dashboard route mounts. Screens whose workflow is not built yet show the
// under-construction page until they arrive.
import type { ComponentType } from "react";
import { Navigate } from "react-router";
import type { RouteTarget, ScreenName, ScreenRef } from "./routes";
import { PlaceholderPage } from "./layout/PlaceholderPage";
import { UnderConstructionPage } from "./layout/UnderConstructionPage";
import { OwnerHomeScreen } from "./OwnerHomeScreen";
import { AppearanceScreen } from "./AppearanceScreen";
import { CashMovementsScreen } from "../service/cash/CashMovementsScreen";
import { CashCountScreen } from "../service/cash/CashCountScreen";
import { PickupOrdersScreen } from "../service/pickup/PickupOrdersScreen";
import { ExchangeScreen, RefundScreen } from "../service/returns/ReturnsScreen";
import { PaymentMethodsScreen } from "../settings/payments/PaymentMethodsScreen";
import { QrSetupScreen } from "../settings/payments/QrSetupScreen";
import { DocumentationScreen, StoreProfileScreen } from "../settings/store/StoreProfileScreen";
import { BackupRestoreScreen } from "../settings/backup/BackupRestoreScreen";
import { NotificationsScreen } from "../settings/notifications/NotificationsScreen";
import { ReceiptDesignScreen } from "../checkout/receiptDesign/ReceiptDesignScreen";
import { OWNER_CATALOG_SCREENS } from "../owner/screens";

type ScreenComponent = ComponentType<{ screenRef: ScreenRef }>;

const SCREENS: Partial<Record<ScreenName, ScreenComponent>> = {
  OwnerHome: OwnerHomeScreen,
  Appearance: AppearanceScreen,
  CashMovements: CashMovementsScreen,
  CashCount: CashCountScreen,
  PickupOrders: PickupOrdersScreen,
  Refund: RefundScreen,
  Exchange: ExchangeScreen,
  PaymentMethods: PaymentMethodsScreen,
  QrSetup: QrSetupScreen,
  StoreProfile: StoreProfileScreen,
  Documentation: DocumentationScreen,
  BackupRestore: BackupRestoreScreen,
  Notifications: NotificationsScreen,
  ReceiptDesign: ReceiptDesignScreen,
  ...OWNER_CATALOG_SCREENS,
};

export function RouteTargetView({ target }: { target: RouteTarget }) {
  switch (target.kind) {
    case "redirect":
      return <Navigate to={target.to} replace />;
    case "placeholder":
      return (
        <PlaceholderPage
          title={target.info.title}
          section={target.info.section}
          description={target.info.description}
          goal={target.info.goal}
        />
      );
    case "screen": {
      const Screen = SCREENS[target.ref.screen];
      return Screen ? <Screen screenRef={target.ref} /> : <UnderConstructionPage />;
    }
    default:
      return <UnderConstructionPage />;
  }
}
