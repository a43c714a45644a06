import { describe, expect, it } from "vitest";
import { createInFlightGuard } from "./inFlight";

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe("in-flight guard", () => {
  it("refuses a second press while the first write runs, and takes the next one after it ends", async () => {
    const guard = createInFlightGuard();
    const writes: string[] = [];
    const first = deferred<string>();
    const a = guard.run(() => {
      writes.push("first");
      return first.promise;
    });
    // The second press comes before any await has run: it is refused at once.
    const b = guard.run(async () => {
      writes.push("second");
      return "second";
    });
    expect(b).toBeUndefined();
    expect(guard.busy).toBe(true);
    first.resolve("done");
    await expect(a).resolves.toBe("done");
    expect(guard.busy).toBe(false);
    await guard.run(async () => {
      writes.push("third");
    });
    expect(writes).toEqual(["first", "third"]);
  });

  it.each([
    ["a rejected write", () => Promise.reject(new Error("locked"))],
    [
      "a write that throws before its first await",
      () => {
        throw new Error("locked");
      },
    ],
  ])("is free again after %s", async (_name, task) => {
    const guard = createInFlightGuard();
    await expect(guard.run(task as () => Promise<unknown>)).rejects.toThrow("locked");
    expect(guard.busy).toBe(false);
  });
});
