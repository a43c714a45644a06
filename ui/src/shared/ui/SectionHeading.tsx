// The title and the line of text above a section of a screen (a form card, a table).
import { cn } from "./cn";

const SIZES = { sm: "text-sm font-semibold", md: "font-semibold", lg: "text-lg font-semibold" } as const;

export function SectionHeading({
  title,
  text,
  size = "md",
  className,
}: {
  title: string;
  text?: string;
  size?: keyof typeof SIZES;
  className?: string;
}) {
  const Heading = size === "sm" ? "h3" : "h2";
  return (
    <div className={cn("space-y-1", className)}>
      <Heading className={SIZES[size]}>{title}</Heading>
      {text ? <p className="text-sm text-muted-foreground">{text}</p> : null}
    </div>
  );
}
