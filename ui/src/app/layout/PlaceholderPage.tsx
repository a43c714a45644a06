import { ArrowRight } from "lucide-react";
import { Badge, Card, CardContent, CardHeader, CardTitle } from "../../shared/ui/primitives";

export const DEFAULT_FOCUS_POINTS = [
  "Review the most important information for this section.",
  "Manage records and day-to-day tasks in one place.",
  "Keep the most common actions easy to reach.",
];

function MiniCard({ label, text }: { label: string; text: string }) {
  return (
    <div className="rounded-lg border bg-background px-4 py-3">
      <div className="text-xs font-medium tracking-wide text-muted-foreground uppercase">{label}</div>
      <div className="mt-1 text-sm font-semibold">{text}</div>
    </div>
  );
}

export function PlaceholderPage({
  title,
  section,
  description,
  goal,
  focusPoints = DEFAULT_FOCUS_POINTS,
}: {
  title: string;
  section: string;
  description: string;
  goal: string;
  focusPoints?: string[];
}) {
  return (
    <div className="space-y-6">
      <Card>
        <CardContent className="flex flex-col gap-6 p-6 lg:flex-row lg:items-center lg:justify-between">
          <div className="space-y-3">
            <Badge className="tracking-wide uppercase">{section}</Badge>
            <h1 className="text-3xl font-bold tracking-tight">{title}</h1>
            <p className="max-w-2xl text-muted-foreground">{description}</p>
          </div>
          <div className="grid shrink-0 gap-3 sm:grid-cols-3 lg:w-[28rem]">
            <MiniCard label="Workspace" text="Basic shell ready" />
            <MiniCard label="Next" text="Flow mapping" />
            <MiniCard label="Goal" text={goal} />
          </div>
        </CardContent>
      </Card>
      <div className="grid gap-6 lg:grid-cols-2">
        <Card>
          <CardHeader>
            <CardTitle>What This Page Will Do</CardTitle>
          </CardHeader>
          <CardContent>
            <ol className="space-y-3">
              {focusPoints.map((point, index) => (
                <li key={point} className="flex items-start gap-3">
                  <span className="flex size-7 shrink-0 items-center justify-center rounded-full bg-neutral-900 text-xs font-bold text-white dark:bg-white dark:text-neutral-900">
                    {index + 1}
                  </span>
                  <span className="pt-1 text-sm">{point}</span>
                </li>
              ))}
            </ol>
          </CardContent>
        </Card>
        <Card>
          <CardHeader>
            <CardTitle>Status</CardTitle>
          </CardHeader>
          <CardContent className="space-y-4">
            <p className="text-sm text-muted-foreground">
              This page is now part of the system, so staff will no longer land on a missing screen. The full workflow
              for this section will be added next.
            </p>
            <div className="rounded-lg border-2 border-dashed p-4">
              <div className="flex items-center gap-2 text-sm font-semibold">
                Next Update <ArrowRight className="size-4" />
              </div>
              <p className="mt-1 text-sm text-muted-foreground">
                Add the full page details, main actions, and the records needed for this section.
              </p>
            </div>
          </CardContent>
        </Card>
      </div>
    </div>
  );
}
