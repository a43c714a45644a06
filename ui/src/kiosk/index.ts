// The kiosk feature: the kiosk screen with its storefront and screensaver, the kiosk queue and the kiosk settings
// screens. Each entry names its screen (lazyScreens, see ui/README.md) or says that it is not built yet.
import { NOT_BUILT, type ScreenRegistry } from "../shared/screens";

export const kioskScreens = {
  Kiosk: NOT_BUILT,
  KioskQueue: NOT_BUILT,
  KioskSettings: NOT_BUILT,
  MenuVisibility: NOT_BUILT,
  Screensaver: NOT_BUILT,
  KioskSecurity: NOT_BUILT,
} satisfies Partial<ScreenRegistry>;
