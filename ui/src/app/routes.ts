// The dashboards' route table: each role's menu groups and their pages, in menu order, with what each path
// shows. The sidebar menu (app/menus.ts), the router's routes and the groups' redirects are all made from it.
import type { ScreenRef } from "../shared/screens";
import { OWNER_PLACEHOLDERS, SERVICE_PLACEHOLDERS, type PlaceholderInfo } from "./placeholders";

export type Role = "OWNER" | "SERVICE";

export type MenuIcon =
  | "dashboard"
  | "shopping-bag"
  | "package-search"
  | "tags"
  | "users"
  | "clipboard-list"
  | "chart-column"
  | "credit-card"
  | "tablet-smartphone"
  | "cpu"
  | "settings"
  | "monitor-play"
  | "chef-hat"
  | "receipt"
  | "file-text"
  | "rotate-ccw"
  | "banknote"
  | "clock";

export const OWNER_ROOT = "/owner-dashboard";
export const SERVICE_ROOT = "/service-terminal";

/** A page of a group: its path below the group's, its menu title, and its screen (none: its placeholder page). */
export interface PageRow {
  path: string;
  title: string;
  screen?: ScreenRef;
}

/**
 * A menu group: either a page of its own (the role's home, path "") or a heading over its pages, whose own
 * path leads to its first page.
 */
export interface GroupRow {
  path: string;
  title: string;
  icon: MenuIcon;
  screen?: ScreenRef;
  pages?: PageRow[];
  /** The menu row stands for the first page: it is marked as current there and keyed by its address. */
  menuAtFirstPage?: true;
}

const OWNER_TABLE: GroupRow[] = [
  { path: "", title: "Dashboard", icon: "dashboard", screen: { screen: "OwnerHome" } },
  {
    path: "02-orders",
    title: "Orders & Sales",
    icon: "shopping-bag",
    pages: [
      { path: "01-history", title: "Transaction History", screen: { screen: "TransactionHistory", title: "Owner Transaction History", limit: 500 } },
      { path: "02-refunds", title: "Refunds & Returns" },
      { path: "03-drafts", title: "Draft / Saved Carts" },
    ],
  },
  {
    path: "03-inventory",
    title: "Inventory",
    icon: "package-search",
    pages: [
      { path: "01-items", title: "Item Library", screen: { screen: "ItemLibrary" } },
      { path: "02-counts", title: "Stock Counting", screen: { screen: "StockCount" } },
      { path: "03-purchase-orders", title: "Purchase Orders (PO)", screen: { screen: "PurchaseOrders" } },
      { path: "04-suppliers", title: "Suppliers", screen: { screen: "Suppliers" } },
      { path: "05-alerts", title: "Low Stock Alerts", screen: { screen: "LowStockAlerts" } },
    ],
  },
  {
    path: "04-catalog",
    title: "Catalog",
    icon: "tags",
    pages: [
      { path: "01-categories", title: "Categories", screen: { screen: "Categories" } },
      { path: "02-modifiers", title: "Modifiers / Add-ons", screen: { screen: "Modifiers" } },
      { path: "03-discounts", title: "Discounts & Promos", screen: { screen: "Discounts" } },
      { path: "04-taxes", title: "Taxes & Fees", screen: { screen: "TaxesFees" } },
    ],
  },
  {
    path: "05-customers",
    title: "Customers (CRM)",
    icon: "users",
    pages: [
      { path: "01-list", title: "Customer Directory" },
      { path: "02-loyalty", title: "Loyalty Program" },
      { path: "03-feedback", title: "Feedback" },
    ],
  },
  {
    path: "06-team",
    title: "Staff & Payroll",
    icon: "clipboard-list",
    pages: [
      { path: "01-employees", title: "Employee List" },
      { path: "02-timecards", title: "Time Cards" },
      { path: "03-schedule", title: "Shift Scheduler" },
    ],
  },
  {
    path: "07-reports",
    title: "Reports & Analytics",
    icon: "chart-column",
    pages: [
      { path: "01-sales-summary", title: "Sales Summary" },
      { path: "02-sales-trends", title: "Sales Trends" },
      { path: "03-category-sales", title: "Category Sales" },
      { path: "04-item-sales", title: "Item Performance" },
      { path: "05-payments", title: "Payment Methods" },
      { path: "06-discounts", title: "Discounts & Voids" },
      { path: "07-cash-drawer", title: "Cash Drawer Activity" },
      { path: "08-z-read", title: "Z-Read (End of Day)" },
      { path: "09-export", title: "Custom Export" },
    ],
  },
  {
    path: "08-payments",
    title: "Payment Settings",
    icon: "credit-card",
    pages: [
      { path: "01-methods", title: "Methods (Cash/GCash)", screen: { screen: "PaymentMethods" } },
      { path: "02-qr-setup", title: "QR Setup", screen: { screen: "QrSetup" } },
      { path: "03-terminals", title: "Terminal Settings" },
    ],
  },
  {
    path: "09-kiosk",
    title: "Self-Order Kiosk",
    icon: "tablet-smartphone",
    pages: [
      { path: "01-settings", title: "Kiosk Settings", screen: { screen: "KioskSettings" } },
      { path: "02-menu", title: "Menu Visibility", screen: { screen: "MenuVisibility" } },
      { path: "03-screensaver", title: "Screen Saver / Ads", screen: { screen: "Screensaver" } },
      { path: "04-security", title: "Security PIN", screen: { screen: "KioskSecurity" } },
    ],
  },
  {
    path: "10-system",
    title: "System Health",
    icon: "cpu",
    pages: [
      { path: "01-backup", title: "Backup & Restore", screen: { screen: "BackupRestore" } },
      { path: "02-sync", title: "Cloud Sync Status" },
      { path: "03-logs", title: "Device Logs" },
      { path: "04-notifications", title: "Notifications", screen: { screen: "Notifications" } },
    ],
  },
  {
    path: "11-settings",
    title: "Settings",
    icon: "settings",
    pages: [
      { path: "01-store", title: "Store Profile", screen: { screen: "StoreProfile" } },
      { path: "02-devices", title: "Devices & Printers" },
      { path: "03-receipts", title: "Receipt Design", screen: { screen: "ReceiptDesign" } },
      { path: "04-roles", title: "Roles & Permissions" },
      { path: "07-docs", title: "Documentation", screen: { screen: "Documentation" } },
      { path: "08-appearance", title: "Appearance & Theme", screen: { screen: "Appearance" } },
    ],
  },
];

const SERVICE_TABLE: GroupRow[] = [
  { path: "", title: "Checkout (POS)", icon: "monitor-play", screen: { screen: "Checkout" } },
  {
    path: "02-kiosk",
    title: "Kiosk Orders",
    icon: "chef-hat",
    menuAtFirstPage: true,
    pages: [
      {
        path: "01-queue",
        title: "Incoming Queue",
        screen: { screen: "KioskQueue", mode: "queue", title: "Incoming Kiosk Queue", statuses: ["queued", "accepted", "preparing", "ready"] },
      },
      {
        path: "02-history",
        title: "Completed / Served",
        screen: { screen: "KioskQueue", mode: "history", title: "Completed / Served Kiosk Orders", statuses: ["served", "cancelled"] },
      },
    ],
  },
  {
    path: "03-transactions",
    title: "Transactions",
    icon: "receipt",
    pages: [
      {
        path: "01-history",
        title: "History",
        screen: {
          screen: "TransactionHistory",
          title: "Service Terminal History",
          description: "Review completed payments before returns and refund processing.",
          limit: 300,
        },
      },
      {
        path: "02-reprint",
        title: "Reprint Receipt",
        screen: {
          screen: "TransactionHistory",
          title: "Receipt Reprint",
          description: "Select any completed sale and print a fresh customer copy.",
          limit: 300,
          reprint: true,
        },
      },
    ],
  },
  {
    path: "04-customers",
    title: "Customers",
    icon: "users",
    pages: [
      { path: "01-search", title: "Search / Add" },
      { path: "02-loyalty", title: "Check Points" },
    ],
  },
  {
    path: "05-orders",
    title: "Orders",
    icon: "file-text",
    pages: [
      { path: "01-drafts", title: "Drafts / Held", screen: { screen: "HeldOrders" } },
      { path: "02-pickup", title: "Online Pickup", screen: { screen: "PickupOrders" } },
    ],
  },
  {
    path: "06-returns",
    title: "Returns",
    icon: "rotate-ccw",
    pages: [
      { path: "01-refund", title: "Process Refund", screen: { screen: "Refund" } },
      { path: "02-exchange", title: "Exchange", screen: { screen: "Exchange" } },
    ],
  },
  {
    path: "07-cash",
    title: "Cash Management",
    icon: "banknote",
    pages: [
      { path: "01-payout", title: "Pay In / Pay Out", screen: { screen: "CashMovements" } },
      { path: "02-count", title: "Cash Count", screen: { screen: "CashCount" } },
    ],
  },
  {
    path: "08-shift",
    title: "Shift",
    icon: "clock",
    pages: [
      { path: "01-clock", title: "Clock In / Out" },
      { path: "02-x-read", title: "X-Read (Shift Report)" },
      { path: "03-close", title: "Close Register" },
    ],
  },
  {
    path: "09-settings",
    title: "Settings",
    icon: "settings",
    pages: [{ path: "01-appearance", title: "Appearance & Theme", screen: { screen: "Appearance" } }],
  },
];

export function roleRoot(role: Role): string {
  return role === "OWNER" ? OWNER_ROOT : SERVICE_ROOT;
}

export function routeTable(role: Role): GroupRow[] {
  return role === "OWNER" ? OWNER_TABLE : SERVICE_TABLE;
}

/** The address of a path below a role's root (the empty path is the root itself). */
export function roleUrl(role: Role, path: string): string {
  return path === "" ? roleRoot(role) : `${roleRoot(role)}/${path}`;
}

/** A page's path below the role's root. */
export function pagePath(group: GroupRow, page: PageRow): string {
  return `${group.path}/${page.path}`;
}

/** The kiosk queue's page, whose menu entry shows when orders wait. */
export const KIOSK_QUEUE_URL = roleUrl("SERVICE", "02-kiosk/01-queue");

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

/** A group's own page or the redirect to its first page, then its pages (a page without a screen shows its copy). */
function routesOf(role: Role): RoleRoute[] {
  const placeholders = role === "OWNER" ? OWNER_PLACEHOLDERS : SERVICE_PLACEHOLDERS;
  const pageTarget = (path: string, screen: ScreenRef | undefined): RouteTarget => {
    if (screen) return { kind: "screen", ref: screen };
    const info = placeholders[path];
    return info ? { kind: "placeholder", info } : { kind: "under-construction" };
  };
  return routeTable(role).flatMap((group) => {
    const pages = group.pages ?? [];
    const own: RoleRoute =
      pages.length > 0
        ? { path: group.path, target: { kind: "redirect", to: roleUrl(role, pagePath(group, pages[0])) } }
        : { path: group.path, target: pageTarget(group.path, group.screen) };
    return [own, ...pages.map((page) => ({ path: pagePath(group, page), target: pageTarget(pagePath(group, page), page.screen) }))];
  });
}

export const OWNER_ROUTES: RoleRoute[] = routesOf("OWNER");
export const SERVICE_ROUTES: RoleRoute[] = routesOf("SERVICE");

export function routesFor(role: Role): RoleRoute[] {
  return role === "OWNER" ? OWNER_ROUTES : SERVICE_ROUTES;
}

/** What a path below a role's root shows; paths that no route names show the under-construction page. */
export function resolveRolePath(role: Role, path: string): RouteTarget {
  const relative = path.replace(/^\/+|\/+$/g, "");
  return routesFor(role).find((route) => route.path === relative)?.target ?? { kind: "under-construction" };
}
