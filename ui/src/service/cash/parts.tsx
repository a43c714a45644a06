// Pieces shared by the two cash screens.
import { cn } from "../../shared/ui/cn";
import { Button } from "../../shared/ui/primitives";
import type { PeriodKey } from "../period";

export type FigureTone = "plain" | "green" | "amber" | "red";

const TONES: Record<FigureTone, string> = {
  plain: "",
  green: "text-emerald-600 dark:text-emerald-400",
  amber: "text-amber-600 dark:text-amber-400",
  red: "text-red-600 dark:text-red-400",
};

/** The text colour of a tone, for figures shown outside a FigureBox. */
export function toneText(tone: FigureTone): string {
  return TONES[tone];
}

export function FigureBox({ label, value, tone = "plain" }: { label: string; value: string; tone?: FigureTone }) {
  return (
    <div className="min-w-0 rounded-lg border bg-muted/30 p-3" role="group" aria-label={label}>
      <div className="text-xs text-muted-foreground">{label}</div>
      <div className={cn("mt-1 text-sm font-bold tabular-nums [overflow-wrap:anywhere]", TONES[tone])} title={value}>
        {value}
      </div>
    </div>
  );
}

export function PeriodButtons({
  presets,
  active,
  onChoose,
}: {
  presets: ReadonlyArray<{ key: Exclude<PeriodKey, "custom">; label: string }>;
  active: PeriodKey;
  onChoose: (key: Exclude<PeriodKey, "custom">) => void;
}) {
  return (
    <div className="flex flex-wrap gap-1">
      {presets.map((preset) => (
        <Button
          key={preset.key}
          size="sm"
          variant={active === preset.key ? "default" : "outline"}
          aria-pressed={active === preset.key}
          onClick={() => onChoose(preset.key)}
        >
          {preset.label}
        </Button>
      ))}
    </div>
  );
}
