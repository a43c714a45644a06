// Where focus goes when a dialog opens and closes, and that it stays inside while the dialog is open. A dialog
// opens on its first field, or on the dialog itself when it has none, never on a button that Enter would press
// unseen ("Close", the corner close button); when it closes, focus goes back to what opened it (or where the
// caller says).
import { useCallback, useRef } from "react";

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
 * Keeps focus inside `content` when the control holding it is disabled or removed (a button that greys out
 * while its work runs): browsers then drop focus to the page's body, out of the dialog and out of the
 * keyboard's reach. Focus goes to the dialog itself and back to the control once it is enabled again.
 * Answers the function that stops watching.
 */
export function keepFocusInside(content: HTMLElement): () => void {
  let lost: HTMLElement | null = null;
  const dropped = () => document.activeElement === null || document.activeElement === document.body;
  const rescue = (from: EventTarget | null) => {
    if (!dropped() || !content.isConnected) return;
    if (from instanceof HTMLElement && content.contains(from) && from !== content) lost = from;
    content.focus({ preventScroll: true });
  };
  const observer = new MutationObserver((mutations) => {
    if (dropped()) {
      rescue(mutations.map((m) => m.target).find((t) => t instanceof HTMLElement && t.matches(":disabled")) ?? null);
      return;
    }
    if (document.activeElement === content && lost && lost.isConnected && !lost.matches(":disabled")) {
      lost.focus({ preventScroll: true });
      lost = null;
    }
  });
  observer.observe(content, { subtree: true, childList: true, attributes: true, attributeFilter: ["disabled"] });
  // Engines differ in when a disabled control lets focus go: look once the focus has settled.
  const onFocusOut = (event: FocusEvent) => {
    if (event.relatedTarget === null) setTimeout(() => rescue(event.target), 0);
  };
  content.addEventListener("focusout", onFocusOut);
  return () => {
    observer.disconnect();
    content.removeEventListener("focusout", onFocusOut);
  };
}

/**
 * The handlers of a Radix dialog's content: `onOpenAutoFocus`, `onCloseAutoFocus` and the `ref` that keeps
 * focus inside. With `keepOpenFocus` the dialog keeps Radix's own first focus (a confirm dialog's first button
 * is "Cancel"); `returnFocus` names where focus goes on closing when not to the opener.
 */
export function useDialogFocus({
  keepOpenFocus = false,
  returnFocus,
}: { keepOpenFocus?: boolean; returnFocus?: () => HTMLElement | null } = {}) {
  const opener = useRef<HTMLElement | null>(null);
  const stop = useRef<(() => void) | null>(null);
  const ref = useCallback((content: HTMLElement | null) => {
    stop.current?.();
    stop.current = content ? keepFocusInside(content) : null;
  }, []);
  return {
    ref,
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
      const chosen = returnFocus?.() ?? null;
      const back = chosen ?? opener.current;
      opener.current = null;
      if (back && back.isConnected && back !== document.body && !back.matches(":disabled")) {
        event.preventDefault();
        back.focus({ preventScroll: true });
      }
    },
  };
}
