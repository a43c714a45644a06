// Settings: payment methods and QR setup, backup and restore, notifications, store profile, documentation and
// appearance. The screens load together on first use.
import { lazyScreens, type ScreenRegistry } from "../shared/screens";

const screen = lazyScreens(() => import("./screens"));

export const settingsScreens = {
  PaymentMethods: screen("PaymentMethodsScreen"),
  QrSetup: screen("QrSetupScreen"),
  BackupRestore: screen("BackupRestoreScreen"),
  Notifications: screen("NotificationsScreen"),
  StoreProfile: screen("StoreProfileScreen"),
  Documentation: screen("DocumentationScreen"),
  Appearance: screen("AppearanceScreen"),
} satisfies Partial<ScreenRegistry>;
