// One press, one write: a guard that is set synchronously before the first await, so a second click or a
// second Enter that arrives before React has re-rendered the disabled button is refused.

export interface InFlightGuard {
  /** Runs task unless one is running; answers undefined (and runs nothing) when busy. */
  run<T>(task: () => Promise<T>): Promise<T> | undefined;
  readonly busy: boolean;
}

export function createInFlightGuard(): InFlightGuard {
  let busy = false;
  return {
    run<T>(task: () => Promise<T>) {
      if (busy) return undefined;
      busy = true;
      let promise: Promise<T>;
      try {
        promise = task();
      } catch (error) {
        busy = false;
        return Promise.reject(error);
      }
      return promise.finally(() => {
        busy = false;
      });
    },
    get busy() {
      return busy;
    },
  };
}

/**
 * Resolves on a later task: the query layer hands reloaded answers to the screen on a task of its own, so a
 * press guard released after this sees the screen as the reload left it.
 */
export const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
