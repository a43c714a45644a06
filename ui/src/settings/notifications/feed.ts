// The store's notification feed: a small interface of ours in front of whatever source serves it, the mapping
// of its documents into cache entries, and the sync that hands them to the back end.
import type { CachedNotification, CachedNotificationInput } from "../../api/types";

/** One feed document: its id and its fields as the source answered them. */
export interface FeedDocument {
  id: string;
  fields: Record<string, unknown>;
}

/** A source of the feed: one read of every notification document of a business. */
export interface NotificationFeed {
  readNotifications(businessToken: string): Promise<FeedDocument[]>;
}

function textOr(value: unknown, fallback: string): string {
  return typeof value === "string" && value.trim() !== "" ? value.trim() : fallback;
}

/** A feed document as a cache entry; missing or blank texts take their defaults. */
export function mapFeedDocument(document: FeedDocument, now: Date): CachedNotificationInput {
  const { fields } = document;
  return {
    id: document.id,
    title: textOr(fields.title, "System notice"),
    message: textOr(fields.message, "No message body was supplied."),
    level: textOr(fields.level, "info"),
    audience: textOr(fields.audience, "owner"),
    sent_at: textOr(fields.sentAt, now.toISOString()),
    metadata_json: JSON.stringify(fields),
  };
}

/**
 * Reads the business's feed and caches what it holds. Without a token nothing is read; an empty feed stores
 * nothing. Answers the entries handed to the back end.
 */
export async function syncCloudNotifications(
  businessToken: string,
  feed: NotificationFeed,
  upsert: (entries: CachedNotificationInput[]) => Promise<unknown>,
  now: () => Date = () => new Date(),
): Promise<CachedNotificationInput[]> {
  if (businessToken === "") return [];
  const documents = await feed.readNotifications(businessToken);
  const entries = documents.map((document) => mapFeedDocument(document, now()));
  if (entries.length > 0) await upsert(entries);
  return entries;
}

export type NotificationFilter = "all" | "unread" | "read";

export function notificationCounts(list: readonly CachedNotification[]) {
  const unread = list.filter((entry) => !entry.is_read).length;
  return { all: list.length, unread, read: list.length - unread };
}

export function filterNotifications(list: readonly CachedNotification[], filter: NotificationFilter): CachedNotification[] {
  if (filter === "unread") return list.filter((entry) => !entry.is_read);
  if (filter === "read") return list.filter((entry) => entry.is_read);
  return [...list];
}

export type LevelTone = "red" | "amber" | "green" | "blue";

export function levelTone(level: string): LevelTone {
  const key = level.trim().toLowerCase();
  if (key === "critical" || key === "error") return "red";
  if (key === "warning") return "amber";
  if (key === "success") return "green";
  return "blue";
}
