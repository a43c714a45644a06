// The loading, empty and error states every screen shows the same way.
import type { ReactNode } from "react";
import { LoaderCircle, RefreshCw, TriangleAlert } from "lucide-react";
import { cn } from "./cn";
import { Button } from "./primitives";

export function LoadingState({ text = "Loading...", className }: { text?: string; className?: string }) {
  return (
    <div role="status" className={cn("flex items-center justify-center gap-2 py-10 text-sm text-muted-foreground", className)}>
      <LoaderCircle className="size-4 animate-spin" aria-hidden />
      {text}
    </div>
  );
}

/** A failure that keeps a panel from showing: the error's text and, when given, a retry button. */
export function ErrorState({
  title,
  text,
  onRetry,
  retrying = false,
  className,
}: {
  title?: string;
  text: string;
  onRetry?: () => void;
  retrying?: boolean;
  className?: string;
}) {
  return (
    <div role="alert" className={cn("flex flex-col items-center gap-3 py-8 text-center", className)}>
      <TriangleAlert className="size-6 text-destructive" aria-hidden />
      {title ? <div className="font-semibold">{title}</div> : null}
      <p className="max-w-md text-sm break-words text-muted-foreground">{text}</p>
      {onRetry ? (
        <Button variant="outline" onClick={onRetry} disabled={retrying}>
          <RefreshCw className={cn(retrying && "animate-spin")} /> {retrying ? "Retrying..." : "Retry"}
        </Button>
      ) : null}
    </div>
  );
}

/** One full-width row of a table: its loading or empty text. */
export function TableStatusRow({ columns, children, className }: { columns: number; children: ReactNode; className?: string }) {
  return (
    <tr>
      <td colSpan={columns} className={cn("h-24 p-3 text-center text-sm text-muted-foreground", className)}>
        {children}
      </td>
    </tr>
  );
}
