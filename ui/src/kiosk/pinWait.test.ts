import { describe, expect, it } from "vitest";
import { pinThrottledText } from "./pinWait";

describe("pinThrottledText", () => {
  it.each([
    [null, "Too many PIN attempts. Wait a few minutes and try again."],
    [0, "Too many PIN attempts. Wait a few minutes and try again."],
    [0.2, "Too many PIN attempts. Wait 1 second and try again."],
    [45, "Too many PIN attempts. Wait 45 seconds and try again."],
    [60, "Too many PIN attempts. Wait 1 minute and try again."],
    [61, "Too many PIN attempts. Wait 2 minutes and try again."],
    [299, "Too many PIN attempts. Wait 5 minutes and try again."],
  ])("after %s seconds", (seconds, text) => {
    expect(pinThrottledText(seconds)).toBe(text);
  });
});
