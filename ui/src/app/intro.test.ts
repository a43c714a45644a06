import { describe, expect, it } from "vitest";
import { crashLogText } from "./CrashScreen";
import { nextCount } from "./intro";

describe("loading counter", () => {
  it.each([
    [0, 0, 5],
    [0, 0.9999, 19],
    [50, 0.5, 62],
    [95, 0.9999, 100],
    [100, 0, 100],
  ])("from %i with random %f goes to %i", (count, random, next) => {
    expect(nextCount(count, () => random)).toBe(next);
  });
});

describe("crash log", () => {
  it("holds the message and the component stack", () => {
    expect(crashLogText(new Error("boom"), "\n    at Chooser")).toBe("Error: boom\n\nStack: \n    at Chooser");
  });
});
