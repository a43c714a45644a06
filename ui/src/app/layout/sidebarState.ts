// The sidebar's expanded state, recorded on every change (the sidebar always starts expanded). It goes into the
// cookie sidebar_state; where the page cannot keep cookies (the desktop window's own app:// pages have no cookie
// store) the same record goes into the page's local storage, with the cookie's lifetime.
export const SIDEBAR_COOKIE = "sidebar_state";
export const SIDEBAR_COOKIE_MAX_AGE = 60 * 60 * 24 * 7;
export const MOBILE_BREAKPOINT = 768;

export function sidebarCookie(open: boolean): string {
  return `${SIDEBAR_COOKIE}=${open}; path=/; max-age=${SIDEBAR_COOKIE_MAX_AGE}`;
}

export interface StoredSidebarState {
  value: "true" | "false";
  /** Milliseconds since the epoch after which the record no longer counts. */
  expires: number;
}

/** The value of sidebar_state in a cookie header text, or null. */
export function cookieValue(cookies: string, name: string = SIDEBAR_COOKIE): string | null {
  for (const part of cookies.split(";")) {
    const [key, ...rest] = part.trim().split("=");
    if (key === name) return rest.join("=");
  }
  return null;
}

export function recordSidebarState(open: boolean, now: number = Date.now()): void {
  document.cookie = sidebarCookie(open);
  if (cookieValue(document.cookie) === String(open)) return;
  const record: StoredSidebarState = { value: open ? "true" : "false", expires: now + SIDEBAR_COOKIE_MAX_AGE * 1000 };
  try {
    window.localStorage.setItem(SIDEBAR_COOKIE, JSON.stringify(record));
  } catch {
    // No storage either: the state lives as long as the layout.
  }
}
