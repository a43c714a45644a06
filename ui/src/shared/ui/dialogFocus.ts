// Where focus goes when a dialog opens and closes. A dialog opens on its first field, or on the dialog itself
// when it has none, never on a button that Enter would press unseen ("Close", the corner close button); when it
// closes, focus goes back to what opened it.
import { useRef } from "react";

const FIELDS = [
  "input:not([type=hidden]):not([disabled])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "[role=combobox]:not([disabled])",
  "[data-autofocus]",
].join(",");

function firstField(content: HTMLElement): HTMLElement | null {
  for (const element of content.querySelectorAll<HTMLElement>(FIELDS)) {
    if (element.getClientRects().length > 0) return element;
  }
  return null;
}

/**
 * The handlers of a Radix dialog's content: `onOpenAutoFocus` and `onCloseAutoFocus`. With `keepOpenFocus` the
 * dialog keeps Radix's own first focus (a confirm dialog's first button is "Cancel").
 */
export function useDialogFocus({ keepOpenFocus = false }: { keepOpenFocus?: boolean } = {}) {
  const opener = useRef<HTMLElement | null>(null);
  return {
    onOpenAutoFocus: (event: Event) => {
      // Focus has not moved yet: what holds it opened the dialog.
      opener.current = document.activeElement instanceof HTMLElement ? document.activeElement : null;
      const content = event.currentTarget;
      if (keepOpenFocus || !(content instanceof HTMLElement)) return;
      event.preventDefault();
      const field = firstField(content);
      if (!field) {
        content.focus({ preventScroll: true });
        return;
      }
      field.focus({ preventScroll: true });
      if (field instanceof HTMLInputElement && ["text", "search", ""].includes(field.type)) field.select();
    },
    onCloseAutoFocus: (event: Event) => {
      const back = opener.current;
      opener.current = null;
      if (back && back.isConnected && back !== document.body) {
        event.preventDefault();
        back.focus({ preventScroll: true });
      }
    },
  };
}
