// Modifier groups: add-ons and variants with their options, stock links and parent items.
import { useState } from "react";
import { useFieldArray } from "react-hook-form";
import { Plus } from "lucide-react";
import {
  createInventoryItem,
  deleteCatalogModifier,
  saveCatalogModifier,
  type CatalogModifier,
  type InventoryItemInput,
} from "../../api";
import { catalogModifiersQuery } from "../../api/queries";
import { NumberField, TextField, useZodForm } from "../../shared/form";
import { useGuardedMutation } from "../../shared/mutation";
import { DeleteRecordDialog, nameColumn, recordActionsColumn, RecordListTable, useRecordActions } from "../../shared/records";
import { useListScreen } from "../../shared/useListScreen";
import { CheckField } from "../../shared/ui/CheckField";
import { HintedCaption } from "../../shared/ui/HintButton";
import { Badge, Button } from "../../shared/ui/primitives";
import { ImageGalleryField } from "../../shared/ui/files";
import { cn } from "../../shared/ui/cn";
import { FormButtons, FormListLayout } from "../../shared/ui/FormListLayout";
import { ChoiceField } from "../ChoiceField";
import { useItemPicker, useItemsById } from "../../shared/itemPages";
import { useRuleList } from "../ruleList";
import { HINTS } from "./hints";
import { LinkDialog } from "./LinkDialog";
import { OptionCard } from "./OptionCard";
import { ParentItemsField } from "./ParentItems";
import {
  behaviourFields,
  linkOption,
  modifierArchivePayload,
  modifierFormFrom,
  modifierPayload,
  modifierSchema,
  newModifierForm,
  newOption,
  withAssignment,
  type ModifierValues,
  type OptionForm,
} from "./modifierForm";

const typeText = (group: CatalogModifier) =>
  [group.modifier_kind, group.selection_type, group.min_select, group.max_select].join(" ");

export function ModifiersScreen() {
  const { query, key } = useRuleList(catalogModifiersQuery(true), "Failed to load modifiers.");
  const list = useListScreen(query.data, {
    searchFields: (group) => [group.name, group.description ?? "", group.modifier_kind, group.selection_type],
    sortAccessors: {
      name: (group) => group.name,
      type: typeText,
      options: (group) => group.options.length,
      linked_items: (group) => group.item_ids.length,
    },
  });
  const form = useZodForm(modifierSchema, { defaultValues: newModifierForm() });
  const options = useFieldArray({ control: form.control, name: "options" });
  const values = form.watch();
  const [parentSearch, setParentSearch] = useState("");
  // Only the items the form names are asked for: the parent items ticked and the options' stock links.
  const chosen = useItemsById(values.item_ids, false);
  // (The watched options are changed in place, so the ids are read afresh each time.)
  const linked = useItemsById(
    values.options.flatMap((option) => (option.inventory_item_id === null ? [] : [option.inventory_item_id])),
    false,
  );
  const linkPicker = useItemPicker(false, linkOption);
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
      // The new stock item is named at once, without waiting for its look-up.
      linked.remember(created);
      form.setValue(`options.${index}.inventory_item_id`, created.id);
      form.setValue(`options.${index}.image_urls`, pictures);
      setLinkFor(null);
    },
  });

  const isVariant = values.modifier_kind === "variant";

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
          <TextField form={form} name="name" label="Modifier Name" required help={HINTS.name} placeholder="e.g. Burger Size" />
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
          <ParentItemsField
            itemIds={values.item_ids}
            chosen={chosen.items}
            onToggle={(item, ticked) => {
              if (ticked) chosen.remember(item);
              form.setValue("item_ids", withAssignment(form.getValues("item_ids"), item.id, ticked));
            }}
            search={parentSearch}
            onSearch={setParentSearch}
          />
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
                linkedItems={linked.items}
                linkSearch={linkPicker.search}
                onLinkPicked={(value) => linked.remember(linkPicker.item(value))}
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
                    <Badge className="border-transparent bg-cyan-700 text-white">Variant</Badge>
                  ) : (
                    <Badge className="border-transparent bg-amber-700 text-white">Add-on</Badge>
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
