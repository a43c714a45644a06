// Says so while the kiosk PIN is still the one every new store starts with, which anyone may know, and where
// it is changed. The back end answers only whether it is; the PIN itself never reaches the page.
import type { ReactNode } from "react";
import { useQuery } from "@tanstack/react-query";
import { Link } from "react-router";
import { TriangleAlert } from "lucide-react";
import { kioskPinIsDefaultQuery } from "../api/queries";
import { cn } from "../shared/ui/cn";

const SECURITY_PAGE = "/owner-dashboard/09-kiosk/04-security";

export function useKioskPinIsDefault(enabled = true): boolean {
  const answer = useQuery({ ...kioskPinIsDefaultQuery(), enabled });
  // Only an answer that is exactly true warns; a failed check says nothing.
  return answer.data === true;
}

/** `where`: how to reach the place the PIN is changed from here: a link to the owner's page, or a text. */
export function DefaultPinNotice({ where, className }: { where: "link" | "here" | ReactNode; className?: string }) {
  const place =
    where === "link" ? (
      <Link to={SECURITY_PAGE} className="font-semibold underline underline-offset-2">
        Change it under Security PIN
      </Link>
    ) : where === "here" ? (
      "Change it below."
    ) : (
      where
    );
  return (
    <div
      role="status"
      data-testid="default-pin-notice"
      className={cn(
        "flex items-start gap-2 rounded-lg border border-amber-300 bg-amber-50 p-3 text-sm text-amber-950 dark:border-amber-800 dark:bg-amber-950 dark:text-amber-50",
        className,
      )}
    >
      <TriangleAlert className="mt-0.5 size-4 shrink-0" aria-hidden />
      <p>
        The kiosk PIN is still the default PIN, which anyone may know. {place}
        {where === "link" ? "." : null}
      </p>
    </div>
  );
}
