import { describe, expect, it } from "vitest";
import type { CachedNotification, CachedNotificationInput } from "../../api/types";
import {
  filterNotifications,
  levelTone,
  mapFeedDocument,
  notificationCounts,
  syncCloudNotifications,
  type FeedDocument,
  type NotificationFeed,
} from "./feed";

const NOW = new Date("2026-01-05T08:30:00.123Z");

/** A feed held in memory, recording which businesses were read. */
function localFeed(documents: FeedDocument[]): NotificationFeed & { reads: string[] } {
  const reads: string[] = [];
  return {
    reads,
    async readNotifications(token) {
      reads.push(token);
      return documents;
    },
  };
}

describe("feed documents as cache entries", () => {
  it("takes trimmed texts and keeps every field in the metadata", () => {
    const fields = { title: " Update ", message: "Version 2 is out", level: "notice", audience: "all", sentAt: "2026-01-04T10:00:00Z", extra: 3 };
    expect(mapFeedDocument({ id: "n-1", fields }, NOW)).toEqual({
      id: "n-1",
      title: "Update",
      message: "Version 2 is out",
      level: "notice",
      audience: "all",
      sent_at: "2026-01-04T10:00:00Z",
      metadata_json: JSON.stringify(fields),
    });
  });

  it.each([
    ["missing", {}],
    ["blank", { title: "  ", message: "", level: " ", audience: "", sentAt: "   " }],
    ["not text", { title: 5, message: null, level: true, audience: ["x"], sentAt: { seconds: 1 } }],
  ])("gives the defaults for %s fields", (_name, fields) => {
    expect(mapFeedDocument({ id: "n-2", fields }, NOW)).toMatchObject({
      title: "System notice",
      message: "No message body was supplied.",
      level: "info",
      audience: "owner",
      sent_at: "2026-01-05T08:30:00.123Z",
    });
  });
});

describe("syncCloudNotifications", () => {
  it("reads nothing without a business token", async () => {
    const feed = localFeed([{ id: "a", fields: {} }]);
    const upserts: CachedNotificationInput[][] = [];
    expect(await syncCloudNotifications("", feed, async (e) => upserts.push(e))).toEqual([]);
    expect(feed.reads).toEqual([]);
    expect(upserts).toEqual([]);
  });

  it("stores nothing for an empty feed", async () => {
    const feed = localFeed([]);
    const upserts: CachedNotificationInput[][] = [];
    expect(await syncCloudNotifications("biz-1", feed, async (e) => upserts.push(e))).toEqual([]);
    expect(feed.reads).toEqual(["biz-1"]);
    expect(upserts).toEqual([]);
  });

  it("hands the mapped entries over in the order read, in one call", async () => {
    const feed = localFeed([
      { id: "b", fields: { title: "B" } },
      { id: "a", fields: { title: "A" } },
    ]);
    const upserts: CachedNotificationInput[][] = [];
    await syncCloudNotifications("biz-1", feed, async (e) => upserts.push(e), () => NOW);
    expect(upserts.map((call) => call.map((e) => e.id))).toEqual([["b", "a"]]);
  });

  it("passes a failed read on", async () => {
    const feed: NotificationFeed = { readNotifications: () => Promise.reject(new Error("offline")) };
    await expect(syncCloudNotifications("biz-1", feed, async () => null)).rejects.toThrow("offline");
  });
});

describe("the list", () => {
  const entry = (id: string, is_read: boolean) => ({ id, is_read }) as CachedNotification;
  const list = [entry("a", false), entry("b", true), entry("c", false)];

  it("counts and filters in the loaded order", () => {
    expect(notificationCounts(list)).toEqual({ all: 3, unread: 2, read: 1 });
    expect(filterNotifications(list, "unread").map((e) => e.id)).toEqual(["a", "c"]);
    expect(filterNotifications(list, "read").map((e) => e.id)).toEqual(["b"]);
    expect(filterNotifications(list, "all").map((e) => e.id)).toEqual(["a", "b", "c"]);
  });

  it.each([
    ["critical", "red"],
    [" Error ", "red"],
    ["WARNING", "amber"],
    ["success", "green"],
    ["notice", "blue"],
    ["", "blue"],
  ])("level %j is %s", (level, tone) => {
    expect(levelTone(level)).toBe(tone);
  });
});
