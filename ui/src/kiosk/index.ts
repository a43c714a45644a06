// The kiosk feature: the kiosk screen with its storefront and screensaver, the kiosk queue and the kiosk settings
// screens. Each entry names its screen (lazyScreens, see ui/README.md); the screens load together on first use.
import { lazyScreens, type ScreenRegistry } from "../shared/screens";

const screen = lazyScreens(() => import("./screens"));

export const kioskScreens = {
  Kiosk: screen("KioskRouteScreen"),
  KioskQueue: screen("KioskQueueRouteScreen"),
  KioskSettings: screen("KioskSettingsScreen"),
  MenuVisibility: screen("MenuVisibilityScreen"),
  Screensaver: screen("ScreensaverScreen"),
  KioskSecurity: screen("KioskSecurityScreen"),
} satisfies Partial<ScreenRegistry>;
