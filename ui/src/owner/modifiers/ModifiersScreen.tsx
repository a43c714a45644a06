// Modifier groups: add-ons and variants with their options, stock links and parent items.
import { useDeferredValue, useMemo, useState } from "react";
import { useFieldArray } from "react-hook-form";
import { useQueryClient } from "@tanstack/react-query";
import { Plus } from "lucide-react";
import {
  createInventoryItem,
  deleteCatalogModifier,
  listCatalogModifiers,
  saveCatalogModifier,
  type CatalogModifier,
  type InventoryItemInput,
} from "../../api";
import { NumberField, TextField, useZodForm } from "../../shared/form";
import { swallowEnter } from "../../shared/keys";
import { useGuardedMutation } from "../../shared/mutation";
import { DeleteRecordDialog, nameColumn, recordActionsColumn, RecordListTable, useRecordActions } from "../../shared/records";
import { useListScreen } from "../../shared/useListScreen";
import { CheckField } from "../../shared/ui/CheckField";
import { HintedCaption } from "../../shared/ui/HintButton";
import { Badge, Button, Input } from "../../shared/ui/primitives";
import { ShowMoreButton, useRevealed } from "../../shared/ui/ShowMore";
import { ImageGalleryField } from "../../shared/ui/files";
import { cn } from "../../shared/ui/cn";
import { FormButtons, FormListLayout } from "../../shared/ui/FormListLayout";
import { ChoiceField } from "../ChoiceField";
import { useRulesWithItems } from "../rulesWithItems";
import { HINTS } from "./hints";
import { LinkDialog } from "./LinkDialog";
import { OptionCard } from "./OptionCard";
import {
  behaviourFields,
  filterParentItems,
  linkOptions,
  modifierArchivePayload,
  modifierFormFrom,
  modifierPayload,
  modifierSchema,
  newModifierForm,
  newOption,
  parentItems,
  selectedLine,
  withAssignment,
  withCreatedItem,
  type ModifierValues,
  type OptionForm,
} from "./modifierForm";

const typeText = (group: CatalogModifier) =>
  [group.modifier_kind, group.selection_type, group.min_select, group.max_select].join(" ");

export function ModifiersScreen() {
  const queryClient = useQueryClient();
  const { query, key, items: activeItems } = useRulesWithItems(
    "list_catalog_modifiers",
    () => listCatalogModifiers(true),
    "Failed to load modifiers.",
  );
  const list = useListScreen(query.data?.rules, {
    searchFields: (group) => [group.name, group.description ?? "", group.modifier_kind, group.selection_type],
    sortAccessors: {
      name: (group) => group.name,
      type: typeText,
      options: (group) => group.options.length,
      linked_items: (group) => group.item_ids.length,
    },
  });
  const parents = useMemo(() => parentItems(activeItems), [activeItems]);
  const linkChoices = useMemo(() => linkOptions(activeItems), [activeItems]);

  const form = useZodForm(modifierSchema, { defaultValues: newModifierForm() });
  const options = useFieldArray({ control: form.control, name: "options" });
  const values = form.watch();
  const [parentSearch, setParentSearch] = useState("");
  /** The option whose "Create Inventory Item" dialog is open, as it was when it opened. */
  const [linkFor, setLinkFor] = useState<{ index: number; option: OptionForm } | null>(null);

  const clear = () => {
    form.reset(newModifierForm());
    setParentSearch("");
  };

  const save = useGuardedMutation({
    mutationFn: (valid: ModifierValues) => saveCatalogModifier(modifierPayload(valid)),
    invalidates: [key],
    successText: (_group, valid) => (valid.id !== null ? "Modifier updated." : "Modifier created."),
    onSuccess: clear,
  });

  const records = useRecordActions<CatalogModifier>({
    invalidates: [key],
    isActive: (group) => group.is_active,
    toggleActive: (group) => saveCatalogModifier(modifierArchivePayload(group)),
    noun: "Modifier",
    toggleFailedText: "Failed to update modifier status.",
    remove: (group) => deleteCatalogModifier(group.id),
    removedText: "Modifier deleted.",
    onRemoved: (group) => {
      if (form.getValues("id") === group.id) clear();
    },
  });

  const createLinked = useGuardedMutation({
    mutationFn: ({ input }: { input: InventoryItemInput; index: number; pictures: string[] }) => createInventoryItem(input),
    successText: (created) => `Inventory item '${created.name}' created and linked.`,
    onSuccess: (created, { index, pictures }) => {
      // The new stock item is offered at once, without waiting for the next load.
      queryClient.setQueryData(key, (data: typeof query.data) =>
        data ? { ...data, items: withCreatedItem(data.items, created) } : data,
      );
      form.setValue(`options.${index}.inventory_item_id`, created.id);
      form.setValue(`options.${index}.image_urls`, pictures);
      setLinkFor(null);
    },
  });

  const isVariant = values.modifier_kind === "variant";
  // The field shows each keystroke at once; the checklist follows, drawing its first matches only.
  const shownParentSearch = useDeferredValue(parentSearch);
  const matchingParents = useMemo(() => filterParentItems(parents, shownParentSearch), [parents, shownParentSearch]);
  const { shown: shownParents, hidden: hiddenParents, showMore: showMoreParents } = useRevealed(matchingParents, shownParentSearch);
  const assignedLine = useMemo(() => selectedLine(parents, values.item_ids), [parents, values.item_ids]);

  return (
    <FormListLayout
      columns="stacked"
      title="Modifiers & Add-ons"
      description="Configure variants and extras that stay attached to the parent item in POS and kiosk."
      formTitle={values.id === null ? "Create Modifier Group" : "Edit Modifier Group"}
      formText="Define how extras and variants behave before linking them to parent items."
      onSubmit={(event) => void form.handleSubmit((valid) => save.run(valid))(event)}
      form={
        <>
          <TextField form={form} name="name" label="Modifier Name" help={HINTS.name} placeholder="e.g. Burger Size" />
          <ChoiceField
            form={form}
            name="modifier_kind"
            label="Behavior"
            accessibleName="Modifier behavior"
            help={HINTS.behaviour}
            options={[
              ["addon", "Add-on (extras)"],
              ["variant", "Modifier / Variant"],
            ]}
            onChosen={(kind) => {
              for (const [field, value] of Object.entries(behaviourFields(kind))) {
                form.setValue(field as "selection_type" | "max_select", value);
              }
            }}
          />
          <div
            className={cn(
              "rounded-lg border p-3 text-sm",
              isVariant
                ? "border-cyan-300 bg-cyan-50 text-cyan-900 dark:border-cyan-800 dark:bg-cyan-950 dark:text-cyan-100"
                : "border-amber-300 bg-amber-50 text-amber-900 dark:border-amber-800 dark:bg-amber-950 dark:text-amber-100",
            )}
          >
            <p className="font-medium">
              {isVariant ? "Variant: changes the version of the same item" : "Add-on: adds extras under the same item"}
            </p>
            <p className="mt-1">
              {isVariant
                ? "Example: Burger Size (Small, Medium, Large). This stays attached to the burger and does not appear as its own kiosk item."
                : "Example: Extra Cheese, Bacon, Tomato. These stay under the base item and never appear as separate kiosk items."}
            </p>
          </div>
          <ChoiceField
            form={form}
            name="selection_type"
            label="Customer Selection"
            accessibleName="Modifier selection type"
            help={HINTS.selection}
            disabled={isVariant}
            options={[
              ["single", "Single Choice"],
              ["multiple", "Multiple Choice"],
            ]}
          />
          <div className="grid gap-3 sm:grid-cols-2">
            <NumberField form={form} name="min_select" label="Minimum Required" help={HINTS.minimum} placeholder="0" />
            <NumberField form={form} name="max_select" label="Maximum Allowed" help={HINTS.maximum} placeholder="1" />
          </div>
          <TextField form={form} name="description" label="Description" placeholder="Optional helper text shown in kiosk" />
          <ImageGalleryField
            label="Modifier Images (max 5)"
            value={values.image_urls}
            onChange={(pictures) => form.setValue("image_urls", pictures)}
            maximum={5}
          />
          <div className="space-y-3 rounded-lg border p-3">
            <HintedCaption text="Assign to Item Library" hint={HINTS.assign} />
            <p className="text-xs text-muted-foreground">Link this modifier to active items so kiosk and POS can use it.</p>
            <Input
              aria-label="Search parent items"
              placeholder="Search parent items..."
              value={parentSearch}
              onChange={(event) => setParentSearch(event.target.value)}
              // Enter in the search box looks things up; it never saves the group.
              onKeyDown={swallowEnter}
            />
            {matchingParents.length === 0 ? (
              <p className="rounded-md border border-dashed p-3 text-center text-xs text-muted-foreground">
                No parent items matched your search.
              </p>
            ) : (
              <div role="group" aria-label="Parent items" className="grid max-h-48 gap-2 overflow-y-auto sm:grid-cols-2">
                {shownParents.map((item) => (
                  <label key={item.id} className="flex items-center gap-2 rounded-md border px-2 py-1.5 text-sm">
                    <input
                      type="checkbox"
                      className="size-4 accent-primary"
                      checked={values.item_ids.includes(item.id)}
                      onChange={(event) =>
                        form.setValue("item_ids", withAssignment(form.getValues("item_ids"), item.id, event.target.checked))
                      }
                    />
                    <span className="truncate">{item.name}</span>
                  </label>
                ))}
                <ShowMoreButton hidden={hiddenParents} onClick={showMoreParents} className="sm:col-span-2" />
              </div>
            )}
            <p className="text-xs text-muted-foreground">Selected: {assignedLine}</p>
          </div>
          <div className="space-y-3 rounded-lg border p-3">
            <div className="flex items-center justify-between gap-2">
              <HintedCaption text="Modifier Options" hint={HINTS.options} />
              <Button variant="outline" size="sm" onClick={() => options.append(newOption(options.fields.length))}>
                <Plus /> Add Option
              </Button>
            </div>
            {options.fields.map((option, index) => (
              <OptionCard
                key={option.id}
                form={form}
                index={index}
                activeItems={activeItems}
                linkChoices={linkChoices}
                canRemove={options.fields.length > 1}
                onRemove={() => options.remove(index)}
                onCreateLink={() => setLinkFor({ index, option: form.getValues(`options.${index}`) })}
              />
            ))}
          </div>
          <div className="flex flex-wrap gap-4 rounded-lg border p-3">
            <CheckField
              label="Require selection"
              accessibleName="Require modifier selection"
              checked={values.is_required}
              onChange={(checked) => form.setValue("is_required", checked)}
            />
            <CheckField label="Active modifier" checked={values.is_active} onChange={(checked) => form.setValue("is_active", checked)} />
          </div>
          <FormButtons busy={save.busy} label={values.id === null ? "Create Modifier" : "Save Modifier"} onClear={clear} />
        </>
      }
      listTitle="Saved Modifiers"
      listText="Review linked modifier groups, then edit, archive, or delete them."
      list={
        <RecordListTable
          query={query}
          noun="modifiers"
          list={list}
          emptyText="No modifiers configured."
          columns={[
            nameColumn("Modifier", (group: CatalogModifier) => group.description || "No description"),
            {
              key: "type",
              label: "Type",
              sortable: true,
              className: "whitespace-nowrap",
              cell: (group) => (
                <>
                  {group.modifier_kind === "variant" ? (
                    <Badge className="border-transparent bg-cyan-600 text-white">Variant</Badge>
                  ) : (
                    <Badge className="border-transparent bg-amber-500 text-white">Add-on</Badge>
                  )}
                  <div className="mt-1 text-xs whitespace-nowrap text-muted-foreground">
                    {group.selection_type} | min {group.min_select} | max {group.max_select}
                  </div>
                </>
              ),
            },
            { key: "options", label: "Options", sortable: true, className: "whitespace-nowrap", cell: (group) => group.options.length },
            { key: "linked_items", label: "Linked Items", sortable: true, className: "whitespace-nowrap", cell: (group) => group.item_ids.length },
            recordActionsColumn(records, (group) => form.reset(modifierFormFrom(group))),
          ]}
        />
      }
      dialogs={
        <>
          {linkFor ? (
            <LinkDialog
              option={linkFor.option}
              kind={values.modifier_kind}
              creating={createLinked.busy}
              onClose={() => setLinkFor(null)}
              onCreate={(input, pictures) => void createLinked.run({ input, index: linkFor.index, pictures })}
            />
          ) : null}
          <DeleteRecordDialog
            actions={records}
            title="Delete Modifier"
            describe={(name) => `Delete '${name}' permanently? This removes the modifier and all of its options from the system.`}
            confirmLabel="Delete Modifier"
          />
        </>
      }
    />
  );
}
