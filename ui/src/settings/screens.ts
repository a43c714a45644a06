// The settings feature's screens: one script chunk, loaded when the first of them is shown.
export { AppearanceScreen } from "./AppearanceScreen";
export { PaymentMethodsScreen } from "./payments/PaymentMethodsScreen";
export { QrSetupScreen } from "./payments/QrSetupScreen";
export { DocumentationScreen, StoreProfileScreen } from "./store/StoreProfileScreen";
export { BackupRestoreScreen } from "./backup/BackupRestoreScreen";
export { NotificationsScreen } from "./notifications/NotificationsScreen";
