// The blocks the service, settings and kiosk screens are built from: a titled section over a table, a titled
// card, a labelled control, the notes box and the table's check box.
import type { ReactNode } from "react";
import { cn } from "./cn";
import { Card, CardContent, CardDescription, CardHeader, CardTitle, Label } from "./primitives";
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

/** A label over its control; the control carries the id. */
export function LabeledField({
  id,
  label,
  className,
  children,
}: {
  id: string;
  label: ReactNode;
  className?: string;
  children: ReactNode;
}) {
  return (
    <div className={cn("flex min-w-0 flex-col gap-2", className)}>
      <Label htmlFor={id}>{label}</Label>
      {children}
    </div>
  );
}

export function TextArea({
  id,
  value,
  onChange,
  placeholder,
  disabled,
  label,
}: {
  id?: string;
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
  disabled?: boolean;
  label?: string;
}) {
  return (
    <textarea
      id={id}
      aria-label={label}
      value={value}
      placeholder={placeholder}
      disabled={disabled}
      onChange={(event) => onChange(event.target.value)}
      rows={3}
      className="w-full rounded-md border border-input bg-transparent px-3 py-2 text-sm shadow-sm placeholder:text-muted-foreground focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring disabled:opacity-50"
    />
  );
}

/** The check box of a table cell, named for the row. */
export function CheckBox({ label, checked, onChange }: { label: string; checked: boolean; onChange: (checked: boolean) => void }) {
  return (
    <input
      type="checkbox"
      className="size-4 accent-primary"
      aria-label={label}
      checked={checked}
      onChange={(event) => onChange(event.target.checked)}
    />
  );
}

/** Smaller text and narrower cells for the tables of a ListSection that shares the row with a form. */
export const DENSE_TABLE = "[&_table]:text-xs [&_td]:px-2 [&_th]:px-2";
