// The cloud document store behind the notification feed. Its SDK is loaded only when a sync runs, so the
// start-up script carries none of it; the project's configuration comes from the build settings
// (VITE_KORVANE_CLOUD_*), and a build without them fails every read at once.
import type { FeedDocument, NotificationFeed } from "./feed";

export interface CloudConfig {
  apiKey: string;
  authDomain: string;
  projectId: string;
  storageBucket: string;
  messagingSenderId: string;
  appId: string;
  measurementId: string;
}

const env = import.meta.env;

export const CLOUD_CONFIG: CloudConfig = {
  apiKey: env.VITE_KORVANE_CLOUD_API_KEY ?? "",
  authDomain: env.VITE_KORVANE_CLOUD_AUTH_DOMAIN ?? "",
  projectId: env.VITE_KORVANE_CLOUD_PROJECT_ID ?? "",
  storageBucket: env.VITE_KORVANE_CLOUD_STORAGE_BUCKET ?? "",
  messagingSenderId: env.VITE_KORVANE_CLOUD_SENDER_ID ?? "",
  appId: env.VITE_KORVANE_CLOUD_APP_ID ?? "",
  measurementId: env.VITE_KORVANE_CLOUD_MEASUREMENT_ID ?? "",
};

/** A read that has not answered by then has failed (an offline window never leaves the sync hanging). */
export const CLOUD_READ_TIMEOUT_MS = 20_000;

function withTimeout<T>(promise: Promise<T>, ms: number): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("The cloud notification feed did not answer in time.")), ms);
    promise.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        clearTimeout(timer);
        reject(error);
      },
    );
  });
}

export function createCloudFeed(config: CloudConfig = CLOUD_CONFIG): NotificationFeed {
  return {
    async readNotifications(businessToken: string): Promise<FeedDocument[]> {
      if (config.apiKey === "" || config.projectId === "" || config.appId === "") {
        throw new Error("The cloud notification feed is not configured in this build.");
      }
      // The token names one document: a slash would make it a longer path into other collections.
      if (businessToken.includes("/")) throw new Error("The business token is not a valid feed name.");
      const work = (async () => {
        const [{ getApps, initializeApp }, { collection, getDocs, getFirestore }] = await Promise.all([
          import("firebase/app"),
          import("firebase/firestore/lite"),
        ]);
        const app = getApps()[0] ?? initializeApp(config);
        const snapshot = await getDocs(collection(getFirestore(app), "businesses", businessToken, "notifications"));
        return snapshot.docs.map((document) => ({ id: document.id, fields: document.data() as Record<string, unknown> }));
      })();
      return withTimeout(work, CLOUD_READ_TIMEOUT_MS);
    },
  };
}

/**
 * The feed the notifications screen reads. Browser tests build with the mode "e2e" and may put a local
 * source in the page; every other build reads the cloud.
 */
export function activeNotificationFeed(): NotificationFeed {
  if (import.meta.env.MODE === "e2e") {
    const local = (globalThis as { korvaneLocalFeed?: NotificationFeed }).korvaneLocalFeed;
    if (local) return local;
  }
  return createCloudFeed();
}
