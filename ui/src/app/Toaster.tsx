// The toast area, coloured by kind, following the theme setting. In the dashboards the toasts stand in the right
// end of the header bar, which holds nothing: clear of the page's title (at the bar's left and below it), of a
// dialog's title (a dialog of the usual width, 32 rem, ends left of the toasts) and of the buttons a press leaves
// the pointer on, as sonner holds a toast while the pointer rests on it. The kiosk's header keeps its buttons at
// the right, so there they stand at the top centre, between the shop's name and those buttons.
import { CircleCheck, Info, LoaderCircle, OctagonX, TriangleAlert } from "lucide-react";
import { useCallback, useEffect, useSyncExternalStore } from "react";
import { Toaster as Sonner, toast } from "sonner";
import { useTheme } from "../shared/theme";

/** What the toast area needs of the app's router: the path shown, and word when it changes. */
export interface PathSource {
  state: { location: { pathname: string } };
  subscribe(listener: () => void): () => void;
}

/** The toasts' width and their room to the window's top and right edges, in px: one line of text stays
 * inside the 64 px header bar, two lines end above the page's title. */
const TOAST_WIDTH = 320;
const OFFSET = { top: 6, right: 16 };

/** The desktop window tells the page when it could not save a file that the page downloaded. */
export const DOWNLOAD_FAILED_EVENT = "korvane-download-failed";

export function Toaster({ router }: { router: PathSource }) {
  const { theme } = useTheme();
  const subscribe = useCallback((listener: () => void) => router.subscribe(listener), [router]);
  const kiosk = useSyncExternalStore(subscribe, () => router.state.location.pathname.startsWith("/kiosk"));
  useEffect(() => {
    const onFailed = (event: Event) => {
      const message = (event as CustomEvent<{ message?: unknown }>).detail?.message;
      if (typeof message === "string" && message !== "") toast.error(message);
    };
    window.addEventListener(DOWNLOAD_FAILED_EVENT, onFailed);
    return () => window.removeEventListener(DOWNLOAD_FAILED_EVENT, onFailed);
  }, []);
  const sonnerTheme = theme === "dark" || theme === "light" ? theme : "system";
  return (
    <Sonner
      position={kiosk ? "top-center" : "top-right"}
      offset={OFFSET}
      theme={sonnerTheme}
      richColors
      icons={{
        success: <CircleCheck className="size-4" />,
        info: <Info className="size-4" />,
        warning: <TriangleAlert className="size-4" />,
        error: <OctagonX className="size-4" />,
        loading: <LoaderCircle className="size-4 animate-spin" />,
      }}
      style={
        {
          "--width": `${TOAST_WIDTH}px`,
          "--normal-bg": "var(--popover)",
          "--normal-text": "var(--popover-foreground)",
          "--normal-border": "var(--border)",
          "--border-radius": "var(--radius)",
        } as React.CSSProperties
      }
    />
  );
}
