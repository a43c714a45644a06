// Small pieces shared by the kiosk's pages: the owner's pages and the storefront.
import type { ReactNode } from "react";
import { Switch } from "radix-ui";
import { toast } from "sonner";
import { Search } from "lucide-react";
import { cn } from "../shared/ui/cn";
import { Input } from "../shared/ui/primitives";

/** A search field with its magnifier; the caller's classes dress it for the storefront or the owner's page. */
export function SearchBox({
  value,
  onChange,
  label,
  placeholder,
  className,
  inputClassName,
  iconClassName,
}: {
  value: string;
  onChange: (text: string) => void;
  label: string;
  placeholder: string;
  className?: string;
  inputClassName?: string;
  iconClassName?: string;
}) {
  return (
    <div className={cn("relative", className)}>
      <Search className={cn("pointer-events-none absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground", iconClassName)} />
      <Input
        value={value}
        onChange={(e) => onChange(e.target.value)}
        aria-label={label}
        placeholder={placeholder}
        className={cn("pl-8", inputClassName)}
      />
    </div>
  );
}

export function SwitchRow({
  id,
  label,
  hint,
  checked,
  disabled,
  onChange,
}: {
  id: string;
  label: string;
  hint?: ReactNode;
  checked: boolean;
  disabled?: boolean;
  onChange: (checked: boolean) => void;
}) {
  return (
    <div className={cn("flex items-center justify-between gap-4 rounded-lg border p-3", disabled && "opacity-60")}>
      <div className="space-y-0.5">
        <label htmlFor={id} className="text-sm font-medium">
          {label}
        </label>
        {hint ? <p className="text-xs text-muted-foreground">{hint}</p> : null}
      </div>
      <Switch.Root
        id={id}
        checked={checked}
        disabled={disabled}
        onCheckedChange={onChange}
        className="relative h-6 w-11 shrink-0 rounded-full bg-zinc-300 transition-colors focus-visible:ring-2 focus-visible:ring-ring data-[state=checked]:bg-emerald-600 dark:bg-zinc-700 dark:data-[state=checked]:bg-emerald-500"
      >
        <Switch.Thumb className="block size-5 translate-x-0.5 rounded-full bg-white shadow transition-transform data-[state=checked]:translate-x-[1.375rem]" />
      </Switch.Root>
    </div>
  );
}

/**
 * Puts a text on the clipboard. Must run inside the click: the browser grants the clipboard only to the user's
 * gesture. Where the page is not a secure context there is no clipboard API; the selection copy is used instead.
 */
export function copyText(text: string, done: string): void {
  const fallback = () => {
    const area = document.createElement("textarea");
    area.value = text;
    area.setAttribute("readonly", "");
    area.style.position = "fixed";
    area.style.opacity = "0";
    document.body.appendChild(area);
    area.select();
    const ok = document.execCommand("copy");
    area.remove();
    if (ok) toast.success(done);
    else toast.error("Copy is not available here.");
  };
  if (navigator.clipboard && typeof navigator.clipboard.writeText === "function") {
    navigator.clipboard.writeText(text).then(() => toast.success(done), fallback);
  } else {
    fallback();
  }
}

export const selectClass =
  "h-9 w-full rounded-md border bg-background px-3 text-sm shadow-sm focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring";
