// The form pattern: react-hook-form with a zod schema, the checks shown at their fields and announced
// (aria-invalid, aria-describedby), labels tied to their inputs, and the browser's own bubbles turned off
// (forms are noValidate) so the two are never mixed.
import { useId, type InputHTMLAttributes, type ReactNode, type Ref } from "react";
import {
  Controller,
  get,
  useForm,
  type Control,
  type FieldPath,
  type FieldValues,
  type UseFormProps,
  type UseFormReturn,
} from "react-hook-form";
import { zodResolver } from "@hookform/resolvers/zod";
import type { z } from "zod";
import { settleNumberText, type NumberRules } from "./number";
import { cn } from "./ui/cn";
import { HintButton } from "./ui/HintButton";
import { Input, Label } from "./ui/primitives";

/** A form checked by its schema at submit, and again at every change once a field has failed. */
export function useZodForm<S extends z.ZodType<FieldValues, FieldValues>>(
  schema: S,
  options: Omit<UseFormProps<z.input<S>, unknown, z.output<S>>, "resolver"> = {},
): UseFormReturn<z.input<S>, unknown, z.output<S>> {
  return useForm<z.input<S>, unknown, z.output<S>>({
    mode: "onSubmit",
    reValidateMode: "onChange",
    ...options,
    resolver: zodResolver(schema),
  });
}

export interface FieldIds {
  id: string;
  "aria-invalid": true | undefined;
  "aria-describedby": string | undefined;
  "aria-required": true | undefined;
}

/** A label, the control (given the ids to wear) and the field's error under it. */
export function FormField({
  label,
  required = false,
  error,
  hint,
  help,
  className,
  children,
}: {
  label: string;
  required?: boolean;
  error?: string;
  hint?: ReactNode;
  /** A hint button beside the label (for a longer explanation than the hint under the field). */
  help?: string;
  className?: string;
  children: (ids: FieldIds) => ReactNode;
}) {
  const id = useId();
  const errorId = `${id}-error`;
  const hintId = `${id}-hint`;
  const describedBy = [error ? errorId : null, hint ? hintId : null].filter(Boolean).join(" ") || undefined;
  return (
    <div className={cn("flex flex-col gap-1.5", className)}>
      <div className="flex items-baseline gap-0.5">
        <Label htmlFor={id} className="text-xs text-muted-foreground">
          {label}
        </Label>
        {/* The mark is for the eye; aria-required tells assistive technology. */}
        {required ? (
          <span aria-hidden className="text-xs leading-none text-destructive">
            *
          </span>
        ) : null}
        {help ? (
          <span className="ml-1 flex self-center">
            <HintButton hint={help} />
          </span>
        ) : null}
      </div>
      {children({
        id,
        "aria-invalid": error ? true : undefined,
        "aria-describedby": describedBy,
        "aria-required": required ? true : undefined,
      })}
      {hint ? (
        <p id={hintId} className="text-xs text-muted-foreground">
          {hint}
        </p>
      ) : null}
      {error ? (
        <p id={errorId} className="text-xs font-medium text-destructive">
          {error}
        </p>
      ) : null}
    </div>
  );
}

type TextInputProps = Omit<InputHTMLAttributes<HTMLInputElement>, "name" | "form" | "id">;

/** A text field of a form made with useZodForm. */
export function TextField<T extends FieldValues, TOut = T>({
  form,
  name,
  label,
  required,
  hint,
  help,
  className,
  ...input
}: {
  form: UseFormReturn<T, unknown, TOut>;
  name: FieldPath<T>;
  label: string;
  required?: boolean;
  hint?: ReactNode;
  /** A hint button beside the label. */
  help?: string;
  className?: string;
} & TextInputProps) {
  const error = (get(form.formState.errors, name) as { message?: string } | undefined)?.message;
  return (
    <FormField label={label} required={required} error={error} hint={hint} help={help} className={className}>
      {(ids) => <Input {...ids} {...input} {...form.register(name)} className="aria-[invalid=true]:border-destructive" />}
    </FormField>
  );
}

/**
 * A number box that keeps the typed text (WebKitGTK reports "1,250" in a number input as empty, so the input is a
 * text box with the decimal keypad) and applies the minimum and the empty value when it is left, never while
 * typing.
 */
export function NumberInput({
  value,
  onValueChange,
  rules = {},
  onBlur,
  className,
  ref,
  ...input
}: {
  value: string;
  onValueChange: (text: string) => void;
  rules?: NumberRules;
  ref?: Ref<HTMLInputElement>;
} & Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange" | "type">) {
  return (
    <Input
      {...input}
      ref={ref}
      type="text"
      inputMode={rules.integer ? "numeric" : "decimal"}
      autoComplete="off"
      value={value}
      onChange={(event) => onValueChange(event.target.value)}
      onBlur={(event) => {
        const settled = settleNumberText(event.target.value, rules);
        if (settled !== event.target.value) onValueChange(settled);
        onBlur?.(event);
      }}
      className={cn("tabular-nums aria-[invalid=true]:border-destructive", className)}
    />
  );
}

/** A number field of a form: its form value is the text; the schema (numberText) turns it into the number. */
export function NumberField<T extends FieldValues, TOut = T>({
  form,
  name,
  label,
  rules,
  required,
  hint,
  help,
  className,
  ...input
}: {
  form: UseFormReturn<T, unknown, TOut>;
  name: FieldPath<T>;
  label: string;
  rules?: NumberRules;
  required?: boolean;
  hint?: ReactNode;
  /** A hint button beside the label. */
  help?: string;
  className?: string;
} & Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange" | "type" | "name" | "form" | "id">) {
  return (
    <Controller
      control={form.control as unknown as Control<T>}
      name={name}
      render={({ field, fieldState }) => (
        <FormField label={label} required={required} error={fieldState.error?.message} hint={hint} help={help} className={className}>
          {(ids) => (
            <NumberInput
              {...ids}
              {...input}
              ref={field.ref}
              name={field.name}
              value={(field.value as string | undefined) ?? ""}
              onValueChange={field.onChange}
              onBlur={field.onBlur}
              rules={rules}
            />
          )}
        </FormField>
      )}
    />
  );
}
