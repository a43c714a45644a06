// The two role menus of the dashboard sidebar and the pages that stand in for workflows not built yet.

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

export interface MenuItem {
  title: string;
  url: string;
}

export interface MenuEntry {
  title: string;
  url: string;
  icon: MenuIcon;
  items?: MenuItem[];
}

export const OWNER_ROOT = "/owner-dashboard";
export const SERVICE_ROOT = "/service-terminal";
export const KIOSK_QUEUE_URL = "/service-terminal/02-kiosk/01-queue";

const o = (path: string) => `${OWNER_ROOT}/${path}`;
const s = (path: string) => `${SERVICE_ROOT}/${path}`;

export const OWNER_MENU: MenuEntry[] = [
  { title: "Dashboard", url: OWNER_ROOT, icon: "dashboard" },
  {
    title: "Orders & Sales",
    url: o("02-orders"),
    icon: "shopping-bag",
    items: [
      { title: "Transaction History", url: o("02-orders/01-history") },
      { title: "Refunds & Returns", url: o("02-orders/02-refunds") },
      { title: "Draft / Saved Carts", url: o("02-orders/03-drafts") },
    ],
  },
  {
    title: "Inventory",
    url: o("03-inventory"),
    icon: "package-search",
    items: [
      { title: "Item Library", url: o("03-inventory/01-items") },
      { title: "Stock Counting", url: o("03-inventory/02-counts") },
      { title: "Purchase Orders (PO)", url: o("03-inventory/03-purchase-orders") },
      { title: "Suppliers", url: o("03-inventory/04-suppliers") },
      { title: "Low Stock Alerts", url: o("03-inventory/05-alerts") },
    ],
  },
  {
    title: "Catalog",
    url: o("04-catalog"),
    icon: "tags",
    items: [
      { title: "Categories", url: o("04-catalog/01-categories") },
      { title: "Modifiers / Add-ons", url: o("04-catalog/02-modifiers") },
      { title: "Discounts & Promos", url: o("04-catalog/03-discounts") },
      { title: "Taxes & Fees", url: o("04-catalog/04-taxes") },
    ],
  },
  {
    title: "Customers (CRM)",
    url: o("05-customers"),
    icon: "users",
    items: [
      { title: "Customer Directory", url: o("05-customers/01-list") },
      { title: "Loyalty Program", url: o("05-customers/02-loyalty") },
      { title: "Feedback", url: o("05-customers/03-feedback") },
    ],
  },
  {
    title: "Staff & Payroll",
    url: o("06-team"),
    icon: "clipboard-list",
    items: [
      { title: "Employee List", url: o("06-team/01-employees") },
      { title: "Time Cards", url: o("06-team/02-timecards") },
      { title: "Shift Scheduler", url: o("06-team/03-schedule") },
    ],
  },
  {
    title: "Reports & Analytics",
    url: o("07-reports"),
    icon: "chart-column",
    items: [
      { title: "Sales Summary", url: o("07-reports/01-sales-summary") },
      { title: "Sales Trends", url: o("07-reports/02-sales-trends") },
      { title: "Category Sales", url: o("07-reports/03-category-sales") },
      { title: "Item Performance", url: o("07-reports/04-item-sales") },
      { title: "Payment Methods", url: o("07-reports/05-payments") },
      { title: "Discounts & Voids", url: o("07-reports/06-discounts") },
      { title: "Cash Drawer Activity", url: o("07-reports/07-cash-drawer") },
      { title: "Z-Read (End of Day)", url: o("07-reports/08-z-read") },
      { title: "Custom Export", url: o("07-reports/09-export") },
    ],
  },
  {
    title: "Payment Settings",
    url: o("08-payments"),
    icon: "credit-card",
    items: [
      { title: "Methods (Cash/GCash)", url: o("08-payments/01-methods") },
      { title: "QR Setup", url: o("08-payments/02-qr-setup") },
      { title: "Terminal Settings", url: o("08-payments/03-terminals") },
    ],
  },
  {
    title: "Self-Order Kiosk",
    url: o("09-kiosk"),
    icon: "tablet-smartphone",
    items: [
      { title: "Kiosk Settings", url: o("09-kiosk/01-settings") },
      { title: "Menu Visibility", url: o("09-kiosk/02-menu") },
      { title: "Screen Saver / Ads", url: o("09-kiosk/03-screensaver") },
      { title: "Security PIN", url: o("09-kiosk/04-security") },
    ],
  },
  {
    title: "System Health",
    url: o("10-system"),
    icon: "cpu",
    items: [
      { title: "Backup & Restore", url: o("10-system/01-backup") },
      { title: "Cloud Sync Status", url: o("10-system/02-sync") },
      { title: "Device Logs", url: o("10-system/03-logs") },
      { title: "Notifications", url: o("10-system/04-notifications") },
    ],
  },
  {
    title: "Settings",
    url: o("11-settings"),
    icon: "settings",
    items: [
      { title: "Store Profile", url: o("11-settings/01-store") },
      { title: "Devices & Printers", url: o("11-settings/02-devices") },
      { title: "Receipt Design", url: o("11-settings/03-receipts") },
      { title: "Roles & Permissions", url: o("11-settings/04-roles") },
      { title: "Documentation", url: o("11-settings/07-docs") },
      { title: "Appearance & Theme", url: o("11-settings/08-appearance") },
    ],
  },
];

export const SERVICE_MENU: MenuEntry[] = [
  { title: "Checkout (POS)", url: SERVICE_ROOT, icon: "monitor-play" },
  {
    title: "Kiosk Orders",
    url: KIOSK_QUEUE_URL,
    icon: "chef-hat",
    items: [
      { title: "Incoming Queue", url: KIOSK_QUEUE_URL },
      { title: "Completed / Served", url: s("02-kiosk/02-history") },
    ],
  },
  {
    title: "Transactions",
    url: s("03-transactions"),
    icon: "receipt",
    items: [
      { title: "History", url: s("03-transactions/01-history") },
      { title: "Reprint Receipt", url: s("03-transactions/02-reprint") },
    ],
  },
  {
    title: "Customers",
    url: s("04-customers"),
    icon: "users",
    items: [
      { title: "Search / Add", url: s("04-customers/01-search") },
      { title: "Check Points", url: s("04-customers/02-loyalty") },
    ],
  },
  {
    title: "Orders",
    url: s("05-orders"),
    icon: "file-text",
    items: [
      { title: "Drafts / Held", url: s("05-orders/01-drafts") },
      { title: "Online Pickup", url: s("05-orders/02-pickup") },
    ],
  },
  {
    title: "Returns",
    url: s("06-returns"),
    icon: "rotate-ccw",
    items: [
      { title: "Process Refund", url: s("06-returns/01-refund") },
      { title: "Exchange", url: s("06-returns/02-exchange") },
    ],
  },
  {
    title: "Cash Management",
    url: s("07-cash"),
    icon: "banknote",
    items: [
      { title: "Pay In / Pay Out", url: s("07-cash/01-payout") },
      { title: "Cash Count", url: s("07-cash/02-count") },
    ],
  },
  {
    title: "Shift",
    url: s("08-shift"),
    icon: "clock",
    items: [
      { title: "Clock In / Out", url: s("08-shift/01-clock") },
      { title: "X-Read (Shift Report)", url: s("08-shift/02-x-read") },
      { title: "Close Register", url: s("08-shift/03-close") },
    ],
  },
  {
    title: "Settings",
    url: s("09-settings"),
    icon: "settings",
    items: [{ title: "Appearance & Theme", url: s("09-settings/01-appearance") }],
  },
];

export function menuFor(role: Role): MenuEntry[] {
  return role === "OWNER" ? OWNER_MENU : SERVICE_MENU;
}

/** The header title: the role's own name, then the last menu group or item whose url is the path. */
export function pageTitle(role: Role, path: string): string {
  let title = role === "OWNER" ? "Owner Dashboard" : "Service Terminal";
  for (const group of menuFor(role)) {
    if (group.url === path) title = group.title;
    for (const item of group.items ?? []) {
      if (item.url === path) title = item.title;
    }
  }
  return title;
}

/** Groups that start open: the first group, and those holding the page on which the layout was entered. */
export function initiallyOpenGroups(role: Role, path: string): Set<string> {
  const menu = menuFor(role);
  const open = new Set<string>();
  menu.forEach((group, index) => {
    if (index === 0 || (group.items ?? []).some((item) => item.url === path)) open.add(group.url);
  });
  return open;
}

/** Whether a group shows the attention dot: its own url or one of its items' urls wants attention. */
export function groupNeedsAttention(group: MenuEntry, attentionUrls: ReadonlySet<string>): boolean {
  return attentionUrls.has(group.url) || (group.items ?? []).some((item) => attentionUrls.has(item.url));
}

/** The sidebar's store name: six or more words become their upper-cased initials. */
export function displayStoreName(name: string): string {
  const words = name.trim().split(/\s+/).filter((word) => word !== "");
  if (words.length >= 6) return words.map((word) => word[0].toUpperCase()).join("");
  return name;
}

export interface PlaceholderInfo {
  title: string;
  section: string;
  description: string;
  goal: string;
}

/** Pages that hold a place in the menu until their workflow exists; keyed by the path below the role's root. */
export const OWNER_PLACEHOLDERS: Record<string, PlaceholderInfo> = {
  "02-orders/02-refunds": {
    title: "Refunds & Returns",
    section: "Orders & Sales",
    description: "Manage refund approvals, return reasons, and payment reversals in one queue.",
    goal: "Faster, traceable refunds",
  },
  "02-orders/03-drafts": {
    title: "Draft / Saved Carts",
    section: "Orders & Sales",
    description: "Store unfinished orders, resume them fast, and keep cashier flow organized.",
    goal: "No lost carts",
  },
  "05-customers/01-list": {
    title: "Customer Directory",
    section: "Customers",
    description: "Browse customer profiles, purchase history, and linked contact records.",
    goal: "Know every regular",
  },
  "05-customers/02-loyalty": {
    title: "Loyalty Program",
    section: "Customers",
    description: "Track points, rewards, redemptions, and loyalty tier rules.",
    goal: "Reward repeat visits",
  },
  "05-customers/03-feedback": {
    title: "Customer Feedback",
    section: "Customers",
    description: "Review submitted comments, ratings, and service follow-up items.",
    goal: "Close every follow-up",
  },
  "06-team/01-employees": {
    title: "Employee List",
    section: "Staff & Payroll",
    description: "Manage staff records, role assignments, and active employee access.",
    goal: "Clear staff records",
  },
  "06-team/02-timecards": {
    title: "Time Cards",
    section: "Staff & Payroll",
    description: "Review daily attendance, late entries, and worked hours before payroll.",
    goal: "Accurate worked hours",
  },
  "06-team/03-schedule": {
    title: "Shift Scheduler",
    section: "Staff & Payroll",
    description: "Plan team shifts, assign coverage, and prevent schedule conflicts.",
    goal: "Every shift covered",
  },
  "07-reports/01-sales-summary": {
    title: "Sales Summary",
    section: "Reports & Analytics",
    description: "See top-level sales totals, ticket averages, and transaction counts.",
    goal: "Totals at a glance",
  },
  "07-reports/02-sales-trends": {
    title: "Sales Trends",
    section: "Reports & Analytics",
    description: "Compare sales movement across days, weeks, and seasonal periods.",
    goal: "Spot the busy periods",
  },
  "07-reports/03-category-sales": {
    title: "Category Sales",
    section: "Reports & Analytics",
    description: "Analyze which categories are driving revenue and where demand is shifting.",
    goal: "See what sells",
  },
  "07-reports/04-item-sales": {
    title: "Item Performance",
    section: "Reports & Analytics",
    description: "Track best sellers, slow movers, and profit opportunities by item.",
    goal: "Stock the winners",
  },
  "07-reports/05-payments": {
    title: "Payment Methods Report",
    section: "Reports & Analytics",
    description: "Break down sales by cash, QR, transfer, and other payment channels.",
    goal: "Reconcile every channel",
  },
  "07-reports/06-discounts": {
    title: "Discounts & Voids",
    section: "Reports & Analytics",
    description: "Audit discount usage, waived amounts, and void-related loss points.",
    goal: "Plug revenue leaks",
  },
  "07-reports/07-cash-drawer": {
    title: "Cash Drawer Activity",
    section: "Reports & Analytics",
    description: "Review cash in, cash out, drawer events, and accountability checks.",
    goal: "A drawer that balances",
  },
  "07-reports/08-z-read": {
    title: "Z-Read (End of Day)",
    section: "Reports & Analytics",
    description: "Prepare end-of-day balancing with totals, drawers, and shift closures.",
    goal: "A clean day close",
  },
  "07-reports/09-export": {
    title: "Custom Export",
    section: "Reports & Analytics",
    description: "Build export-ready datasets for accountants, owners, and audits.",
    goal: "Audit-ready data",
  },
  "08-payments/03-terminals": {
    title: "Terminal Settings",
    section: "Payment Settings",
    description: "Configure payment terminals, station assignments, and settlement behavior.",
    goal: "Terminals set up once",
  },
  "10-system/02-sync": {
    title: "Cloud Sync Status",
    section: "System Health",
    description: "Monitor upload queues, remote sync checks, and local-cloud data status.",
    goal: "Data always in step",
  },
  "10-system/03-logs": {
    title: "Device Logs",
    section: "System Health",
    description: "Inspect terminal events, error traces, and operational device records.",
    goal: "Faults found fast",
  },
  "11-settings/02-devices": {
    title: "Devices & Printers",
    section: "Settings",
    description: "Map terminals, printers, and station-specific hardware preferences.",
    goal: "Hardware mapped per station",
  },
  "11-settings/04-roles": {
    title: "Roles & Permissions",
    section: "Settings",
    description: "Control role access, approval permissions, and restricted workflows.",
    goal: "The right access for each role",
  },
};

export const SERVICE_PLACEHOLDERS: Record<string, PlaceholderInfo> = {
  "04-customers/01-search": {
    title: "Customer Search / Add",
    section: "Customers",
    description: "Search existing customers, register new profiles, and link orders quickly.",
    goal: "Customers linked in seconds",
  },
  "04-customers/02-loyalty": {
    title: "Check Points",
    section: "Customers",
    description: "Review customer points, redemptions, and reward eligibility at checkout.",
    goal: "Points checked at the counter",
  },
  "08-shift/01-clock": {
    title: "Clock In / Out",
    section: "Shift",
    description: "Start and end cashier shifts with attendance and accountability records.",
    goal: "Every shift on record",
  },
  "08-shift/02-x-read": {
    title: "X-Read (Shift Report)",
    section: "Shift",
    description: "Generate a current-shift summary without closing the register.",
    goal: "Mid-shift totals on demand",
  },
  "08-shift/03-close": {
    title: "Close Register",
    section: "Shift",
    description: "Complete shift closure, reconcile counts, and lock the register safely.",
    goal: "A register closed cleanly",
  },
};
