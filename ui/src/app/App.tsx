// The root of the interface: crash screen, theme, tooltips, then the application and the toast area.
import { AnimatePresence } from "motion/react";
import { Tooltip } from "radix-ui";
import { BrowserRouter, Navigate, Route, Routes } from "react-router";
import { CrashScreen } from "./CrashScreen";
import { IntroSplash, LoadingCounter, useIntro } from "./intro";
import { ThemeProvider } from "./theme";
import { Toaster } from "./Toaster";
import { TerminalChooserScreen } from "./chooser/TerminalChooserScreen";
import { RoleLayout } from "./layout/RoleLayout";
import { RouteTargetView } from "./screens";
import { routesFor } from "./routes";
import { OWNER_ROOT, SERVICE_ROOT, type Role } from "./menus";
import { KioskScreen } from "../kiosk";
import { UnderConstructionPage } from "./layout/UnderConstructionPage";

function roleRoutes(role: Role) {
  return (
    <>
      {routesFor(role).map((route) =>
        route.path === "" ? (
          <Route key="index" index element={<RouteTargetView target={route.target} />} />
        ) : (
          <Route key={route.path} path={route.path} element={<RouteTargetView target={route.target} />} />
        ),
      )}
      <Route path="*" element={<UnderConstructionPage />} />
    </>
  );
}

export function AppRoutes() {
  return (
    <Routes>
      <Route path="/" element={<Navigate to="/login" replace />} />
      <Route path="/login" element={<TerminalChooserScreen />} />
      <Route path="/kiosk" element={<KioskScreen />} />
      <Route path={OWNER_ROOT} element={<RoleLayout role="OWNER" />}>
        {roleRoutes("OWNER")}
      </Route>
      <Route path={SERVICE_ROOT} element={<RoleLayout role="SERVICE" />}>
        {roleRoutes("SERVICE")}
      </Route>
      <Route path="*" element={null} />
    </Routes>
  );
}

function Application() {
  const { introShowing } = useIntro();
  return (
    <>
      <AnimatePresence>{introShowing ? <IntroSplash key="intro" /> : null}</AnimatePresence>
      {introShowing ? null : (
        <>
          <LoadingCounter />
          <BrowserRouter>
            <AppRoutes />
          </BrowserRouter>
        </>
      )}
    </>
  );
}

export function App() {
  return (
    <CrashScreen>
      <ThemeProvider defaultTheme="light" storageKey="korvane-theme">
        <Tooltip.Provider delayDuration={0}>
          <Application />
          <Toaster />
        </Tooltip.Provider>
      </ThemeProvider>
    </CrashScreen>
  );
}
