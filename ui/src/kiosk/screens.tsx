// The kiosk feature's screens as the routes mount them.
import type { ScreenProps } from "../shared/screens";
import { KioskQueueScreen } from "./KioskQueueScreen";
import { KioskScreen } from "./KioskScreen";

export { KioskSecurityScreen } from "./KioskSecurityScreen";
export { KioskSettingsScreen } from "./KioskSettingsScreen";
export { MenuVisibilityScreen } from "./MenuVisibilityScreen";
export { ScreensaverScreen } from "./ScreensaverScreen";

export function KioskRouteScreen(_props: ScreenProps<"Kiosk">) {
  return <KioskScreen />;
}

export function KioskQueueRouteScreen({ screenRef }: ScreenProps<"KioskQueue">) {
  return <KioskQueueScreen key={screenRef.mode} mode={screenRef.mode} title={screenRef.title} statuses={screenRef.statuses} />;
}
