// The frame shared by the catalog's form-and-list screens: a form card at the left, the saved records at the
// right; the scope tabs, the select box and the form buttons they use; the rules with the active items they name.
import { useMemo, useState, type ReactNode } from "react";
import { useQuery } from "@tanstack/react-query";
import type { DefaultValues, FieldValues, Path, PathValue } from "react-hook-form";
import type { z } from "zod";
import { listInventoryItems, type InventoryItem } from "../api";
import { useZodForm } from "../shared/form";
import { useGuardedMutation } from "../shared/mutation";
import {
  DeleteRecordDialog,
  recordActionsColumn,
  RecordListTable,
  useRecordActions,
  type RecordActionsOptions,
} from "../shared/records";
import type { ListScreen } from "../shared/useListScreen";
import { CheckField } from "../shared/ui/CheckField";
import type { ListColumn } from "../shared/ui/ListTable";
import { SelectField } from "../shared/ui/SelectField";
import { commandKey, useFailureToast } from "../shared/query";
import { swallowEnter } from "../shared/keys";
import { cn } from "../shared/ui/cn";
import { Button } from "../shared/ui/primitives";
import { SectionHeading } from "../shared/ui/SectionHeading";
import { PageHeader } from "../shared/ui/table";
import { targetFromValue, targetOptions, targetValue } from "./targetItems";

const COLUMNS = {
  /** Form beside the list from a large window on. */
  wide: "lg:grid-cols-[minmax(17rem,2fr)_3fr]",
  /** Form beside the list from an extra-large window on. */
  rule: "xl:grid-cols-[minmax(18rem,2fr)_3fr]",
  /** The form above the list at every width but the widest (for a form too tall to sit beside it). */
  stacked: "2xl:grid-cols-[minmax(24rem,2fr)_3fr]",
} as const;

export function RuleLayout({
  title,
  description,
  formTitle,
  formText,
  form,
  listTitle,
  listText,
  list,
  confirm,
  columns = "rule",
}: {
  title: string;
  description: string;
  formTitle: string;
  formText: string;
  form: ReactNode;
  listTitle: string;
  listText: string;
  list: ReactNode;
  confirm: ReactNode;
  columns?: keyof typeof COLUMNS;
}) {
  return (
    <div className="space-y-4">
      <PageHeader title={title} description={description} />
      <div className={cn("grid gap-4", COLUMNS[columns])}>
        <section className="h-fit space-y-4 rounded-xl border bg-card p-5 shadow-sm" onKeyDown={swallowEnter}>
          <SectionHeading title={formTitle} text={formText} />
          {form}
        </section>
        <section className="min-w-0 space-y-3">
          <SectionHeading title={listTitle} text={listText} size="lg" />
          {list}
        </section>
      </div>
      {confirm}
    </div>
  );
}

/** The form's save button ("Saving..." while it runs) and "Clear". */
export function FormButtons({
  busy,
  label,
  onSave,
  onClear,
}: {
  busy: boolean;
  label: string;
  onSave: () => void;
  onClear: () => void;
}) {
  return (
    <div className="flex gap-2">
      <Button disabled={busy} onClick={onSave}>
        {busy ? "Saving..." : label}
      </Button>
      <Button variant="outline" onClick={onClear}>
        Clear
      </Button>
    </div>
  );
}

/** A catalog's rules with the active items they may name, loaded together. */
export function useRulesWithItems<Rule>(command: string, loadRules: () => Promise<Rule[]>, failureText: string) {
  const key = commandKey(command);
  const query = useQuery({
    queryKey: key,
    queryFn: async () => {
      const [rules, items] = await Promise.all([loadRules(), listInventoryItems("", true)]);
      return { rules, items: items.filter((item) => item.is_active) };
    },
  });
  useFailureToast(query, failureText);
  const rules = useMemo<Rule[]>(() => query.data?.rules ?? [], [query.data]);
  const items = useMemo<InventoryItem[]>(() => query.data?.items ?? [], [query.data]);
  return { query, key, rules, items };
}

export function ScopeTabs({
  tabs,
  current,
  onChange,
}: {
  tabs: Array<[string, string]>;
  current: string;
  onChange: (value: string) => void;
}) {
  return (
    <div className="inline-flex rounded-lg border p-1" role="group">
      {tabs.map(([value, label]) => (
        <button
          key={value}
          type="button"
          aria-pressed={current === value}
          onClick={() => onChange(value)}
          className={cn(
            "rounded-md px-3 py-1.5 text-sm font-medium transition-colors focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring",
            current === value ? "bg-primary text-primary-foreground" : "hover:bg-accent",
          )}
        >
          {label}
        </button>
      ))}
    </div>
  );
}

/** A plain select of fixed choices. */
export function SelectBox({
  value,
  onChange,
  options,
  disabled,
  ...props
}: {
  value: string;
  onChange: (value: string) => void;
  options: Array<[string, string]>;
  disabled?: boolean;
  id?: string;
  "aria-label"?: string;
}) {
  return (
    <select
      {...props}
      disabled={disabled}
      value={value}
      onChange={(event) => onChange(event.target.value)}
      className="flex h-9 w-full rounded-md border border-input bg-background px-3 text-sm shadow-sm focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring disabled:opacity-50"
    >
      {options.map(([optionValue, label]) => (
        <option key={optionValue} value={optionValue}>
          {label}
        </option>
      ))}
    </select>
  );
}

interface ScopedForm extends FieldValues {
  id: number | null;
  scope: string;
  target_item_id: number | null;
}

/**
 * The form of a rule screen with scope tabs: switching the tab moves the rule being written to that scope,
 * "Clear" starts a new rule of the current scope, "Edit" opens a saved rule on its own scope's tab.
 */
export function useScopedRuleForm<Form extends ScopedForm, Scope extends string>(
  schema: z.ZodType<Form, Form>,
  { initialTab, newForm, onTab }: { initialTab: Scope; newForm: (scope: Scope) => Form; onTab: (form: Form, scope: Scope) => Form },
) {
  const [tab, setTab] = useState<Scope>(initialTab);
  const form = useZodForm(schema, { defaultValues: newForm(initialTab) as DefaultValues<Form> });
  return {
    tab,
    form,
    switchTab: (next: Scope) => {
      setTab(next);
      form.reset(onTab(form.getValues(), next), { keepErrors: true, keepDirty: true, keepTouched: true, keepDefaultValues: true });
    },
    clear: () => form.reset(newForm(tab)),
    edit: (values: Form, scope: Scope) => {
      setTab(scope);
      form.reset(values);
    },
  };
}

interface Rule {
  id: number;
  name: string;
  scope: string;
  is_active: boolean;
}

/**
 * Everything of a rule screen with scope tabs but its fields and columns: the rules and items, the form, the
 * rules of the current tab, "Save" (a new rule or the one being edited), archive/restore and delete.
 */
export function useRuleEditor<R extends Rule, Form extends ScopedForm, Scope extends string>(options: {
  command: string;
  loadRules: () => Promise<R[]>;
  failureText: string;
  schema: z.ZodType<Form, Form>;
  initialTab: Scope;
  newForm: (scope: Scope) => Form;
  onTab: (form: Form, scope: Scope) => Form;
  save: (form: Form) => Promise<unknown>;
  createdText: string;
  updatedText: string;
  records: Pick<RecordActionsOptions<R>, "toggleActive" | "noun" | "toggleFailedText" | "remove" | "removedText">;
}) {
  const { query, key, rules, items } = useRulesWithItems(options.command, options.loadRules, options.failureText);
  const scoped = useScopedRuleForm(options.schema, options);
  const { form, clear } = scoped;
  const tabRules = useMemo(() => rules.filter((rule) => rule.scope === scoped.tab), [rules, scoped.tab]);
  const save = useGuardedMutation({
    mutationFn: options.save,
    invalidates: [key],
    successText: (_rule, valid: Form) => (valid.id !== null ? options.updatedText : options.createdText),
    onSuccess: clear,
  });
  const records = useRecordActions<R>({
    ...options.records,
    invalidates: [key],
    isActive: (rule) => rule.is_active,
    onRemoved: (rule) => {
      if (form.getValues().id === rule.id) clear();
    },
  });
  return {
    ...scoped,
    query,
    items,
    /** The rules of the current tab. */
    tabRules,
    save,
    submit: () => void form.handleSubmit((valid) => save.run(valid))(),
    records,
  };
}

/** The item a rule of the item scope applies to. */
export function TargetItemField({
  items,
  value,
  onChange,
}: {
  items: readonly InventoryItem[];
  value: number | null;
  onChange: (id: number | null) => void;
}) {
  const options = useMemo(() => targetOptions(items), [items]);
  return (
    <SelectField
      label="Target Item"
      value={targetValue(value)}
      onChange={(picked) => onChange(targetFromValue(picked))}
      options={options}
      placeholder="Select an item"
      searchPlaceholder="Type item name..."
    />
  );
}

/** The end of a rule form: its "Active" box, then "Create Rule" or "Save Rule" and "Clear". */
export function RuleSaveRow({
  activeName,
  active,
  onActive,
  busy,
  isNew,
  onSave,
  onClear,
}: {
  /** The active box's accessible name. */
  activeName: string;
  active: boolean;
  onActive: (active: boolean) => void;
  busy: boolean;
  isNew: boolean;
  onSave: () => void;
  onClear: () => void;
}) {
  return (
    <>
      <CheckField label="Active" accessibleName={activeName} checked={active} onChange={onActive} />
      <FormButtons busy={busy} label={isNew ? "Create Rule" : "Save Rule"} onSave={onSave} onClear={onClear} />
    </>
  );
}

/**
 * A whole rule screen with scope tabs: the form card (tabs, the screen's own fields, "Active", the buttons),
 * the rules of the current tab and the delete dialog.
 */
export function ScopedRuleScreen<R extends Rule, Form extends ScopedForm & { is_active: boolean }, Scope extends string>({
  editor,
  title,
  description,
  formTitles,
  formText,
  tabs,
  fields,
  activeName,
  listTitles,
  listText,
  list,
  noun,
  emptyText,
  columns,
  editAs,
  deleteTitle,
  deleteText,
}: {
  editor: ReturnType<typeof useRuleEditor<R, Form, Scope>>;
  title: string;
  description: string;
  /** The form's title for a new rule and for a rule being edited. */
  formTitles: [string, string];
  formText: string;
  tabs: Array<[Scope, string]>;
  fields: ReactNode;
  activeName: string;
  listTitles: Record<Scope, string>;
  listText: string;
  list: ListScreen<R>;
  noun: string;
  emptyText: string;
  columns: ListColumn<R>[];
  /** "Edit": the form filled from the rule, and the tab it opens on. */
  editAs: (rule: R) => [Form, Scope];
  deleteTitle: string;
  deleteText: string;
}) {
  const { form, tab, switchTab, edit, clear, save, submit, records, query } = editor;
  const values = form.watch();
  return (
    <RuleLayout
      title={title}
      description={description}
      formTitle={values.id === null ? formTitles[0] : formTitles[1]}
      formText={formText}
      form={
        <>
          <ScopeTabs tabs={tabs} current={tab} onChange={(value) => switchTab(value as Scope)} />
          {fields}
          <RuleSaveRow
            activeName={activeName}
            active={values.is_active}
            onActive={(checked) => form.setValue("is_active" as Path<Form>, checked as PathValue<Form, Path<Form>>)}
            busy={save.busy}
            isNew={values.id === null}
            onSave={submit}
            onClear={clear}
          />
        </>
      }
      listTitle={listTitles[tab]}
      listText={listText}
      list={
        <RecordListTable
          query={query}
          noun={noun}
          list={list}
          emptyText={emptyText}
          columns={[...columns, recordActionsColumn(records, (rule) => edit(...editAs(rule)))]}
        />
      }
      confirm={
        <DeleteRecordDialog
          actions={records}
          title={deleteTitle}
          describe={(name) => `Delete '${name}' permanently? ${deleteText}`}
          confirmLabel="Delete Rule"
        />
      }
    />
  );
}
