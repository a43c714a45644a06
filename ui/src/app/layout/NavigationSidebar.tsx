// The dashboards' navigation: store block, role menu with attention dots, and the user card.
import { useState, type ReactNode } from "react";
import { Link, useLocation, useNavigate } from "react-router";
import { Dialog, DropdownMenu, Tooltip } from "radix-ui";
import {
  Banknote,
  ChartColumn,
  ChefHat,
  ChevronRight,
  ClipboardList,
  Clock,
  Cpu,
  CreditCard,
  FileText,
  LayoutDashboard,
  LogOut,
  MonitorPlay,
  PackageSearch,
  Receipt,
  RotateCcw,
  Settings,
  ShoppingBag,
  Store,
  TabletSmartphone,
  Tags,
  User,
  Users,
  type LucideIcon,
} from "lucide-react";
import { cn } from "../../shared/ui/cn";
import { displayStoreName, groupNeedsAttention, initiallyOpenGroups, type MenuEntry } from "../menus";
import type { MenuIcon, Role } from "../routes";

const ICONS: Record<MenuIcon, LucideIcon> = {
  dashboard: LayoutDashboard,
  "shopping-bag": ShoppingBag,
  "package-search": PackageSearch,
  tags: Tags,
  users: Users,
  "clipboard-list": ClipboardList,
  "chart-column": ChartColumn,
  "credit-card": CreditCard,
  "tablet-smartphone": TabletSmartphone,
  cpu: Cpu,
  settings: Settings,
  "monitor-play": MonitorPlay,
  "chef-hat": ChefHat,
  receipt: Receipt,
  "file-text": FileText,
  "rotate-ccw": RotateCcw,
  banknote: Banknote,
  clock: Clock,
};

function AttentionDot() {
  return <span aria-label="Needs attention" className="attention-dot ml-auto size-2 shrink-0 rounded-full bg-red-500" />;
}

function WithTooltip({ label, enabled, children }: { label: string; enabled: boolean; children: ReactNode }) {
  if (!enabled) return <>{children}</>;
  return (
    <Tooltip.Root>
      <Tooltip.Trigger asChild>{children}</Tooltip.Trigger>
      <Tooltip.Portal>
        <Tooltip.Content side="right" sideOffset={8} className="z-50 rounded-md bg-primary px-2 py-1 text-xs text-primary-foreground">
          {label}
        </Tooltip.Content>
      </Tooltip.Portal>
    </Tooltip.Root>
  );
}

interface SidebarContentProps {
  storeName: string;
  version: string;
  userName: string;
  userEmail: string;
  menu: MenuEntry[];
  attentionUrls: ReadonlySet<string>;
  role: Role;
  collapsed: boolean;
  isMobile: boolean;
  onNavigate?: () => void;
}

function SidebarContent({
  storeName,
  version,
  userName,
  userEmail,
  menu,
  attentionUrls,
  role,
  collapsed,
  isMobile,
  onNavigate,
}: SidebarContentProps) {
  const location = useLocation();
  const navigate = useNavigate();
  const [openGroups, setOpenGroups] = useState(() => initiallyOpenGroups(role, location.pathname));
  const toggleGroup = (url: string) =>
    setOpenGroups((current) => {
      const next = new Set(current);
      if (next.has(url)) next.delete(url);
      else next.add(url);
      return next;
    });
  const path = location.pathname;
  const tooltips = collapsed && !isMobile;

  const rowClass = (active: boolean) =>
    cn(
      "flex h-9 w-full items-center gap-2 rounded-md px-2 text-sm transition-colors hover:bg-sidebar-accent hover:text-sidebar-accent-foreground",
      active && "bg-sidebar-accent font-semibold text-sidebar-accent-foreground",
      collapsed && !isMobile && "justify-center px-0",
    );

  return (
    <div className="flex h-full flex-col">
      <div className={cn("flex items-center gap-3 p-3", collapsed && !isMobile && "justify-center px-1")}>
        <div className="flex size-9 shrink-0 items-center justify-center rounded-lg bg-neutral-900 text-white dark:bg-white dark:text-neutral-900">
          <Store className="size-5" />
        </div>
        {collapsed && !isMobile ? null : (
          <div className="min-w-0">
            <div className="truncate text-lg leading-tight font-bold" data-testid="sidebar-store-name">
              {displayStoreName(storeName)}
            </div>
            <div className="text-xs text-muted-foreground">v {version}</div>
          </div>
        )}
      </div>

      <nav aria-label="Main menu" className="flex-1 overflow-y-auto px-2 py-2">
        {collapsed && !isMobile ? null : (
          <div className="px-2 pb-2 text-xs font-medium text-muted-foreground">Menu</div>
        )}
        <ul className="space-y-0.5">
          {menu.map((group) => {
            const Icon = ICONS[group.icon];
            const attention = groupNeedsAttention(group, attentionUrls);
            const open = openGroups.has(group.url);
            const showText = !(collapsed && !isMobile);
            if (!group.items || group.items.length === 0) {
              return (
                <li key={group.url}>
                  <WithTooltip label={group.title} enabled={tooltips}>
                    <Link to={group.url} onClick={onNavigate} className={rowClass(path === group.url)} aria-label={showText ? undefined : group.title}>
                      <Icon className="size-4 shrink-0" />
                      {showText ? <span className="truncate">{group.title}</span> : null}
                      {attention ? <AttentionDot /> : null}
                    </Link>
                  </WithTooltip>
                </li>
              );
            }
            if (tooltips) {
              // Collapsed to icons: the group's icon opens its pages as a menu beside the rail.
              return (
                <li key={group.url}>
                  <DropdownMenu.Root>
                    <WithTooltip label={group.title} enabled>
                      <DropdownMenu.Trigger asChild>
                        <button type="button" aria-label={group.title} className={rowClass(path === group.url)}>
                          <Icon className="size-4 shrink-0" />
                          {attention ? <AttentionDot /> : null}
                        </button>
                      </DropdownMenu.Trigger>
                    </WithTooltip>
                    <DropdownMenu.Portal>
                      <DropdownMenu.Content
                        side="right"
                        align="start"
                        sideOffset={8}
                        className="z-50 min-w-52 rounded-lg border bg-popover p-1 text-popover-foreground shadow-lg"
                      >
                        <DropdownMenu.Label className="px-2 py-1.5 text-xs font-medium text-muted-foreground">
                          {group.title}
                        </DropdownMenu.Label>
                        {group.items.map((item) => (
                          <DropdownMenu.Item key={item.url} asChild>
                            <Link
                              to={item.url}
                              aria-current={path === item.url ? "page" : undefined}
                              className={cn(
                                "flex cursor-pointer items-center gap-2 rounded-md px-2 py-1.5 text-sm outline-none focus:bg-accent focus:text-accent-foreground",
                                path === item.url && "font-semibold",
                              )}
                            >
                              <span className="truncate">{item.title}</span>
                              {attentionUrls.has(item.url) ? <AttentionDot /> : null}
                            </Link>
                          </DropdownMenu.Item>
                        ))}
                      </DropdownMenu.Content>
                    </DropdownMenu.Portal>
                  </DropdownMenu.Root>
                </li>
              );
            }
            return (
              <li key={group.url}>
                <WithTooltip label={group.title} enabled={tooltips}>
                  <button
                    type="button"
                    aria-expanded={open}
                    aria-label={showText ? undefined : group.title}
                    onClick={() => toggleGroup(group.url)}
                    className={rowClass(path === group.url)}
                  >
                    <Icon className="size-4 shrink-0" />
                    {showText ? <span className="truncate">{group.title}</span> : null}
                    {attention ? <AttentionDot /> : null}
                    {showText ? (
                      <ChevronRight
                        className={cn("size-4 shrink-0 transition-transform", !attention && "ml-auto", open && "rotate-90")}
                      />
                    ) : null}
                  </button>
                </WithTooltip>
                {open && showText ? (
                  <ul className="mt-0.5 ml-4 space-y-0.5 border-l pl-2">
                    {group.items.map((item) => (
                      <li key={item.url}>
                        <Link
                          to={item.url}
                          onClick={onNavigate}
                          aria-current={path === item.url ? "page" : undefined}
                          className={cn(
                            "flex h-8 items-center gap-2 rounded-md px-2 text-sm text-sidebar-foreground/80 hover:bg-sidebar-accent hover:text-sidebar-accent-foreground",
                            path === item.url && "bg-sidebar-accent font-medium text-sidebar-accent-foreground",
                          )}
                        >
                          <span className="truncate">{item.title}</span>
                          {attentionUrls.has(item.url) ? <AttentionDot /> : null}
                        </Link>
                      </li>
                    ))}
                  </ul>
                ) : null}
              </li>
            );
          })}
        </ul>
      </nav>

      <div className="border-t p-2">
        <DropdownMenu.Root>
          <DropdownMenu.Trigger asChild>
            <button
              type="button"
              aria-label="User menu"
              className={cn(
                "flex w-full items-center gap-2 rounded-md p-2 text-left hover:bg-sidebar-accent",
                collapsed && !isMobile && "justify-center p-1",
              )}
            >
              <span className="flex size-8 shrink-0 items-center justify-center rounded-lg bg-muted">
                <User className="size-4" />
              </span>
              {collapsed && !isMobile ? null : (
                <span className="min-w-0">
                  <span className="block truncate text-sm font-medium">{userName}</span>
                  <span className="block truncate text-xs text-muted-foreground">{userEmail}</span>
                </span>
              )}
            </button>
          </DropdownMenu.Trigger>
          <DropdownMenu.Portal>
            <DropdownMenu.Content
              side={isMobile ? "bottom" : "right"}
              align="end"
              sideOffset={6}
              className="z-50 min-w-56 rounded-lg border bg-popover p-1 text-popover-foreground shadow-lg"
            >
              <div className="flex items-center gap-2 p-2">
                <span className="flex size-8 items-center justify-center rounded-lg bg-muted">
                  <User className="size-4" />
                </span>
                <span className="min-w-0">
                  <span className="block truncate text-sm font-medium">{userName}</span>
                  <span className="block truncate text-xs text-muted-foreground">{userEmail}</span>
                </span>
              </div>
              <DropdownMenu.Separator className="my-1 h-px bg-border" />
              <DropdownMenu.Item
                onSelect={() => navigate("/login")}
                className="flex cursor-pointer items-center gap-2 rounded-md px-2 py-1.5 text-sm text-red-600 outline-none focus:bg-red-50 dark:focus:bg-red-950"
              >
                <LogOut className="size-4" /> Return to Terminal Selector
              </DropdownMenu.Item>
            </DropdownMenu.Content>
          </DropdownMenu.Portal>
        </DropdownMenu.Root>
      </div>
    </div>
  );
}

export interface NavigationSidebarProps extends Omit<SidebarContentProps, "collapsed" | "onNavigate"> {
  open: boolean;
  openMobile: boolean;
  onOpenMobileChange: (open: boolean) => void;
  onToggle: () => void;
}

export function NavigationSidebar(props: NavigationSidebarProps) {
  const { open, openMobile, onOpenMobileChange, onToggle, isMobile, ...content } = props;
  if (isMobile) {
    return (
      <Dialog.Root open={openMobile} onOpenChange={onOpenMobileChange}>
        <Dialog.Portal>
          <Dialog.Overlay className="sheet-backdrop fixed inset-0 z-40 bg-black/50" />
          <Dialog.Content
            aria-describedby={undefined}
            className="sheet-left fixed inset-y-0 left-0 z-50 w-72 bg-sidebar text-sidebar-foreground shadow-xl"
          >
            <Dialog.Title className="sr-only">Navigation</Dialog.Title>
            <SidebarContent {...content} isMobile collapsed={false} onNavigate={() => onOpenMobileChange(false)} />
          </Dialog.Content>
        </Dialog.Portal>
      </Dialog.Root>
    );
  }
  return (
    <aside
      data-state={open ? "expanded" : "collapsed"}
      className={cn(
        "relative h-full shrink-0 border-r bg-sidebar text-sidebar-foreground transition-[width] duration-200",
        open ? "w-64" : "w-12",
      )}
    >
      <SidebarContent {...content} isMobile={false} collapsed={!open} />
      <Tooltip.Root>
        <Tooltip.Trigger asChild>
          <button
            type="button"
            aria-label="Toggle Sidebar"
            tabIndex={-1}
            onClick={onToggle}
            className="absolute inset-y-0 -right-2 z-20 w-4 cursor-ew-resize after:absolute after:inset-y-0 after:left-1/2 after:w-0.5 hover:after:bg-sidebar-border"
          />
        </Tooltip.Trigger>
        <Tooltip.Portal>
          <Tooltip.Content side="right" className="z-50 rounded-md bg-primary px-2 py-1 text-xs text-primary-foreground">
            Toggle Sidebar
          </Tooltip.Content>
        </Tooltip.Portal>
      </Tooltip.Root>
    </aside>
  );
}
