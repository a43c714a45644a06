// Screensaver timing and play list.
import type { KioskScreensaverAsset, KioskScreensaverConfig } from "../api/types";
import { DEFAULT_STORE_NAME } from "../api/lan";

/** Milliseconds without activity before playback: at least 5 seconds; missing or 0 means 30. */
export function idleDelayMs(idleSeconds: number | null | undefined): number {
  const seconds = !idleSeconds || !Number.isFinite(idleSeconds) ? 30 : idleSeconds;
  return Math.max(5, seconds) * 1000;
}

/** Milliseconds each asset stays: at least 3 seconds; missing or 0 means 8. */
export function rotationMs(rotationSeconds: number | null | undefined): number {
  const seconds = !rotationSeconds || !Number.isFinite(rotationSeconds) ? 8 : rotationSeconds;
  return Math.max(3, seconds) * 1000;
}

/** The brand text: the store name, unless it is blank or still loading. */
export function brandText(storeName: string | null | undefined): string {
  const trimmed = (storeName ?? "").trim();
  if (trimmed === "" || trimmed.toLowerCase() === "loading...") return DEFAULT_STORE_NAME;
  return trimmed;
}

/** The configured assets in order, or one text asset with the store's name. */
export function playList(config: Pick<KioskScreensaverConfig, "assets">, storeName: string): KioskScreensaverAsset[] {
  if (config.assets.length > 0) return config.assets;
  return [{ id: "brand-fallback", kind: "text", name: "Brand Screen Saver", payload: brandText(storeName) }];
}

/** The asset at a position, wrapping around the list. */
export function assetAt(list: readonly KioskScreensaverAsset[], position: number): KioskScreensaverAsset | undefined {
  if (list.length === 0) return undefined;
  return list[((position % list.length) + list.length) % list.length];
}
