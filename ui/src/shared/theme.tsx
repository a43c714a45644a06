// The theme setting (light, dark or the system's), kept in the webview's local storage.
import { createContext, useContext, useEffect, useState, type ReactNode } from "react";

export type Theme = "light" | "dark" | "system";
export const THEME_STORAGE_KEY = "korvane-theme";

interface ThemeContextValue {
  theme: string;
  setTheme: (theme: string) => void;
}

const ThemeContext = createContext<ThemeContextValue>({ theme: "system", setTheme: () => {} });

function readStoredTheme(key: string, fallback: string): string {
  try {
    return window.localStorage.getItem(key) ?? fallback;
  } catch {
    return fallback;
  }
}

/** A text the root element can wear as one class: no blanks, nothing empty. */
export function isClassName(value: string): boolean {
  return /^-?[_a-zA-Z][_a-zA-Z0-9-]*$/.test(value);
}

/**
 * The theme to apply: the setting itself when it can be a class name, else the default (a stored value with a
 * blank would make the class list throw at every start).
 */
export function effectiveTheme(theme: string, fallback: string = "light"): string {
  return isClassName(theme) ? theme : fallback;
}

/** Puts the theme on the root element: its class and its colour scheme. */
export function applyTheme(setting: string, root: HTMLElement = document.documentElement, fallback = "light"): void {
  const theme = effectiveTheme(setting, fallback);
  root.classList.remove("light", "dark");
  if (theme === "system") {
    const resolved = window.matchMedia("(prefers-color-scheme: dark)").matches ? "dark" : "light";
    root.classList.add(resolved);
    root.style.colorScheme = resolved;
    return;
  }
  root.classList.add(theme);
  root.style.colorScheme = theme === "dark" ? "dark" : "light";
}

export function ThemeProvider({
  children,
  defaultTheme = "light",
  storageKey = THEME_STORAGE_KEY,
}: {
  children: ReactNode;
  defaultTheme?: Theme;
  storageKey?: string;
}) {
  const [theme, setThemeState] = useState<string>(() => readStoredTheme(storageKey, defaultTheme));

  useEffect(() => {
    applyTheme(theme, document.documentElement, defaultTheme);
  }, [theme, defaultTheme]);

  const setTheme = (next: string) => {
    try {
      window.localStorage.setItem(storageKey, next);
    } catch {
      // Storage refused: the choice still applies for this window.
    }
    setThemeState(next);
  };

  return <ThemeContext.Provider value={{ theme, setTheme }}>{children}</ThemeContext.Provider>;
}

export function useTheme(): ThemeContextValue {
  return useContext(ThemeContext);
}
