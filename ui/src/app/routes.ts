// The route tree of the dashboards as data: the router is built from it and the tests read it.
import type { ScreenRef } from "../shared/screens";
import { OWNER_PLACEHOLDERS, OWNER_ROOT, SERVICE_PLACEHOLDERS, SERVICE_ROOT, type PlaceholderInfo, type Role } from "./menus";

export type RouteTarget =
  | { kind: "redirect"; to: string }
  | { kind: "screen"; ref: ScreenRef }
  | { kind: "placeholder"; info: PlaceholderInfo }
  | { kind: "under-construction" };

/** One route below a role's root; the empty path is the root itself. */
export interface RoleRoute {
  path: string;
  target: RouteTarget;
}

const redirect = (to: string): RouteTarget => ({ kind: "redirect", to });
const screen = (ref: ScreenRef): RouteTarget => ({ kind: "screen", ref });

function placeholders(table: Record<string, PlaceholderInfo>): RoleRoute[] {
  return Object.entries(table).map(([path, info]) => ({ path, target: { kind: "placeholder", info } }));
}

export const OWNER_ROUTES: RoleRoute[] = [
  { path: "", target: screen({ screen: "OwnerHome" }) },
  { path: "02-orders", target: redirect(`${OWNER_ROOT}/02-orders/01-history`) },
  { path: "03-inventory", target: redirect(`${OWNER_ROOT}/03-inventory/01-items`) },
  { path: "04-catalog", target: redirect(`${OWNER_ROOT}/04-catalog/01-categories`) },
  { path: "05-customers", target: redirect(`${OWNER_ROOT}/05-customers/01-list`) },
  { path: "06-team", target: redirect(`${OWNER_ROOT}/06-team/01-employees`) },
  { path: "07-reports", target: redirect(`${OWNER_ROOT}/07-reports/01-sales-summary`) },
  { path: "08-payments", target: redirect(`${OWNER_ROOT}/08-payments/01-methods`) },
  { path: "09-kiosk", target: redirect(`${OWNER_ROOT}/09-kiosk/01-settings`) },
  { path: "10-system", target: redirect(`${OWNER_ROOT}/10-system/01-backup`) },
  { path: "11-settings", target: redirect(`${OWNER_ROOT}/11-settings/01-store`) },
  {
    path: "02-orders/01-history",
    target: screen({ screen: "TransactionHistory", title: "Owner Transaction History", limit: 500 }),
  },
  { path: "03-inventory/01-items", target: screen({ screen: "ItemLibrary" }) },
  { path: "03-inventory/02-counts", target: screen({ screen: "StockCount" }) },
  { path: "03-inventory/03-purchase-orders", target: screen({ screen: "PurchaseOrders" }) },
  { path: "03-inventory/04-suppliers", target: screen({ screen: "Suppliers" }) },
  { path: "03-inventory/05-alerts", target: screen({ screen: "LowStockAlerts" }) },
  { path: "08-payments/01-methods", target: screen({ screen: "PaymentMethods" }) },
  { path: "08-payments/02-qr-setup", target: screen({ screen: "QrSetup" }) },
  { path: "04-catalog/01-categories", target: screen({ screen: "Categories" }) },
  { path: "04-catalog/02-modifiers", target: screen({ screen: "Modifiers" }) },
  { path: "04-catalog/03-discounts", target: screen({ screen: "Discounts" }) },
  { path: "04-catalog/04-taxes", target: screen({ screen: "TaxesFees" }) },
  { path: "09-kiosk/01-settings", target: screen({ screen: "KioskSettings" }) },
  { path: "09-kiosk/02-menu", target: screen({ screen: "MenuVisibility" }) },
  { path: "09-kiosk/03-screensaver", target: screen({ screen: "Screensaver" }) },
  { path: "09-kiosk/04-security", target: screen({ screen: "KioskSecurity" }) },
  { path: "10-system/01-backup", target: screen({ screen: "BackupRestore" }) },
  { path: "10-system/04-notifications", target: screen({ screen: "Notifications" }) },
  { path: "11-settings/01-store", target: screen({ screen: "StoreProfile" }) },
  { path: "11-settings/03-receipts", target: screen({ screen: "ReceiptDesign" }) },
  { path: "11-settings/07-docs", target: screen({ screen: "Documentation" }) },
  { path: "11-settings/08-appearance", target: screen({ screen: "Appearance" }) },
  ...placeholders(OWNER_PLACEHOLDERS),
];

export const SERVICE_ROUTES: RoleRoute[] = [
  { path: "", target: screen({ screen: "Checkout" }) },
  { path: "02-kiosk", target: redirect(`${SERVICE_ROOT}/02-kiosk/01-queue`) },
  { path: "03-transactions", target: redirect(`${SERVICE_ROOT}/03-transactions/01-history`) },
  { path: "04-customers", target: redirect(`${SERVICE_ROOT}/04-customers/01-search`) },
  { path: "05-orders", target: redirect(`${SERVICE_ROOT}/05-orders/01-drafts`) },
  { path: "06-returns", target: redirect(`${SERVICE_ROOT}/06-returns/01-refund`) },
  { path: "07-cash", target: redirect(`${SERVICE_ROOT}/07-cash/01-payout`) },
  { path: "08-shift", target: redirect(`${SERVICE_ROOT}/08-shift/01-clock`) },
  { path: "09-settings", target: redirect(`${SERVICE_ROOT}/09-settings/01-appearance`) },
  {
    path: "02-kiosk/01-queue",
    target: screen({
      screen: "KioskQueue",
      mode: "queue",
      title: "Incoming Kiosk Queue",
      statuses: ["queued", "accepted", "preparing", "ready"],
    }),
  },
  {
    path: "02-kiosk/02-history",
    target: screen({
      screen: "KioskQueue",
      mode: "history",
      title: "Completed / Served Kiosk Orders",
      statuses: ["served", "cancelled"],
    }),
  },
  {
    path: "03-transactions/01-history",
    target: screen({
      screen: "TransactionHistory",
      title: "Service Terminal History",
      description: "Review completed payments before returns and refund processing.",
      limit: 300,
    }),
  },
  {
    path: "03-transactions/02-reprint",
    target: screen({
      screen: "TransactionHistory",
      title: "Receipt Reprint",
      description: "Select any completed sale and print a fresh customer copy.",
      limit: 300,
      reprint: true,
    }),
  },
  { path: "05-orders/01-drafts", target: screen({ screen: "HeldOrders" }) },
  { path: "05-orders/02-pickup", target: screen({ screen: "PickupOrders" }) },
  { path: "06-returns/01-refund", target: screen({ screen: "Refund" }) },
  { path: "06-returns/02-exchange", target: screen({ screen: "Exchange" }) },
  { path: "07-cash/01-payout", target: screen({ screen: "CashMovements" }) },
  { path: "07-cash/02-count", target: screen({ screen: "CashCount" }) },
  { path: "09-settings/01-appearance", target: screen({ screen: "Appearance" }) },
  ...placeholders(SERVICE_PLACEHOLDERS),
];

export function roleRoot(role: Role): string {
  return role === "OWNER" ? OWNER_ROOT : SERVICE_ROOT;
}

export function routesFor(role: Role): RoleRoute[] {
  return role === "OWNER" ? OWNER_ROUTES : SERVICE_ROUTES;
}

/** What a path below a role's root shows; paths that no route names show the under-construction page. */
export function resolveRolePath(role: Role, path: string): RouteTarget {
  const relative = path.replace(/^\/+|\/+$/g, "");
  return routesFor(role).find((route) => route.path === relative)?.target ?? { kind: "under-construction" };
}
