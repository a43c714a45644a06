import { describe, expect, it } from "vitest";
import { OWNER_MENU, SERVICE_MENU, displayStoreName, groupNeedsAttention, initiallyOpenGroups, pageTitle } from "./menus";
import { OWNER_PLACEHOLDERS, SERVICE_PLACEHOLDERS } from "./placeholders";
import { OWNER_ROUTES, SERVICE_ROUTES, resolveRolePath, type Role } from "./routes";

describe("route table", () => {
  it.each([
    ["OWNER", "09-kiosk", { kind: "redirect", to: "/owner-dashboard/09-kiosk/01-settings" }],
    ["OWNER", "02-orders", { kind: "redirect", to: "/owner-dashboard/02-orders/01-history" }],
    ["OWNER", "11-settings", { kind: "redirect", to: "/owner-dashboard/11-settings/01-store" }],
    ["SERVICE", "02-kiosk", { kind: "redirect", to: "/service-terminal/02-kiosk/01-queue" }],
    ["SERVICE", "09-settings", { kind: "redirect", to: "/service-terminal/09-settings/01-appearance" }],
    ["OWNER", "no-such/page", { kind: "under-construction" }],
    ["SERVICE", "02-kiosk/03-nothing", { kind: "under-construction" }],
  ] as Array<[Role, string, unknown]>)("%s %j -> %j", (role, path, target) => {
    expect(resolveRolePath(role, path)).toEqual(target);
  });

  it.each([
    ["OWNER", "", { screen: "OwnerHome" }],
    ["OWNER", "02-orders/01-history", { screen: "TransactionHistory", title: "Owner Transaction History", limit: 500 }],
    ["OWNER", "11-settings/08-appearance", { screen: "Appearance" }],
    ["SERVICE", "", { screen: "Checkout" }],
    [
      "SERVICE",
      "02-kiosk/02-history",
      { screen: "KioskQueue", mode: "history", title: "Completed / Served Kiosk Orders", statuses: ["served", "cancelled"] },
    ],
    [
      "SERVICE",
      "03-transactions/02-reprint",
      {
        screen: "TransactionHistory",
        title: "Receipt Reprint",
        description: "Select any completed sale and print a fresh customer copy.",
        limit: 300,
        reprint: true,
      },
    ],
  ] as Array<[Role, string, unknown]>)("%s %j mounts %j", (role, path, ref) => {
    expect(resolveRolePath(role, path)).toEqual({ kind: "screen", ref });
  });

  it("gives the placeholder page its own title where it differs from the menu", () => {
    const target = resolveRolePath("OWNER", "07-reports/05-payments");
    expect(target.kind).toBe("placeholder");
    if (target.kind === "placeholder") {
      expect(target.info.title).toBe("Payment Methods Report");
      expect(target.info.section).toBe("Reports & Analytics");
    }
    expect(pageTitle("OWNER", "/owner-dashboard/07-reports/05-payments")).toBe("Payment Methods");
  });

  it.each([
    ["OWNER", OWNER_MENU, "/owner-dashboard/"],
    ["SERVICE", SERVICE_MENU, "/service-terminal/"],
  ] as const)("every %s menu entry leads to a route, never to the under-construction page", (role, menu, root) => {
    for (const group of menu) {
      for (const url of [group.url, ...(group.items ?? []).map((item) => item.url)]) {
        const relative = url === root.slice(0, -1) ? "" : url.slice(root.length);
        expect(resolveRolePath(role, relative).kind, url).not.toBe("under-construction");
      }
    }
  });

  it.each([
    ["OWNER", OWNER_PLACEHOLDERS],
    ["SERVICE", SERVICE_PLACEHOLDERS],
  ] as const)("shows every %s placeholder copy on a page of the table", (role, copy) => {
    for (const path of Object.keys(copy)) expect(resolveRolePath(role, path), path).toEqual({ kind: "placeholder", info: copy[path] });
  });

  it("names each path once", () => {
    for (const routes of [OWNER_ROUTES, SERVICE_ROUTES]) {
      const paths = routes.map((route) => route.path);
      expect(new Set(paths).size).toBe(paths.length);
    }
  });
});

describe("menus", () => {
  it.each([
    ["OWNER", "/owner-dashboard", "Dashboard"],
    ["OWNER", "/owner-dashboard/03-inventory/02-counts", "Stock Counting"],
    ["OWNER", "/owner-dashboard/nowhere", "Owner Dashboard"],
    ["SERVICE", "/service-terminal/02-kiosk/01-queue", "Incoming Queue"],
    ["SERVICE", "/service-terminal", "Checkout (POS)"],
    ["SERVICE", "/service-terminal/99-x", "Service Terminal"],
  ] as Array<[Role, string, string]>)("%s header at %s reads %j", (role, path, title) => {
    expect(pageTitle(role, path)).toBe(title);
  });

  it("opens the first group and the group of the page entered on", () => {
    expect([...initiallyOpenGroups("OWNER", "/owner-dashboard/03-inventory/02-counts")]).toEqual([
      "/owner-dashboard",
      "/owner-dashboard/03-inventory",
    ]);
    expect([...initiallyOpenGroups("SERVICE", "/service-terminal")]).toEqual(["/service-terminal"]);
  });

  it("puts the attention dot on the kiosk group through its queue item", () => {
    const urls = new Set(["/service-terminal/02-kiosk/01-queue"]);
    const flagged = SERVICE_MENU.filter((group) => groupNeedsAttention(group, urls)).map((group) => group.title);
    expect(flagged).toEqual(["Kiosk Orders"]);
  });

  it.each([
    ["Korvane Coffee and Spare Parts", "Korvane Coffee and Spare Parts"],
    ["Korvane Coffee and Spare Parts Center", "KCASPC"],
    ["the  quick brown fox jumps over", "TQBFJO"],
    ["  one two three four five six seven ", "OTTFFSS"],
    ["Corner Store", "Corner Store"],
  ])("shows store name %j as %j", (name, shown) => {
    expect(displayStoreName(name)).toBe(shown);
  });
});
