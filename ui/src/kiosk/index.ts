// The kiosk screen group: the kiosk itself, the cashier's queue pages and the owner's kiosk pages.
export { KioskScreen } from "./KioskScreen";
export { KioskQueueScreen } from "./KioskQueueScreen";
export { KioskSettingsScreen } from "./KioskSettingsScreen";
export { MenuVisibilityScreen } from "./MenuVisibilityScreen";
export { ScreensaverScreen } from "./ScreensaverScreen";
export { KioskSecurityScreen } from "./KioskSecurityScreen";
