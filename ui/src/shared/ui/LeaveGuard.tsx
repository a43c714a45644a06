// Asks before the page is left while it holds changes that are not saved: a move to another address inside
// the app (menu, link, back) waits for the answer.
import { useBlocker } from "react-router";
import { ConfirmDialog } from "./ConfirmDialog";

export function LeaveGuard({ dirty, what = "changes" }: { dirty: boolean; what?: string }) {
  const blocker = useBlocker(({ currentLocation, nextLocation }) => dirty && currentLocation.pathname !== nextLocation.pathname);
  return (
    <ConfirmDialog
      open={blocker.state === "blocked"}
      title="Leave without saving?"
      description={`Your ${what} are not saved. Leave this page and lose them?`}
      confirmLabel="Leave"
      onOpenChange={(open) => {
        if (!open) blocker.reset?.();
      }}
      onConfirm={() => blocker.proceed?.()}
    />
  );
}
