import { describe, expect, it } from "vitest";
import { assetAt, idleDelayMs, playList, rotationMs } from "./screensaver";

describe("screensaver timing", () => {
  it.each([
    [2, 5000], [0, 30000], [undefined, 30000], [30, 30000], [6, 6000], [Number.NaN, 30000],
  ])("idle %s waits %i ms", (seconds, ms) => {
    expect(idleDelayMs(seconds)).toBe(ms);
  });
  it.each([
    [1, 3000], [0, 8000], [null, 8000], [12, 12000],
  ])("rotation %s shows each asset %i ms", (seconds, ms) => {
    expect(rotationMs(seconds)).toBe(ms);
  });
});

describe("play list", () => {
  const ad = (id: string) => ({ id, kind: "text", name: id, payload: id });
  it.each([
    ["Harbor Lane Cafe", "Harbor Lane Cafe"],
    ["  Harbor Lane Cafe ", "Harbor Lane Cafe"],
    ["Loading...", "Korvane Store"],
    ["LOADING...", "Korvane Store"],
    ["   ", "Korvane Store"],
  ])("without assets shows the brand text for store name %j", (store, payload) => {
    expect(playList({ assets: [] }, store)).toEqual([{ id: "brand-fallback", kind: "text", name: "Brand Screen Saver", payload }]);
  });
  it("keeps configured assets in order and wraps positions", () => {
    const list = playList({ assets: [ad("a"), ad("b"), ad("c")] }, "Shop");
    expect([0, 1, 2, 3, 7].map((p) => assetAt(list, p)?.id)).toEqual(["a", "b", "c", "a", "b"]);
    expect(assetAt([], 3)).toBeUndefined();
  });
});
