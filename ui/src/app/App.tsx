// The root of the interface: crash screen and theme around the intro, the loading counter and the application.
// The first frame needs only the intro (or the counter), so the application is a chunk of its own: fetched
// right after that frame is on screen, and ready long before the intro leaves.
import { lazy, Suspense, useEffect } from "react";
import { CrashScreen } from "./CrashScreen";
import { IntroSplash, LoadingCounter, useIntro } from "./intro";
import { ThemeProvider } from "../shared/theme";

let workspaceChunk: Promise<typeof import("./Workspace")> | undefined;
function loadWorkspace() {
  workspaceChunk ??= import("./Workspace");
  return workspaceChunk;
}

const Workspace = lazy(() => loadWorkspace().then((m) => ({ default: m.Workspace })));

/** Starts fetching the application once the first frame has been drawn. */
function useWorkspaceAfterFirstFrame() {
  useEffect(() => {
    let timer: number | undefined;
    const frame = window.requestAnimationFrame(() => {
      timer = window.setTimeout(() => void loadWorkspace(), 0);
    });
    return () => {
      window.cancelAnimationFrame(frame);
      if (timer !== undefined) window.clearTimeout(timer);
    };
  }, []);
}

function Application() {
  const { phase, left } = useIntro();
  useWorkspaceAfterFirstFrame();
  return (
    <>
      {phase === "done" ? null : <IntroSplash leaving={phase === "leaving"} onLeft={left} />}
      {phase === "playing" ? null : (
        <>
          <LoadingCounter />
          <Suspense fallback={null}>
            <Workspace />
          </Suspense>
        </>
      )}
    </>
  );
}

export function App() {
  return (
    <CrashScreen>
      <ThemeProvider defaultTheme="light" storageKey="korvane-theme">
        <Application />
      </ThemeProvider>
    </CrashScreen>
  );
}
