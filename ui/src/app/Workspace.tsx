// The application behind the intro: data layer, routes and the toast area. A chunk of its own, fetched once
// the intro is on screen (see App.tsx).
import { lazy, Suspense, useEffect, useState } from "react";
import { QueryClientProvider } from "@tanstack/react-query";
import { createBrowserRouter, Navigate, Route, RouterProvider, Routes, useLocation, useNavigate, useRouteError } from "react-router";
import { useKioskLock } from "../shared/kioskLock";
import { createQueryClient } from "../shared/query";
import { Toaster } from "./Toaster";
import { TerminalChooserScreen } from "./chooser/TerminalChooserScreen";
import { RouteTargetView, ScreenView } from "./screens";
import { OWNER_ROOT, routesFor, SERVICE_ROOT, type Role } from "./routes";
import { UnderConstructionPage } from "./layout/UnderConstructionPage";

// The dashboards' frame (sidebar, menus, their widgets) loads when a dashboard is first entered, so the first
// screen, the chooser, loads only what it needs.
const RoleLayout = lazy(() => import("./layout/RoleLayout").then((m) => ({ default: m.RoleLayout })));

// Each route's element is keyed by its path: two routes that show the same screen (the transaction pages, the
// kiosk queue and its history) never share its state, so every page opens fresh.
function roleRoutes(role: Role) {
  return (
    <>
      {routesFor(role).map((route) =>
        route.path === "" ? (
          <Route key="index" index element={<RouteTargetView key="index" target={route.target} />} />
        ) : (
          <Route
            key={route.path}
            path={route.path}
            element={<RouteTargetView key={route.path} target={route.target} />}
          />
        ),
      )}
      <Route path="*" element={<UnderConstructionPage />} />
    </>
  );
}

/**
 * While the secure kiosk holds the page, the kiosk stays on screen whatever the address says, and an address that
 * history or a link moved elsewhere is put back at once.
 */
function useKioskHold(): string | null {
  const held = useKioskLock();
  const location = useLocation();
  const navigate = useNavigate();
  const here = location.pathname + location.search;
  useEffect(() => {
    if (held !== null && here !== held) navigate(held, { replace: true });
  }, [held, here, navigate]);
  return held;
}

export function AppRoutes() {
  const held = useKioskHold();
  return (
    <Routes location={held ?? undefined}>
      <Route path="/" element={<Navigate to="/login" replace />} />
      <Route path="/login" element={<TerminalChooserScreen />} />
      <Route path="/kiosk" element={<ScreenView screenRef={{ screen: "Kiosk" }} />} />
      <Route path={OWNER_ROOT} element={<Suspense fallback={null}><RoleLayout role="OWNER" /></Suspense>}>
        {roleRoutes("OWNER")}
      </Route>
      <Route path={SERVICE_ROOT} element={<Suspense fallback={null}><RoleLayout role="SERVICE" /></Suspense>}>
        {roleRoutes("SERVICE")}
      </Route>
      <Route path="*" element={null} />
    </Routes>
  );
}

/** A screen's render failure goes on to the app's crash screen instead of the router's own error page. */
function PassErrorOn(): never {
  throw useRouteError();
}

// A data router, so that a screen with unsaved changes can hold a navigation and ask first (useBlocker).
const createRouter = () => createBrowserRouter([{ path: "*", element: <AppRoutes />, errorElement: <PassErrorOn /> }]);

export function Workspace() {
  const [queryClient] = useState(createQueryClient);
  const [router] = useState(createRouter);
  return (
    <QueryClientProvider client={queryClient}>
      <RouterProvider router={router} />
      <Toaster router={router} />
    </QueryClientProvider>
  );
}
