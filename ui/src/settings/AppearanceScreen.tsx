import { Monitor, Moon, Sun, type LucideIcon } from "lucide-react";
import { PageHeader } from "../shared/ui/table";
import { Badge } from "../shared/ui/primitives";
import { cn } from "../shared/ui/cn";
import { useTheme, type Theme } from "../shared/theme";

export const THEME_CHOICES: Array<{ key: Theme; title: string; description: string; icon: LucideIcon }> = [
  { key: "light", title: "Light", description: "Bright daytime workspace for counters and offices.", icon: Sun },
  { key: "dark", title: "Dark", description: "Reduced glare for late-night terminals and focused work.", icon: Moon },
  { key: "system", title: "System", description: "Follow the device preference automatically.", icon: Monitor },
];

export function AppearanceScreen() {
  const { theme, setTheme } = useTheme();
  return (
    <div className="space-y-6">
      <PageHeader title="Appearance & Theme" description="Control the main dashboard theme for the whole POS app." />
      <div className="grid gap-4 md:grid-cols-3">
        {THEME_CHOICES.map((choice) => {
          const active = choice.key === theme;
          const Icon = choice.icon;
          return (
            <button
              key={choice.key}
              type="button"
              aria-pressed={active}
              onClick={() => setTheme(choice.key)}
              className={cn(
                "flex flex-col items-start gap-3 rounded-xl border p-5 text-left shadow-sm transition-colors",
                active
                  ? "border-neutral-900 bg-neutral-900 text-white dark:border-white dark:bg-white dark:text-neutral-900"
                  : "bg-card hover:bg-accent",
              )}
            >
              <Icon className="size-6" />
              <div>
                <div className="text-lg font-semibold">{choice.title}</div>
                <p className={cn("mt-1 text-sm", active ? "opacity-80" : "text-muted-foreground")}>{choice.description}</p>
              </div>
              <Badge className={active ? "border-transparent bg-white/15" : ""}>{active ? "Active" : "Use Theme"}</Badge>
            </button>
          );
        })}
      </div>
    </div>
  );
}
