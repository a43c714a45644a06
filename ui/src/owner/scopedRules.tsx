// The rule screens with scope tabs (discounts and promos, taxes and fees): the tabs, the form that follows them,
// the rules of the current tab, "Save", archive/restore and delete, and the item a rule of the item scope names.
import { useMemo, useState, type FormEvent, type ReactNode } from "react";
import type { DefaultValues, FieldValues, Path, PathValue } from "react-hook-form";
import type { z } from "zod";
import type { InventoryItem } from "../api";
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
import { cn } from "../shared/ui/cn";
import { FormButtons, FormListLayout } from "../shared/ui/FormListLayout";
import { useItemPicker, useItemsById } from "../shared/itemPages";
import { useRuleList, type RulesQuery } from "./ruleList";
import { targetFromValue, targetLabel, targetOption, targetOptions, targetValue } from "./targetItems";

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

interface ScopedForm extends FieldValues {
  id: number | null;
  scope: string;
  target_item_id: number | null;
}

/**
 * The form of a rule screen with scope tabs: switching the tab moves the rule being written to that scope,
 * "Clear" starts a new rule of the current scope, "Edit" opens a saved rule on its own scope's tab.
 */
export function useScopedRuleForm<Form extends ScopedForm, Values extends FieldValues, Scope extends string>(
  schema: z.ZodType<Values, Form>,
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
  target_item_id?: number | null;
}

/**
 * Everything of a rule screen with scope tabs but its fields and columns: the rules, the active items they and the
 * form name (looked up by id), the form, the rules of the current tab, "Save" (a new rule or the one being
 * edited), archive/restore and delete.
 */
export function useRuleEditor<R extends Rule, Form extends ScopedForm, Values extends ScopedForm, Scope extends string>(options: {
  rulesQuery: RulesQuery<R>;
  failureText: string;
  schema: z.ZodType<Values, Form>;
  initialTab: Scope;
  newForm: (scope: Scope) => Form;
  onTab: (form: Form, scope: Scope) => Form;
  save: (values: Values) => Promise<unknown>;
  createdText: string;
  updatedText: string;
  records: Pick<RecordActionsOptions<R>, "toggleActive" | "noun" | "toggleFailedText" | "remove" | "removedText">;
}) {
  const { query, key, rules } = useRuleList(options.rulesQuery, options.failureText);
  const scoped = useScopedRuleForm(options.schema, options);
  const { form, clear } = scoped;
  const formTarget = form.watch("target_item_id" as Path<Form>) as number | null;
  const targetIds = useMemo(() => {
    const ids = rules.flatMap((rule) => (rule.target_item_id ? [rule.target_item_id] : []));
    return formTarget ? [...ids, formTarget] : ids;
  }, [rules, formTarget]);
  const targets = useItemsById(targetIds, false);
  const tabRules = useMemo(
    () => rules.filter((rule) => rule.scope === scoped.tab),
    // eslint-disable-next-line react-hooks/exhaustive-deps -- a new list when the target names arrive: the list's search and sort read them
    [rules, scoped.tab, targets.items],
  );
  const save = useGuardedMutation({
    mutationFn: options.save,
    invalidates: [key],
    successText: (_rule, valid: Values) => (valid.id !== null ? options.updatedText : options.createdText),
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
    /** The active items that the rules and the form name. */
    items: targets.items,
    /** Sets the form's target item (picked in the form: named at once, before its look-up answers). */
    chooseTarget: (id: number | null, item: InventoryItem | undefined) => {
      targets.remember(item);
      form.setValue("target_item_id" as Path<Form>, id as PathValue<Form, Path<Form>>);
    },
    /** The rules of the current tab. */
    tabRules,
    save,
    submit: (event: FormEvent<HTMLFormElement>) => void form.handleSubmit((valid) => save.run(valid))(event),
    records,
  };
}

/** The item a rule of the item scope applies to: the back end finds the active items as the owner types. */
export function TargetItemField({
  items,
  value,
  onChange,
}: {
  /** The active items named by id, the chosen one among them. */
  items: readonly InventoryItem[];
  value: number | null;
  onChange: (id: number | null, item: InventoryItem | undefined) => void;
}) {
  const picker = useItemPicker(false, targetOption);
  return (
    <SelectField
      label="Target Item"
      value={targetValue(value)}
      onChange={(picked) => onChange(targetFromValue(picked), picker.item(picked))}
      options={NO_TARGET_OPTIONS}
      found={picker.search}
      selectedLabel={targetLabel(items, value)}
      placeholder="Select an item"
      searchPlaceholder="Type item name..."
    />
  );
}

const NO_TARGET_OPTIONS = targetOptions([]);

/**
 * A whole rule screen with scope tabs: the form card (tabs, the screen's own fields, "Active", the buttons),
 * the rules of the current tab and the delete dialog.
 */
export function ScopedRuleScreen<
  R extends Rule,
  Form extends ScopedForm & { is_active: boolean },
  Values extends ScopedForm,
  Scope extends string,
>({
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
  editor: ReturnType<typeof useRuleEditor<R, Form, Values, Scope>>;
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
    <FormListLayout
      title={title}
      description={description}
      formTitle={values.id === null ? formTitles[0] : formTitles[1]}
      formText={formText}
      onSubmit={submit}
      form={
        <>
          <ScopeTabs tabs={tabs} current={tab} onChange={(value) => switchTab(value as Scope)} />
          {fields}
          <CheckField
            label="Active"
            accessibleName={activeName}
            checked={values.is_active}
            onChange={(checked) => form.setValue("is_active" as Path<Form>, checked as PathValue<Form, Path<Form>>)}
          />
          <FormButtons busy={save.busy} label={values.id === null ? "Create Rule" : "Save Rule"} onClear={clear} />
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
      dialogs={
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
