// A checkbox with its visible text as the label (or a separate accessible name).
export function CheckField({
  label,
  accessibleName,
  checked,
  onChange,
  disabled,
}: {
  label: string;
  accessibleName?: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
  disabled?: boolean;
}) {
  return (
    <label className="flex items-center gap-2 text-sm">
      <input
        type="checkbox"
        className="size-4 accent-primary"
        checked={checked}
        disabled={disabled}
        aria-label={accessibleName}
        onChange={(event) => onChange(event.target.checked)}
      />
      <span>{label}</span>
    </label>
  );
}
