import { afterEach, describe, expect, it, vi } from "vitest";
import type { InventoryItem } from "../api";

const listInventoryItems = vi.fn();
vi.mock("../api", () => ({ listInventoryItems: (...args: unknown[]) => listInventoryItems(...args) }));

const { lookUpInventoryItems } = await import("./itemPages");

const item = (id: number, name: string) => ({ id, name }) as InventoryItem;

afterEach(() => listInventoryItems.mockReset());

describe("looking items up by id", () => {
  it("asks for the ids in batches the back end takes and answers the items in the list's order", async () => {
    const names = new Map([
      [1, "b"],
      [600, "A"],
      [1200, "b"],
    ]);
    listInventoryItems.mockImplementation(async (_search, _inactive, { ids }: { ids: number[] }) => {
      const items = ids.flatMap((id) => (names.has(id) ? [item(id, names.get(id)!)] : []));
      return { items, total: items.length };
    });
    const ids = Array.from({ length: 1200 }, (_, index) => index + 1);
    const found = await lookUpInventoryItems(ids, false);
    expect(listInventoryItems.mock.calls.map(([search, inactive, args]) => [search, inactive, args.ids.length])).toEqual([
      [undefined, false, 500],
      [undefined, false, 500],
      [undefined, false, 200],
    ]);
    expect(found.map((found) => found.id)).toEqual([600, 1, 1200]);
  });

  it("asks once for a few ids, archived ones as asked", async () => {
    listInventoryItems.mockResolvedValue({ items: [item(4, "Tea")], total: 1 });
    expect(await lookUpInventoryItems([4, 9], true)).toEqual([item(4, "Tea")]);
    expect(listInventoryItems).toHaveBeenCalledWith(undefined, true, { ids: [4, 9] });
  });
});
