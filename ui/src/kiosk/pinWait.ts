// What the kiosk says when its PIN check was refused unchecked because too many checks failed lately.

/** "Too many PIN attempts. Wait 4 minutes and try again." (the wait rounded up; a general wait when unknown). */
export function pinThrottledText(retryAfterSeconds: number | null): string {
  if (retryAfterSeconds === null || !Number.isFinite(retryAfterSeconds) || retryAfterSeconds <= 0)
    return "Too many PIN attempts. Wait a few minutes and try again.";
  const seconds = Math.ceil(retryAfterSeconds);
  const wait =
    seconds < 60
      ? `${seconds} ${seconds === 1 ? "second" : "seconds"}`
      : `${Math.ceil(seconds / 60)} ${Math.ceil(seconds / 60) === 1 ? "minute" : "minutes"}`;
  return `Too many PIN attempts. Wait ${wait} and try again.`;
}
