import { describe, expect, it } from "vitest";
import { cn } from "./cn";

describe("cn", () => {
  it.each([
    // base classes, the caller's classes, what stays
    ["h-9 px-3 text-sm", "h-14 text-center text-2xl", "px-3 h-14 text-center text-2xl"],
    ["bg-primary text-primary-foreground hover:bg-primary/90", "bg-neutral-900 text-white", "hover:bg-primary/90 bg-neutral-900 text-white"],
    ["p-6 pt-0", "flex p-6", "flex p-6"],
    ["h-9 w-full", "w-32", "h-9 w-32"],
    ["rounded-md border", "border-dashed border-2", "rounded-md border-dashed border-2"],
    ["justify-start", "justify-center", "justify-center"],
  ])("%s + %s", (base, extra, merged) => {
    expect(cn(base, extra)).toBe(merged);
  });

  it("skips empty values", () => {
    expect(cn("a", false, null, undefined, "", "b")).toBe("a b");
  });
});
