// The owner's cached notifications: read state, mark all read, and the sync from the store's cloud feed.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { toast } from "sonner";
import { BellRing, CheckCheck, RefreshCw } from "lucide-react";
import { markNotificationRead, upsertCachedNotifications } from "../../api";
import { cachedNotificationsQuery, storeProfileQuery } from "../../api/queries";
import type { CachedNotification } from "../../api/types";
import { formatDateTime } from "../../shared/format";
import { cn } from "../../shared/ui/cn";
import { Badge, Button, Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../shared/ui/primitives";
import { PageHeader } from "../../shared/ui/table";
import { useGuardedMutation, useGuardedRowMutation } from "../../shared/mutation";
import { useFailureToast } from "../../shared/query";
import { useDraft } from "../../shared/useDraft";
import { activeNotificationFeed } from "./cloudFeed";
import { filterNotifications, levelTone, notificationCounts, syncCloudNotifications, type NotificationFilter } from "./feed";

const LEVEL_CLASSES = {
  red: "border-red-500/30 bg-red-500/10 text-red-700 dark:text-red-300",
  amber: "border-amber-500/30 bg-amber-500/10 text-amber-700 dark:text-amber-300",
  green: "border-emerald-500/30 bg-emerald-500/10 text-emerald-700 dark:text-emerald-300",
  blue: "border-sky-500/30 bg-sky-500/10 text-sky-700 dark:text-sky-300",
};

const FILTERS: ReadonlyArray<{ key: NotificationFilter; label: string }> = [
  { key: "all", label: "All" },
  { key: "unread", label: "Unread" },
  { key: "read", label: "Read" },
];

export function NotificationsScreen() {
  // The profile holds the business token and the last sync; the cached list is edited in place.
  const profile = useQuery(storeProfileQuery());
  const cached = useQuery(cachedNotificationsQuery());
  // One failure toast for the two loads.
  useFailureToast(
    { error: profile.error ?? cached.error, errorUpdatedAt: Math.max(profile.errorUpdatedAt, cached.errorUpdatedAt) },
    "Failed to load cached notifications.",
    "Failed to load cached notifications.",
  );
  const [list, setList] = useDraft(cached, (data) => data, [] as CachedNotification[]);
  const token = profile.data?.system_token ?? "";
  const lastSync = profile.data?.notifications_last_synced_at ?? null;
  const loading = profile.isPending || cached.isPending;
  const [filter, setFilter] = useState<NotificationFilter>("all");

  const counts = notificationCounts(list);
  const shown = filterNotifications(list, filter);

  // Each notification's press writes on its own (one at a time per notification, the others stay free).
  const marking = useGuardedRowMutation({
    mutationFn: ({ entry, read }: { entry: CachedNotification; read: boolean }) => markNotificationRead(entry.id, read),
    rowOf: ({ entry }) => entry.id,
    // The flag becomes the value sent (not a flip of whatever it is now), so that the list ends where the
    // database is.
    onSuccess: (_answer, { entry, read }) =>
      setList((current) => current.map((item) => (item.id === entry.id ? { ...item, is_read: read } : item))),
    onError: (error) => {
      console.error("Failed to update the local notification state.", error);
      toast.error("Failed to update the local notification state.");
    },
  });
  const toggle = (entry: CachedNotification) => marking.run({ entry, read: !entry.is_read });

  const markingAll = useGuardedMutation({
    mutationFn: async (unread: CachedNotification[]) => {
      const results = await Promise.allSettled(unread.map((entry) => markNotificationRead(entry.id, true)));
      return results.every((result) => result.status === "fulfilled");
    },
    onSuccess: (allMarked) => {
      if (allMarked) {
        setList((current) => current.map((item) => ({ ...item, is_read: true })));
        toast.success("All cached notifications were marked as read.");
        return;
      }
      toast.error("Failed to mark all notifications as read.");
      // Some were marked in the database: show what it now holds.
      void cached.refetch();
    },
  });
  const markAll = () => markingAll.run(list.filter((entry) => !entry.is_read));

  const sync = useGuardedMutation({
    mutationFn: async () => {
      await syncCloudNotifications(token, activeNotificationFeed(), upsertCachedNotifications);
      await Promise.all([profile.refetch({ throwOnError: true }), cached.refetch({ throwOnError: true })]);
    },
    successText: "Notification cache synced from the cloud.",
    onError: (error) => {
      console.error("Failed to sync notifications from the cloud.", error);
      toast.error("Failed to sync notifications from the cloud.");
    },
  });
  const syncNow = () => sync.run();

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title="Notifications" description="Read system messages, mark them as read, and refresh the latest notices." />
      <div className="grid gap-4 md:grid-cols-3">
        <FigureCard title="Unread" value={String(counts.unread)} line="Messages that still need attention." />
        <FigureCard title="Cached" value={String(counts.all)} line="Total messages available in this list." />
        <FigureCard
          title="Last Sync"
          value={lastSync ? formatDateTime(lastSync) : "Not synced yet"}
          line={token !== "" ? "Shows when messages were last refreshed." : "Link your account first before refreshing messages."}
        />
      </div>
      <Card>
        <CardHeader className="flex flex-col gap-3 md:flex-row md:items-start md:justify-between">
          <div className="flex flex-col gap-1.5">
            <CardTitle>Notification Center</CardTitle>
            <CardDescription>Keep track of important notices and mark them as read after checking them.</CardDescription>
          </div>
          <div className="flex flex-wrap gap-2">
            <Button variant="outline" disabled={loading || markingAll.busy || counts.unread === 0} onClick={() => void markAll()}>
              <CheckCheck /> {markingAll.busy ? "Marking..." : "Mark All Read"}
            </Button>
            <Button disabled={loading || sync.busy || token === ""} onClick={() => void syncNow()}>
              <RefreshCw className={cn(sync.busy && "animate-spin")} /> {sync.busy ? "Syncing..." : "Sync Now"}
            </Button>
          </div>
        </CardHeader>
        <CardContent className="flex flex-col gap-4">
          <div className="flex flex-wrap gap-2">
            {FILTERS.map((entry) => (
              <Button
                key={entry.key}
                size="sm"
                variant={filter === entry.key ? "default" : "outline"}
                aria-pressed={filter === entry.key}
                onClick={() => setFilter(entry.key)}
              >
                {entry.label} ({counts[entry.key]})
              </Button>
            ))}
          </div>
          {loading ? (
            <p className="text-sm text-muted-foreground">Loading cached notifications...</p>
          ) : list.length === 0 ? (
            <p className="text-sm text-muted-foreground">No cached notifications are stored on this device yet.</p>
          ) : shown.length === 0 ? (
            <p className="text-sm text-muted-foreground">No notifications match the current filter.</p>
          ) : (
            <ul className="flex flex-col gap-2">
              {shown.map((entry) => (
                <li key={entry.id}>
                  {/* Feed texts are rendered as text nodes only. */}
                  <button
                    type="button"
                    disabled={marking.busyRow(entry.id)}
                    onClick={() => void toggle(entry)}
                    className={cn(
                      "flex w-full items-start gap-3 rounded-lg border p-3 text-left transition-colors hover:bg-accent focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none",
                      !entry.is_read && "bg-sky-500/5",
                    )}
                  >
                    <BellRing className="mt-0.5 size-4 shrink-0 text-muted-foreground" />
                    <div className="flex min-w-0 flex-1 flex-col gap-1">
                      <div className="flex flex-wrap items-center gap-2">
                        <span className="font-semibold break-words">{entry.title}</span>
                        <Badge className={LEVEL_CLASSES[levelTone(entry.level)]}>{entry.level.trim() === "" ? "info" : entry.level}</Badge>
                        <Badge>{entry.is_read ? "Read" : "Unread"}</Badge>
                      </div>
                      <p className="text-sm break-words whitespace-pre-wrap">{entry.message}</p>
                      <p className="text-xs text-muted-foreground">
                        Sent {formatDateTime(entry.sent_at)} · Cached {formatDateTime(entry.fetched_at)} · Audience {entry.audience}
                      </p>
                    </div>
                    <span className="shrink-0 text-xs text-muted-foreground">
                      Click to mark as {entry.is_read ? "unread" : "read"}
                    </span>
                  </button>
                </li>
              ))}
            </ul>
          )}
        </CardContent>
      </Card>
    </div>
  );
}

function FigureCard({ title, value, line }: { title: string; value: string; line: string }) {
  return (
    <Card role="group" aria-label={title}>
      <CardHeader className="pb-2">
        <CardDescription>{title}</CardDescription>
        <CardTitle className="text-2xl">{value}</CardTitle>
      </CardHeader>
      <CardContent>
        <p className="text-xs text-muted-foreground">{line}</p>
      </CardContent>
    </Card>
  );
}
