// The opening moments of every start: the once-per-window intro and the loading counter.
import { useEffect, useState } from "react";
import { AnimatePresence, motion } from "motion/react";

export const INTRO_STORAGE_KEY = "korvane-intro-complete";
export const INTRO_DURATION_MS = 2500;
const EASE = [0.76, 0, 0.24, 1] as const;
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

export function IntroSplash() {
  return (
    <motion.div
      className="fixed inset-0 z-[90] flex items-center justify-center bg-background"
      initial={{ y: 0 }}
      exit={{ y: "-100%", transition: { duration: 0.8, ease: EASE } }}
      aria-hidden
    >
      <div className="flex items-end overflow-hidden text-[clamp(3rem,14vw,11rem)] leading-none font-black tracking-tight uppercase">
        {WORD.split("").map((letter, index) => (
          <motion.span
            key={index}
            initial={{ y: 100, opacity: 0 }}
            animate={{ y: 0, opacity: 1 }}
            transition={{ duration: 0.8, ease: EASE, delay: index * 0.1 }}
          >
            {letter}
          </motion.span>
        ))}
        <motion.span
          className="text-primary"
          initial={{ scale: 0, opacity: 0 }}
          animate={{ scale: 1, opacity: 1 }}
          transition={{ type: "spring", stiffness: 400, damping: 10, delay: 0.8 }}
        >
          .
        </motion.span>
      </div>
    </motion.div>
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
    const hide = window.setTimeout(() => setVisible(false), 1000);
    return () => {
      window.clearInterval(ticker);
      window.clearTimeout(finish);
      window.clearTimeout(hide);
    };
  }, []);

  return (
    <AnimatePresence>
      {visible ? (
        <motion.div
          key="loading-counter"
          data-testid="loading-counter"
          className="pointer-events-none fixed inset-0 z-[80] bg-neutral-100 dark:bg-neutral-900"
          initial={{ opacity: 1 }}
          exit={{ opacity: 0, transition: { duration: 0.5, ease: "easeInOut" } }}
        >
          <motion.div
            className="absolute right-8 bottom-6 text-[clamp(4rem,16vw,12rem)] leading-none font-bold text-neutral-300 tabular-nums dark:text-neutral-700"
            initial={{ y: 20, opacity: 0 }}
            animate={{ y: 0, opacity: 1 }}
          >
            {count}%
          </motion.div>
        </motion.div>
      ) : null}
    </AnimatePresence>
  );
}

/** Intro (first start of a window only), then the counter over the first screen. */
export function useIntro(): { introShowing: boolean } {
  const [introShowing, setIntroShowing] = useState(() => !introAlreadyPlayed());
  useEffect(() => {
    if (!introShowing) return;
    const timer = window.setTimeout(() => {
      markIntroPlayed();
      setIntroShowing(false);
    }, INTRO_DURATION_MS);
    return () => window.clearTimeout(timer);
  }, [introShowing]);
  return { introShowing };
}
