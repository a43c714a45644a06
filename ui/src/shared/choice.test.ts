import { describe, expect, it } from "vitest";
import { followChoice } from "./choice";

describe("the chosen row after a load", () => {
  it.each<[string, number | null, number[], number | null]>([
    ["keeps a choice that is still listed", 4, [5, 4], 4],
    ["moves to the first row when the chosen one left", 3, [5, 4], 5],
    ["chooses the first when nothing was chosen", null, [4], 4],
    ["clears when nothing is listed", 4, [], null],
    ["stays empty when nothing is listed", null, [], null],
  ])("%s", (_name, current, listed, next) => {
    expect(followChoice(current, listed.map((id) => ({ id })))).toBe(next);
  });
});
