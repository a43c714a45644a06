// The dashboard sidebar's two role menus, made from the route table, and how the menu behaves.
import { pagePath, roleUrl, routeTable, type MenuIcon, type Role } from "./routes";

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

/** A role's menu: its groups in table order, each with its pages. */
function menuOf(role: Role): MenuEntry[] {
  return routeTable(role).map((group) => {
    const items = (group.pages ?? []).map((page) => ({ title: page.title, url: roleUrl(role, pagePath(group, page)) }));
    const url = group.menuAtFirstPage && items.length > 0 ? items[0].url : roleUrl(role, group.path);
    return items.length > 0 ? { title: group.title, url, icon: group.icon, items } : { title: group.title, url, icon: group.icon };
  });
}

export const OWNER_MENU: MenuEntry[] = menuOf("OWNER");
export const SERVICE_MENU: MenuEntry[] = menuOf("SERVICE");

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
