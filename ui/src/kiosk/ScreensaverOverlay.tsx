// The ads played over the storefront after a while without a touch; a tap brings the storefront back.
import { useEffect, useMemo, useState } from "react";
import { createPortal } from "react-dom";
import type { KioskScreensaverConfig } from "../api/types";
import { cn } from "../shared/ui/cn";
import { assetAt, idleDelayMs, playList, rotationMs } from "./screensaver";

const ACTIVITY = ["mousemove", "touchstart", "keydown", "click"] as const;

/** Idle after `delayMs` without activity anywhere in the window. */
export function useIdle(delayMs: number): [boolean, () => void] {
  const [idle, setIdle] = useState(false);
  useEffect(() => {
    let timer = window.setTimeout(() => setIdle(true), delayMs);
    const activity = () => {
      setIdle(false);
      window.clearTimeout(timer);
      timer = window.setTimeout(() => setIdle(true), delayMs);
    };
    for (const name of ACTIVITY) window.addEventListener(name, activity, { passive: true });
    return () => {
      window.clearTimeout(timer);
      for (const name of ACTIVITY) window.removeEventListener(name, activity);
    };
  }, [delayMs]);
  return [idle, () => setIdle(false)];
}

/**
 * For a dialog's `onInteractOutside`: a tap on the screensaver only ends it, the dialog under it stays open.
 */
export function keepOpenUnderScreensaver(event: Event) {
  if (event.target instanceof Element && event.target.closest("[data-testid=kiosk-screensaver]")) event.preventDefault();
}

/**
 * The overlay covers its storefront, or with `overWindow` the whole window above every open dialog (and takes taps
 * even while a dialog holds the rest of the page inert).
 */
export function ScreensaverOverlay({ config, storeName, overWindow = false }: { config: KioskScreensaverConfig; storeName: string; overWindow?: boolean }) {
  const [idle, wake] = useIdle(idleDelayMs(config.idle_seconds));
  const list = useMemo(() => playList(config, storeName), [config, storeName]);
  const [position, setPosition] = useState(0);
  const playing = idle && config.enabled;

  useEffect(() => {
    if (!idle || list.length === 0) {
      setPosition(0);
      return;
    }
    const timer = window.setInterval(() => setPosition((p) => p + 1), rotationMs(config.rotation_seconds));
    return () => window.clearInterval(timer);
  }, [idle, list.length, config.rotation_seconds]);

  const asset = assetAt(list, position);
  if (!playing) return null;
  const overlay = (
    <div
      data-testid="kiosk-screensaver"
      onClick={wake}
      className={cn(
        "screensaver-overlay kiosk-theme-scope inset-0 flex flex-col items-center justify-center gap-6 bg-black p-8 text-center text-white",
        overWindow ? "pointer-events-auto fixed z-[100]" : "absolute z-40",
      )}
    >
      <p className="text-xs font-semibold tracking-[0.4em] text-zinc-400 uppercase">Screen Saver / Ads</p>
      {asset ? <AssetView key={`${asset.id}-${position}`} kind={asset.kind} name={asset.name} payload={asset.payload} /> : null}
    </div>
  );
  return overWindow ? createPortal(overlay, document.body) : overlay;
}

function AssetView({ kind, name, payload }: { kind: string; name: string; payload: string }) {
  switch (kind) {
    case "text":
      return (
        <p className="screensaver-text max-w-5xl text-5xl font-black break-words md:text-7xl">{payload}</p>
      );
    case "image":
    case "gif":
      return <img src={payload} alt={name} className="max-h-[70%] max-w-full object-contain" />;
    case "video":
      return <video src={payload} autoPlay loop muted playsInline className="max-h-[70%] max-w-full" />;
    case "audio":
      return (
        <div className="space-y-3 rounded-2xl bg-zinc-900 p-6">
          <p className="font-semibold">{name}</p>
          <audio src={payload} controls autoPlay />
        </div>
      );
    default:
      return null;
  }
}
