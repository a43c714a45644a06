// The opening moments of every start: the once-per-window intro and the loading counter.
import { useEffect, useState } from "react";

export const INTRO_STORAGE_KEY = "korvane-intro-complete";
export const INTRO_DURATION_MS = 2500;
const INTRO_LEAVE_MS = 800;
const WORD = "KORVANE";

export function introAlreadyPlayed(): boolean {
  try {
    return window.sessionStorage.getItem(INTRO_STORAGE_KEY) === "true";
  } catch {
    return false;
  }
}

export function markIntroPlayed(): void {
  try {
    window.sessionStorage.setItem(INTRO_STORAGE_KEY, "true");
  } catch {
    // Without session storage the intro simply plays again on a reload.
  }
}

/** The intro's word; `leaving` slides the overlay up, after which `onLeft` removes it. */
export function IntroSplash({ leaving = false, onLeft }: { leaving?: boolean; onLeft?: () => void }) {
  return (
    <div
      className={`fixed inset-0 z-[90] flex items-center justify-center bg-background${leaving ? " intro-leave" : ""}`}
      onAnimationEnd={(event) => {
        if (leaving && event.target === event.currentTarget) onLeft?.();
      }}
      aria-hidden
    >
      <div className="flex items-end overflow-hidden text-[clamp(3rem,14vw,11rem)] leading-none font-black tracking-tight uppercase">
        {WORD.split("").map((letter, index) => (
          <span key={index} className="intro-letter" style={{ animationDelay: `${index * 0.1}s` }}>
            {letter}
          </span>
        ))}
        <span className="intro-dot text-primary">.</span>
      </div>
    </div>
  );
}

/** One tick of the counter: a random whole step of 5 to 19, never above 100. */
export function nextCount(count: number, random: () => number = Math.random): number {
  const step = 5 + Math.floor(random() * 15);
  return Math.min(100, count + step);
}

export function LoadingCounter() {
  const [count, setCount] = useState(0);
  const [visible, setVisible] = useState(true);
  const [fading, setFading] = useState(false);

  useEffect(() => {
    const ticker = window.setInterval(() => {
      setCount((current) => {
        const next = nextCount(current);
        if (next >= 100) window.clearInterval(ticker);
        return next;
      });
    }, 50);
    const finish = window.setTimeout(() => {
      window.clearInterval(ticker);
      setCount(100);
    }, 800);
    const fade = window.setTimeout(() => setFading(true), 1000);
    // Removed at the end of its fade, or here should no animation run at all.
    const hide = window.setTimeout(() => setVisible(false), 1600);
    return () => {
      window.clearInterval(ticker);
      window.clearTimeout(finish);
      window.clearTimeout(fade);
      window.clearTimeout(hide);
    };
  }, []);

  if (!visible) return null;
  return (
    <div
      data-testid="loading-counter"
      className={`pointer-events-none fixed inset-0 z-[80] bg-neutral-100 dark:bg-neutral-900${
        fading ? " loading-counter-leave" : ""
      }`}
      onAnimationEnd={(event) => {
        if (fading && event.target === event.currentTarget) setVisible(false);
      }}
    >
      <div className="loading-counter-figure absolute right-8 bottom-6 text-[clamp(4rem,16vw,12rem)] leading-none font-bold text-neutral-300 tabular-nums dark:text-neutral-700">
        {count}%
      </div>
    </div>
  );
}

export type IntroPhase = "playing" | "leaving" | "done";

/**
 * Intro (first start of a window only), then the counter over the first screen. While the intro
 * leaves ("leaving") the first screen is already mounted beneath it.
 */
export function useIntro(): { phase: IntroPhase; left: () => void } {
  const [phase, setPhase] = useState<IntroPhase>(() => (introAlreadyPlayed() ? "done" : "playing"));
  useEffect(() => {
    if (phase === "playing") {
      const timer = window.setTimeout(() => {
        markIntroPlayed();
        setPhase("leaving");
      }, INTRO_DURATION_MS);
      return () => window.clearTimeout(timer);
    }
    if (phase === "leaving") {
      // Removed at the end of its slide, or here should no animation run at all.
      const timer = window.setTimeout(() => setPhase("done"), INTRO_LEAVE_MS + 400);
      return () => window.clearTimeout(timer);
    }
    return undefined;
  }, [phase]);
  return { phase, left: () => setPhase("done") };
}
