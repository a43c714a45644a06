// A form field choosing one of a few fixed values, as a plain select.
import { Controller, type Control, type FieldPath, type FieldValues, type UseFormReturn } from "react-hook-form";
import { FormField } from "../shared/form";

export function ChoiceField<T extends FieldValues, TOut = T>({
  form,
  name,
  label,
  accessibleName,
  help,
  options,
  disabled,
  onChosen,
}: {
  form: UseFormReturn<T, unknown, TOut>;
  name: FieldPath<T>;
  label: string;
  accessibleName?: string;
  help?: string;
  options: Array<[string, string]>;
  disabled?: boolean;
  /** Runs after the field took the chosen value. */
  onChosen?: (value: string) => void;
}) {
  return (
    <Controller
      control={form.control as unknown as Control<T>}
      name={name}
      render={({ field }) => (
        <FormField label={label} help={help}>
          {(ids) => (
            <select
              {...ids}
              ref={field.ref}
              name={field.name}
              aria-label={accessibleName}
              disabled={disabled}
              value={field.value as string}
              onBlur={field.onBlur}
              onChange={(event) => {
                field.onChange(event.target.value);
                onChosen?.(event.target.value);
              }}
              className="flex h-9 w-full rounded-md border border-input bg-background px-3 text-sm shadow-sm focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring disabled:opacity-50"
            >
              {options.map(([value, text]) => (
                <option key={value} value={value}>
                  {text}
                </option>
              ))}
            </select>
          )}
        </FormField>
      )}
    />
  );
}
