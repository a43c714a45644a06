// Which component each route mounts: the registry assembled from the feature folders' parts. It is complete:
// a screen that no feature declares is a type error.
import { Suspense, type ComponentType } from "react";
import { Navigate } from "react-router";
import { NOT_BUILT, type ScreenRef, type ScreenRegistry } from "../shared/screens";
import { LoadingState } from "../shared/ui/states";
import { checkoutScreens } from "../checkout";
import { kioskScreens } from "../kiosk";
import { ownerScreens } from "../owner";
import { serviceScreens } from "../service";
import { settingsScreens } from "../settings";
import type { RouteTarget } from "./routes";
import { PlaceholderPage } from "./layout/PlaceholderPage";
import { UnderConstructionPage } from "./layout/UnderConstructionPage";

export const SCREENS: ScreenRegistry = {
  ...checkoutScreens,
  ...kioskScreens,
  ...ownerScreens,
  ...serviceScreens,
  ...settingsScreens,
};

/** The screen a route names, or the under-construction page while it is not built yet. */
export function ScreenView({ screenRef }: { screenRef: ScreenRef }) {
  const entry = SCREENS[screenRef.screen];
  if (entry === NOT_BUILT) return <UnderConstructionPage />;
  const Screen = entry as ComponentType<{ screenRef: ScreenRef }>;
  return (
    <Suspense fallback={<LoadingState />}>
      <Screen screenRef={screenRef} />
    </Suspense>
  );
}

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
    case "screen":
      return <ScreenView screenRef={target.ref} />;
    default:
      return <UnderConstructionPage />;
  }
}
