// Settings: payment methods and QR setup, backup and restore, notifications, store profile, documentation and
// appearance. Each entry names its screen or says that it is not built yet; the screens load together on first use.
import { NOT_BUILT, lazyScreens, type ScreenRegistry } from "../shared/screens";

const screen = lazyScreens(() => import("./screens"));

export const settingsScreens = {
  PaymentMethods: NOT_BUILT,
  QrSetup: NOT_BUILT,
  BackupRestore: NOT_BUILT,
  Notifications: NOT_BUILT,
  StoreProfile: NOT_BUILT,
  Documentation: NOT_BUILT,
  Appearance: screen("AppearanceScreen"),
} satisfies Partial<ScreenRegistry>;
