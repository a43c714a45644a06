import { afterEach, describe, expect, it, vi } from "vitest";

const getCheckoutItemsByIds = vi.fn();
vi.mock("../api/commands", () => ({ getCheckoutItemsByIds: (...args: unknown[]) => getCheckoutItemsByIds(...args) }));
const { checkoutItemsOfOrder } = await import("./catalogPages");

afterEach(() => getCheckoutItemsByIds.mockReset());

const orderOf = (ids: number[]) =>
  JSON.stringify({ lines: ids.map((item_id) => ({ item_id, item_name: `Item ${item_id}`, quantity: 1, unit_price: 5 })) });

describe("checkoutItemsOfOrder", () => {
  it.each([
    ["no readable lines", "not json", []],
    ["each item once", orderOf([4, 2, 4]), [[4, 2]]],
    ["at most 500 ids an answer", orderOf(Array.from({ length: 501 }, (_, i) => i + 1)), [
      Array.from({ length: 500 }, (_, i) => i + 1),
      [501],
    ]],
  ])("%s", async (_name, orderJson, batches) => {
    getCheckoutItemsByIds.mockImplementation(async (ids: number[]) => ids.map((id) => ({ id })));
    const items = await checkoutItemsOfOrder(orderJson);
    expect(getCheckoutItemsByIds.mock.calls).toEqual(batches.map((ids) => [ids]));
    expect(items.map((item) => item.id)).toEqual(batches.flat());
  });
});
