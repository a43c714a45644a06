// The toast area: top centre, coloured by kind, following the theme setting.
import { CircleCheck, Info, LoaderCircle, OctagonX, TriangleAlert } from "lucide-react";
import { useEffect } from "react";
import { Toaster as Sonner, toast } from "sonner";
import { useTheme } from "../shared/theme";

/** The desktop window tells the page when it could not save a file that the page downloaded. */
export const DOWNLOAD_FAILED_EVENT = "korvane-download-failed";

export function Toaster() {
  const { theme } = useTheme();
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
      position="top-center"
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
          "--normal-bg": "var(--popover)",
          "--normal-text": "var(--popover-foreground)",
          "--normal-border": "var(--border)",
          "--border-radius": "var(--radius)",
        } as React.CSSProperties
      }
    />
  );
}
