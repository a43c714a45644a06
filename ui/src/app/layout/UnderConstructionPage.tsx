import { HardHat } from "lucide-react";

export function UnderConstructionPage() {
  return (
    <div className="flex min-h-[60vh] items-center justify-center p-6">
      <div className="flex max-w-lg flex-col items-center gap-4 rounded-xl border-2 border-dashed bg-card p-10 text-center">
        <HardHat className="size-12 text-amber-500" />
        <h2 className="text-xl font-bold">Module Under Construction</h2>
        <p className="text-muted-foreground">
          This screen is part of the system architecture but has not been implemented yet. It will be available in a
          future update.
        </p>
      </div>
    </div>
  );
}
