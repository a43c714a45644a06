// The copy of the pages that hold a place in the menu until their workflow exists.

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
