import { describe, expect, it } from "vitest";
import { effectiveTheme } from "./theme";

describe("stored theme", () => {
  it.each([
    ["light", "light"],
    ["dark", "dark"],
    ["system", "system"],
    ["solarized", "solarized"],
    ["high-contrast", "high-contrast"],
    ["dark mode", "light"],
    ["", "light"],
    [" dark", "light"],
    ["a\tb", "light"],
  ])("%j is applied as %j", (stored, applied) => {
    expect(effectiveTheme(stored)).toBe(applied);
  });
});
