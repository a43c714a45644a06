import { afterEach, describe, expect, it, vi } from "vitest";
import type { InventoryItem } from "../api";

const getInventoryItemsByIds = vi.fn();
vi.mock("../api/commands", () => ({ getInventoryItemsByIds: (...args: unknown[]) => getInventoryItemsByIds(...args) }));

const { lookUpInventoryItems } = await import("./itemPages");

const item = (id: number, name: string) => ({ id, name }) as InventoryItem;

afterEach(() => getInventoryItemsByIds.mockReset());

describe("looking items up by id", () => {
  it("asks for the ids in batches the back end takes and answers the items in the list's order", async () => {
    const names = new Map([
      [1, "b"],
      [600, "A"],
      [1200, "b"],
    ]);
    getInventoryItemsByIds.mockImplementation(async (ids: number[]) => {
      const items = ids.flatMap((id) => (names.has(id) ? [item(id, names.get(id)!)] : []));
      return { items, total: items.length };
    });
    const ids = Array.from({ length: 1200 }, (_, index) => index + 1);
    const found = await lookUpInventoryItems(ids, false);
    expect(getInventoryItemsByIds.mock.calls.map(([ids, inactive]) => [ids.length, inactive])).toEqual([
      [500, false],
      [500, false],
      [200, false],
    ]);
    expect(found.map((found) => found.id)).toEqual([600, 1, 1200]);
  });

  it("asks once for a few ids, archived ones as asked", async () => {
    getInventoryItemsByIds.mockResolvedValue({ items: [item(4, "Tea")], total: 1 });
    expect(await lookUpInventoryItems([4, 9], true)).toEqual([item(4, "Tea")]);
    expect(getInventoryItemsByIds).toHaveBeenCalledWith([4, 9], true);
  });
});
