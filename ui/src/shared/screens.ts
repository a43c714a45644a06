// The screen registry's types: which screens the dashboard routes mount, and how a feature folder
// declares its part of the registry. The app assembles the parts into one complete registry, so a screen
// that no feature declares is a type error.
import { lazy, type ComponentType, type LazyExoticComponent } from "react";

/** The screens that the dashboard routes mount, with the fixed properties each route gives them. */
export type ScreenRef =
  | { screen: "Kiosk" }
  | { screen: "OwnerHome" }
  | { screen: "TransactionHistory"; title: string; description?: string; limit: number; reprint?: boolean }
  | { screen: "ItemLibrary" }
  | { screen: "StockCount" }
  | { screen: "PurchaseOrders" }
  | { screen: "Suppliers" }
  | { screen: "LowStockAlerts" }
  | { screen: "PaymentMethods" }
  | { screen: "QrSetup" }
  | { screen: "Categories" }
  | { screen: "Modifiers" }
  | { screen: "Discounts" }
  | { screen: "TaxesFees" }
  | { screen: "KioskSettings" }
  | { screen: "MenuVisibility" }
  | { screen: "Screensaver" }
  | { screen: "KioskSecurity" }
  | { screen: "BackupRestore" }
  | { screen: "Notifications" }
  | { screen: "StoreProfile" }
  | { screen: "ReceiptDesign" }
  | { screen: "Documentation" }
  | { screen: "Appearance" }
  | { screen: "Checkout" }
  | { screen: "KioskQueue"; mode: "queue" | "history"; title: string; statuses: string[] }
  | { screen: "HeldOrders" }
  | { screen: "PickupOrders" }
  | { screen: "Refund" }
  | { screen: "Exchange" }
  | { screen: "CashMovements" }
  | { screen: "CashCount" };

export type ScreenName = ScreenRef["screen"];

/** What a screen component receives: the fixed properties of the route that mounts it. */
export interface ScreenProps<K extends ScreenName = ScreenName> {
  screenRef: Extract<ScreenRef, { screen: K }>;
}

/** A registry entry for a screen whose workflow is not built yet: its route shows the under-construction page. */
export const NOT_BUILT = "not built yet" as const;
export type NotBuilt = typeof NOT_BUILT;

export type ScreenComponent<K extends ScreenName> =
  | ComponentType<ScreenProps<K>>
  | LazyExoticComponent<ComponentType<ScreenProps<K>>>;

export type ScreenRegistry = { [K in ScreenName]: ScreenComponent<K> | NotBuilt };

// eslint-disable-next-line @typescript-eslint/no-explicit-any -- lazy() takes a component of any props, as React types it
type AnyComponent = ComponentType<any>;

/**
 * The screens of one feature folder are loaded together on first use: `module` imports the folder's
 * screens module (one script chunk per folder), and the answer makes a lazy component of one export.
 *
 *   const screen = lazyScreens(() => import("./screens"));
 *   export const ownerScreens = {
 *     OwnerHome: screen("OwnerHomeScreen"),
 *     ItemLibrary: NOT_BUILT,
 *   } satisfies Partial<ScreenRegistry>;
 */
export function lazyScreens<M>(module: () => Promise<M>) {
  return <P extends keyof M>(exportName: P) =>
    lazy(() => module().then((m) => ({ default: m[exportName] as AnyComponent }))) as unknown as
      LazyExoticComponent<Extract<M[P], AnyComponent>>;
}
