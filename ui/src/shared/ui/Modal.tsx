// A modal dialog with a title, a description and a footer of buttons; the body scrolls when it is taller
// than the window and the footer stays in view. Full screen on narrow windows when asked.
import type { ReactNode } from "react";
import { Dialog } from "radix-ui";
import { X } from "lucide-react";
import { cn } from "./cn";
import { useDialogFocus } from "./dialogFocus";

export function Modal({
  open,
  onOpenChange,
  title,
  description,
  children,
  footer,
  className,
  closeButton = true,
  fullScreenOnNarrow = false,
  dismissible = true,
  returnFocus,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: ReactNode;
  description?: ReactNode;
  children?: ReactNode;
  /** The buttons, always in view below the body. A body that keeps its own state and buttons passes its own
   * `ModalBody` and `ModalFooter` as children instead (`footer` "own"). */
  footer?: ReactNode | "own";
  className?: string;
  closeButton?: boolean;
  fullScreenOnNarrow?: boolean;
  /** False: only the dialog's own buttons close it (not Escape or a click outside). */
  dismissible?: boolean;
  /** Where focus goes when the dialog closes, instead of back to what opened it. */
  returnFocus?: () => HTMLElement | null;
}) {
  const focus = useDialogFocus({ returnFocus });
  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/50" />
        <Dialog.Content
          ref={focus.ref}
          onOpenAutoFocus={focus.onOpenAutoFocus}
          onCloseAutoFocus={focus.onCloseAutoFocus}
          onEscapeKeyDown={(event) => {
            if (!dismissible) event.preventDefault();
          }}
          onPointerDownOutside={(event) => {
            if (!dismissible) event.preventDefault();
          }}
          className={cn(
            "fixed top-1/2 left-1/2 z-50 flex outline-none focus-visible:ring-2 focus-visible:ring-ring max-h-[calc(100vh-2rem)] w-[calc(100vw-2rem)] max-w-lg -translate-x-1/2 -translate-y-1/2 flex-col rounded-xl border bg-background shadow-xl",
            fullScreenOnNarrow && "max-sm:h-screen max-sm:max-h-screen max-sm:w-screen max-sm:rounded-none",
            className,
          )}
        >
          <div className="flex items-start justify-between gap-4 border-b px-5 py-4">
            <div className="min-w-0 space-y-1">
              <Dialog.Title className="text-lg font-semibold break-words">{title}</Dialog.Title>
              {description ? (
                <Dialog.Description className="text-sm text-muted-foreground">{description}</Dialog.Description>
              ) : (
                <Dialog.Description className="sr-only">{title}</Dialog.Description>
              )}
            </div>
            {closeButton ? (
              <Dialog.Close
                aria-label="Close dialog"
                className="rounded-md p-1 text-muted-foreground hover:bg-accent focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
              >
                <X className="size-4" />
              </Dialog.Close>
            ) : null}
          </div>
          {footer === "own" ? (
            children
          ) : (
            <>
              <ModalBody>{children}</ModalBody>
              {footer ? <ModalFooter>{footer}</ModalFooter> : null}
            </>
          )}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

/** The dialog's scrolling part. */
export function ModalBody({ children, className }: { children?: ReactNode; className?: string }) {
  return <div className={cn("min-h-0 flex-1 overflow-y-auto px-5 py-4", className)}>{children}</div>;
}

/** The dialog's buttons, below the body and always in view. */
export function ModalFooter({ children, className }: { children?: ReactNode; className?: string }) {
  return <div className={cn("flex shrink-0 flex-wrap justify-end gap-2 border-t px-5 py-3", className)}>{children}</div>;
}
