// A labelled searchable select: the FormField label tied to a SearchableSelect.
import type { ComponentProps } from "react";
import { FormField } from "../form";
import { SearchableSelect } from "./SearchableSelect";

type SelectProps = Omit<ComponentProps<typeof SearchableSelect>, "id" | "aria-invalid" | "aria-describedby">;

export function SelectField({
  label,
  help,
  error,
  className,
  ...select
}: SelectProps & { label: string; help?: string; error?: string; className?: string }) {
  return (
    <FormField label={label} help={help} error={error} className={className}>
      {(ids) => (
        <SearchableSelect
          {...select}
          id={ids.id}
          aria-invalid={ids["aria-invalid"]}
          aria-describedby={ids["aria-describedby"]}
        />
      )}
    </FormField>
  );
}
