// The shared frame of the owner dashboard and the service terminal.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { Outlet, useLocation } from "react-router";
import { PanelLeft } from "lucide-react";
import { Tooltip } from "radix-ui";
import { APP_VERSION, getAppVersion, getStoreProfile, listKioskOrders, type StoreProfile } from "../../api";
import { Button, Separator } from "../../shared/ui/primitives";
import { menuFor, pageTitle } from "../menus";
import { KIOSK_QUEUE_URL, type Role } from "../routes";
import { NavigationSidebar } from "./NavigationSidebar";
import { MOBILE_BREAKPOINT, recordSidebarState } from "./sidebarState";

export const KIOSK_POLL_MS = 5000;
const PLACEHOLDER_EMAIL = "owner@korvane.local";
const SERVICE_EMAIL = "cashier@korvane.local";

function useIsMobile(): boolean {
  const query = `(max-width: ${MOBILE_BREAKPOINT - 1}px)`;
  const [mobile, setMobile] = useState(() => window.matchMedia(query).matches);
  useEffect(() => {
    const list = window.matchMedia(query);
    const onChange = () => setMobile(list.matches);
    list.addEventListener("change", onChange);
    return () => list.removeEventListener("change", onChange);
  }, [query]);
  return mobile;
}

/** The store profile, fetched again on every move to another page; late answers are dropped. */
function useStoreProfile(pathname: string): StoreProfile | null {
  const [profile, setProfile] = useState<StoreProfile | null>(null);
  useEffect(() => {
    // Cleared when the next load starts or the layout is left: a late answer is then dropped.
    let current = true;
    getStoreProfile()
      .then((answer) => {
        if (current) setProfile(answer);
      })
      .catch((error) => console.error("Failed to load store profile", error));
    return () => {
      current = false;
    };
  }, [pathname]);
  return profile;
}

/** The cashier's queued-kiosk-order check: every 5 seconds while the layout is mounted. */
function useKioskAttention(enabled: boolean): Set<string> {
  const [urls, setUrls] = useState<Set<string>>(() => new Set());
  useEffect(() => {
    if (!enabled) return;
    let mounted = true;
    const poll = () => {
      listKioskOrders(["queued"], 1)
        .then((orders) => {
          if (mounted) setUrls(orders.length > 0 ? new Set([KIOSK_QUEUE_URL]) : new Set());
        })
        .catch((error) => console.error("Failed to check the kiosk queue", error));
    };
    poll();
    const timer = window.setInterval(poll, KIOSK_POLL_MS);
    return () => {
      mounted = false;
      window.clearInterval(timer);
    };
  }, [enabled]);
  return urls;
}

function useAppVersion(): string {
  const [version, setVersion] = useState(APP_VERSION);
  useEffect(() => {
    let mounted = true;
    getAppVersion()
      .then((text) => {
        if (mounted && typeof text === "string") setVersion(text);
      })
      .catch(() => {
        // The built-in version text stays.
      });
    return () => {
      mounted = false;
    };
  }, []);
  return version;
}

/** The page area: a move to another page shows the new page from its top, not at the last page's scroll offset. */
function usePageTopOnMove(pathname: string) {
  const main = useRef<HTMLElement>(null);
  useLayoutEffect(() => {
    main.current?.scrollTo({ top: 0, left: 0 });
  }, [pathname]);
  return main;
}

export function RoleLayout({ role }: { role: Role }) {
  const location = useLocation();
  const main = usePageTopOnMove(location.pathname);
  const profile = useStoreProfile(location.pathname);
  const attentionUrls = useKioskAttention(role === "SERVICE");
  const version = useAppVersion();
  const isMobile = useIsMobile();
  const [open, setOpenState] = useState(true);
  const [openMobile, setOpenMobile] = useState(false);

  const setOpen = useCallback((next: boolean) => {
    setOpenState(next);
    recordSidebarState(next);
  }, []);

  const toggle = useCallback(() => {
    if (isMobile) setOpenMobile((current) => !current);
    else setOpen(!open);
  }, [isMobile, open, setOpen]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key.toLowerCase() === "b" && (event.ctrlKey || event.metaKey)) {
        event.preventDefault();
        toggle();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [toggle]);

  const storeName = profile?.store_name ? profile.store_name : "Loading...";
  const userName = role === "OWNER" ? profile?.owner_name || "Store Owner" : "Cashier / Staff";
  const userEmail = role === "OWNER" ? profile?.email || PLACEHOLDER_EMAIL : SERVICE_EMAIL;

  // Tooltips are only shown inside the dashboards, so their provider (and its positioning code) loads with them.
  return (
    <Tooltip.Provider delayDuration={0}>
      <div className="flex h-full w-full overflow-hidden bg-background">
        <NavigationSidebar
          storeName={storeName}
          version={version}
          userName={userName}
          userEmail={userEmail}
          menu={menuFor(role)}
          attentionUrls={attentionUrls}
          role={role}
          isMobile={isMobile}
          open={open}
          openMobile={openMobile}
          onOpenMobileChange={setOpenMobile}
          onToggle={toggle}
        />
        <div className="flex min-w-0 flex-1 flex-col">
          <header className="flex h-16 shrink-0 items-center gap-2 border-b px-4">
            <Button variant="ghost" size="icon" aria-label="Toggle Sidebar" onClick={toggle}>
              <PanelLeft />
            </Button>
            <Separator orientation="vertical" className="mr-2 h-4" />
            <h2 className="truncate text-base font-semibold" data-testid="page-title">
              {pageTitle(role, location.pathname)}
            </h2>
          </header>
          <main ref={main} className="flex-1 overflow-y-auto p-4 md:p-6">
            <Outlet />
          </main>
        </div>
      </div>
    </Tooltip.Provider>
  );
}
