// The editable cells of the payment tables (methods and QR profiles): each is a field of the screen's form,
// named for its row.
import { Controller, get, useWatch, type Control, type FieldPath, type FieldValues, type UseFormReturn } from "react-hook-form";
import { NumberInput } from "../../shared/form";
import type { NumberRules } from "../../shared/number";
import { Input } from "../../shared/ui/primitives";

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
