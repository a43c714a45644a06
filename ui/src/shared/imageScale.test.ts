import { describe, expect, it } from "vitest";
import { scaledPictureType, storedPictureSize } from "./imageScale";

describe("picture size before storing", () => {
  it.each([
    // Within the limit: kept as it is.
    [{ width: 1600, height: 1200 }, { width: 1600, height: 1200 }],
    [{ width: 800, height: 1600 }, { width: 800, height: 1600 }],
    [{ width: 10, height: 10 }, { width: 10, height: 10 }],
    // Longest side over the limit: scaled to 1600 on that side, the ratio kept.
    [{ width: 4032, height: 3024 }, { width: 1600, height: 1200 }],
    [{ width: 3024, height: 4032 }, { width: 1200, height: 1600 }],
    [{ width: 1601, height: 1601 }, { width: 1600, height: 1600 }],
    [{ width: 6000, height: 2 }, { width: 1600, height: 1 }],
    [{ width: 20000, height: 1 }, { width: 1600, height: 1 }],
  ])("%j is stored as %j", (size, stored) => {
    expect(storedPictureSize(size)).toEqual(stored);
  });

  it.each([
    ["image/jpeg", "image/jpeg"],
    ["IMAGE/JPG", "image/jpeg"],
    ["image/png", "image/png"],
    ["image/webp", "image/png"],
    ["", "image/png"],
  ])("a scaled %j picture is written as %s", (source, written) => {
    expect(scaledPictureType(source)).toBe(written);
  });
});
