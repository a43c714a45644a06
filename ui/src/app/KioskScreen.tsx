// The self-order kiosk's place in the route tree; its storefront arrives with the kiosk screens.
import { UnderConstructionPage } from "./layout/UnderConstructionPage";

export function KioskScreen() {
  return (
    <div className="flex min-h-full items-center justify-center p-6">
      <UnderConstructionPage />
    </div>
  );
}
