// The secure kiosk's hold on the window. Once the kiosk is opened with its PIN it holds the page until it is left
// with the PIN: the router shows nothing but the kiosk's address (history steps and address changes come back to
// it), and the desktop window is told, so that it refuses reloads, loads and its own history steps. The hold is
// kept in the tab's session storage, so a document loaded again in the same tab resumes it.
import { useSyncExternalStore } from "react";

const STORAGE_KEY = "korvane-kiosk-lock";
const listeners = new Set<() => void>();

interface LockHandler {
  postMessage(locked: boolean): unknown;
}

function windowHandler(): LockHandler | undefined {
  if (typeof window === "undefined") return undefined;
  const handlers = window.webkit?.messageHandlers as Record<string, LockHandler | undefined> | undefined;
  return handlers?.korvaneKioskLock;
}

function tellWindow(locked: boolean) {
  try {
    void windowHandler()?.postMessage(locked);
  } catch (error) {
    console.error("Failed to tell the window about the kiosk lock", error);
  }
}

function read(): string | null {
  try {
    const path = sessionStorage.getItem(STORAGE_KEY);
    return path !== null && path.startsWith("/kiosk") ? path : null;
  } catch {
    return null;
  }
}

let current: string | null = typeof window === "undefined" ? null : read();
if (current !== null) tellWindow(true);

function change(next: string | null) {
  current = next;
  try {
    if (next === null) sessionStorage.removeItem(STORAGE_KEY);
    else sessionStorage.setItem(STORAGE_KEY, next);
  } catch (error) {
    console.error("Failed to store the kiosk lock", error);
  }
  tellWindow(next !== null);
  for (const listener of listeners) listener();
}

/** The kiosk address (path and query) the page is held to, or null. */
export function kioskLockPath(): string | null {
  return current;
}

/** The kiosk at `path` (its path and query) takes the page: call it only after a true PIN check. */
export function lockToKiosk(path: string) {
  change(path);
}

/** Gives the page back: call it only after a true PIN check. */
export function releaseKioskLock() {
  change(null);
}

export function useKioskLock(): string | null {
  return useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    kioskLockPath,
    () => null,
  );
}
