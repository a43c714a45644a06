// The blocks the service, settings and kiosk screens are built from: a titled section over a table and a titled
// card.
import type { ReactNode } from "react";
import { cn } from "./cn";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "./primitives";
import { SectionHeading } from "./SectionHeading";

/** A heading and its line above what the section holds (usually a ListTable). */
export function ListSection({
  title,
  description,
  className,
  children,
}: {
  title: string;
  description: string;
  className?: string;
  children: ReactNode;
}) {
  return (
    <section className={cn("flex min-w-0 flex-col gap-3", className)}>
      <SectionHeading size="lg" title={title} text={description} className="space-y-0" />
      {children}
    </section>
  );
}

/** A card with a title, an optional description and its content. */
export function TitledCard({
  title,
  description,
  className,
  contentClassName,
  children,
}: {
  title: ReactNode;
  description?: ReactNode;
  className?: string;
  contentClassName?: string;
  children: ReactNode;
}) {
  return (
    <Card className={className}>
      <CardHeader>
        <CardTitle>{title}</CardTitle>
        {description ? <CardDescription>{description}</CardDescription> : null}
      </CardHeader>
      <CardContent className={contentClassName}>{children}</CardContent>
    </Card>
  );
}

/** Smaller text and narrower cells for the tables of a ListSection that shares the row with a form. */
export const DENSE_TABLE = "[&_table]:text-xs [&_td]:px-2 [&_th]:px-2";
