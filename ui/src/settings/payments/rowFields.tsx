// The payment tables (methods and QR profiles) as forms: the page with its save button, the typed rows and the
// editable cells, each a field of the screen's form named for its row.
import type { FormEventHandler, ReactNode } from "react";
import { Controller, get, useWatch, type Control, type FieldPath, type FieldValues, type UseFormReturn } from "react-hook-form";
import { NumberInput } from "../../shared/form";
import { swallowEnter } from "../../shared/keys";
import type { NumberRules } from "../../shared/number";
import { Button, Input } from "../../shared/ui/primitives";
import { PageHeader } from "../../shared/ui/table";

/** The page of a table form: its heading with the save button, then the table (and whatever goes beside it). */
export function TableFormPage({
  title,
  description,
  saveLabel,
  busy,
  onSubmit,
  children,
}: {
  title: string;
  description: string;
  saveLabel: string;
  busy: boolean;
  onSubmit: FormEventHandler<HTMLFormElement>;
  children: ReactNode;
}) {
  return (
    // Enter in a box (the search included) never saves the table.
    <form noValidate className="flex flex-col gap-6" onKeyDown={swallowEnter} onSubmit={onSubmit}>
      <PageHeader
        title={title}
        description={description}
        actions={
          <Button type="submit" disabled={busy}>
            {busy ? "Saving..." : saveLabel}
          </Button>
        }
      />
      {children}
    </form>
  );
}

/**
 * The rows of the form's table as they are now typed, as a fresh list at each change (the form edits its own
 * values in place), so the table's search and sort follow the edits.
 */
export function useTypedRows<Row extends object, TOut>(form: UseFormReturn<{ rows: Row[] }, unknown, TOut>): Row[] {
  const control = form.control as unknown as Control<{ rows: Row[] }>;
  return useWatch({ control, name: "rows", compute: (rows: Row[]) => rows.map((row) => ({ ...row })) }) as Row[];
}

interface CellProps<T extends FieldValues, TOut> {
  form: UseFormReturn<T, unknown, TOut>;
  name: FieldPath<T>;
  /** The accessible name (the table's heading and the row). */
  label: string;
}

export function TextCell<T extends FieldValues, TOut>({ form, name, label, placeholder }: CellProps<T, TOut> & { placeholder?: string }) {
  return <Input aria-label={label} placeholder={placeholder} {...form.register(name)} />;
}

export function CheckCell<T extends FieldValues, TOut>({ form, name, label }: CellProps<T, TOut>) {
  return <input type="checkbox" className="size-4 accent-primary" aria-label={label} {...form.register(name)} />;
}

/** A number box with its error under it. */
export function NumberCell<T extends FieldValues, TOut>({ form, name, label, rules }: CellProps<T, TOut> & { rules?: NumberRules }) {
  const errorId = `${String(name).replaceAll(".", "-")}-error`;
  const error = (get(form.formState.errors, name) as { message?: string } | undefined)?.message;
  return (
    <Controller
      control={form.control as unknown as Control<T>}
      name={name}
      render={({ field }) => (
        <div className="space-y-1">
          <NumberInput
            aria-label={label}
            ref={field.ref}
            name={field.name}
            rules={rules}
            value={(field.value as string | undefined) ?? ""}
            onValueChange={field.onChange}
            onBlur={field.onBlur}
            aria-invalid={error ? true : undefined}
            aria-describedby={error ? errorId : undefined}
          />
          {error ? (
            <p id={errorId} className="text-xs text-destructive">
              {error}
            </p>
          ) : null}
        </div>
      )}
    />
  );
}
