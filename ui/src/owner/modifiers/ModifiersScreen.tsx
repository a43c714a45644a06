// Modifier groups: add-ons and variants with their options, stock links and parent items.
import { useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { Plus } from "lucide-react";
import { toast } from "sonner";
import {
  createInventoryItem,
  deleteCatalogModifier,
  listCatalogModifiers,
  saveCatalogModifier,
  type CatalogModifier,
  type InventoryItem,
  type InventoryItemInput,
} from "../../api";
import { FormField, NumberInput } from "../../shared/form";
import { swallowEnter } from "../../shared/keys";
import { useGuardedMutation } from "../../shared/mutation";
import { DeleteRecordDialog, nameColumn, recordActionsColumn, RecordListTable, useRecordActions } from "../../shared/records";
import { useListScreen } from "../../shared/useListScreen";
import { CheckField } from "../../shared/ui/CheckField";
import { HintedCaption } from "../../shared/ui/HintButton";
import { Modal } from "../../shared/ui/Modal";
import { Badge, Button, Input } from "../../shared/ui/primitives";
import { SearchableSelect } from "../../shared/ui/SearchableSelect";
import { ImageGalleryField } from "../../shared/ui/files";
import { cn } from "../../shared/ui/cn";
import { FormButtons, RuleLayout, SelectBox, useRulesWithItems } from "../ruleParts";
import {
  emptyLinkDialogForm,
  filterParentItems,
  linkDialogFormFor,
  linkItemDecision,
  linkLabel,
  linkOptions,
  linkSummary,
  modifierArchivePayload,
  modifierFormFrom,
  modifierNumberErrors,
  modifierPayload,
  newModifierForm,
  optionLabel,
  parentItems,
  selectedLine,
  withAddedOption,
  withAssignment,
  withBehaviour,
  withCreatedItem,
  withOption,
  withoutOption,
  type LinkDialogForm,
  type ModifierForm,
  type ModifierFormErrors,
  type ModifierKind,
  type OptionForm,
} from "./modifierForm";

const HINTS = {
  name: "Use the group name customers see under the parent item, like Size or Extra Toppings.",
  behaviour: "Add-ons are extras under the parent item. Variants are versions of the same parent item, like Small or Large.",
  selection: "Single means one option only. Multiple lets the customer pick more than one option from this group.",
  minimum: "How many options the customer must choose before the item can be added.",
  maximum: "How many options or add-on quantity the customer can select from this group.",
  assign:
    "Only parent sellable items are shown here. Add-on and variant stock items stay hidden because they already live under their parent products.",
  options: "These are the actual choices inside the group, like Large, Cheese, or Tomato.",
  price: "This amount is added on top of the base item price when the option is chosen.",
  order: "Lower numbers appear first in kiosk and POS. Use 0, 1, 2, 3...",
  link: "Open the picker, then type to filter inventory items in real time. This list can include add-on or variant inventory items because it is for stock linking only.",
};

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
  const parents = parentItems(activeItems);

  const [form, setForm] = useState<ModifierForm>(newModifierForm);
  const [errors, setErrors] = useState<ModifierFormErrors | null>(null);
  const [parentSearch, setParentSearch] = useState("");
  const [linkFor, setLinkFor] = useState<number | null>(null);
  const [linkForm, setLinkForm] = useState<LinkDialogForm>(emptyLinkDialogForm);
  const [linkError, setLinkError] = useState<{ field?: keyof LinkDialogForm; message: string } | null>(null);

  const clear = () => {
    setForm(newModifierForm());
    setErrors(null);
    setParentSearch("");
  };

  const save = useGuardedMutation({
    mutationFn: (valid: ModifierForm) => saveCatalogModifier(modifierPayload(valid)),
    invalidates: [key],
    successText: (_group, valid) => (valid.id !== null ? "Modifier updated." : "Modifier created."),
    onSuccess: clear,
  });
  const submit = () => {
    const found = modifierNumberErrors(form);
    setErrors(found);
    if (!found) void save.run(form);
  };

  const records = useRecordActions<CatalogModifier>({
    invalidates: [key],
    isActive: (group) => group.is_active,
    toggleActive: (group) => saveCatalogModifier(modifierArchivePayload(group)),
    noun: "Modifier",
    toggleFailedText: "Failed to update modifier status.",
    remove: (group) => deleteCatalogModifier(group.id),
    removedText: "Modifier deleted.",
    onRemoved: (group) => {
      if (form.id === group.id) clear();
    },
  });

  const closeLinkDialog = () => {
    setLinkFor(null);
    setLinkForm(emptyLinkDialogForm());
    setLinkError(null);
  };

  const createLinked = useGuardedMutation({
    mutationFn: ({ input }: { input: InventoryItemInput; index: number; pictures: string[] }) => createInventoryItem(input),
    successText: (created) => `Inventory item '${created.name}' created and linked.`,
    onSuccess: (created, { index, pictures }) => {
      // The new stock item is offered at once, without waiting for the next load.
      queryClient.setQueryData(key, (data: typeof query.data) =>
        data ? { ...data, items: withCreatedItem(data.items, created) } : data,
      );
      setForm((current) => withOption(current, index, { inventory_item_id: created.id, image_urls: pictures }));
      closeLinkDialog();
    },
  });
  const createAndLink = () => {
    if (linkFor === null) return;
    const option = form.options[linkFor];
    if (!option) return;
    const decision = linkItemDecision(linkForm, option, form.modifier_kind);
    if (decision.kind === "refuse") {
      setLinkError({ field: decision.field, message: decision.message });
      if (!decision.field) toast.error(decision.message);
      return;
    }
    setLinkError(null);
    void createLinked.run({ input: decision.input, index: linkFor, pictures: linkForm.image_urls });
  };

  const isVariant = form.modifier_kind === "variant";
  const shownParents = filterParentItems(parents, parentSearch);

  return (
    <RuleLayout
      columns="stacked"
      title="Modifiers & Add-ons"
      description="Configure variants and extras that stay attached to the parent item in POS and kiosk."
      formTitle={form.id === null ? "Create Modifier Group" : "Edit Modifier Group"}
      formText="Define how extras and variants behave before linking them to parent items."
      form={
        <>
          <FormField label="Modifier Name" help={HINTS.name}>
            {(ids) => (
              <Input
                {...ids}
                placeholder="e.g. Burger Size"
                value={form.name}
                onChange={(event) => setForm({ ...form, name: event.target.value })}
              />
            )}
          </FormField>
          <FormField label="Behavior" help={HINTS.behaviour}>
            {(ids) => (
              <SelectBox
                id={ids.id}
                aria-label="Modifier behavior"
                value={form.modifier_kind}
                onChange={(kind) => setForm(withBehaviour(form, kind as ModifierKind))}
                options={[
                  ["addon", "Add-on (extras)"],
                  ["variant", "Modifier / Variant"],
                ]}
              />
            )}
          </FormField>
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
          <FormField label="Customer Selection" help={HINTS.selection}>
            {(ids) => (
              <SelectBox
                id={ids.id}
                aria-label="Modifier selection type"
                disabled={isVariant}
                value={form.selection_type}
                onChange={(selection_type) => setForm({ ...form, selection_type })}
                options={[
                  ["single", "Single Choice"],
                  ["multiple", "Multiple Choice"],
                ]}
              />
            )}
          </FormField>
          <div className="grid gap-3 sm:grid-cols-2">
            <FormField label="Minimum Required" help={HINTS.minimum} error={errors?.min_select}>
              {(ids) => (
                <NumberInput
                  {...ids}
                  placeholder="0"
                  value={form.min_select}
                  onValueChange={(min_select) => setForm({ ...form, min_select })}
                />
              )}
            </FormField>
            <FormField label="Maximum Allowed" help={HINTS.maximum} error={errors?.max_select}>
              {(ids) => (
                <NumberInput
                  {...ids}
                  placeholder="1"
                  value={form.max_select}
                  onValueChange={(max_select) => setForm({ ...form, max_select })}
                />
              )}
            </FormField>
          </div>
          <FormField label="Description">
            {(ids) => (
              <Input
                {...ids}
                placeholder="Optional helper text shown in kiosk"
                value={form.description}
                onChange={(event) => setForm({ ...form, description: event.target.value })}
              />
            )}
          </FormField>
          <ImageGalleryField
            label="Modifier Images (max 5)"
            value={form.image_urls}
            onChange={(image_urls) => setForm((current) => ({ ...current, image_urls }))}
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
            />
            {shownParents.length === 0 ? (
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
                      checked={form.item_ids.includes(item.id)}
                      onChange={(event) =>
                        setForm((current) => ({
                          ...current,
                          item_ids: withAssignment(current.item_ids, item.id, event.target.checked),
                        }))
                      }
                    />
                    <span className="truncate">{item.name}</span>
                  </label>
                ))}
              </div>
            )}
            <p className="text-xs text-muted-foreground">Selected: {selectedLine(parents, form.item_ids)}</p>
          </div>
          <div className="space-y-3 rounded-lg border p-3">
            <div className="flex items-center justify-between gap-2">
              <HintedCaption text="Modifier Options" hint={HINTS.options} />
              <Button variant="outline" size="sm" onClick={() => setForm(withAddedOption(form))}>
                <Plus /> Add Option
              </Button>
            </div>
            {form.options.map((option, index) => (
              <OptionCard
                key={option.key}
                option={option}
                index={index}
                errors={errors?.options[index]}
                activeItems={activeItems}
                canRemove={form.options.length > 1}
                onChange={(patch) => setForm((current) => withOption(current, index, patch))}
                onRemove={() => setForm((current) => withoutOption(current, index))}
                onCreateLink={() => {
                  setLinkFor(index);
                  setLinkForm(linkDialogFormFor(option, form.modifier_kind));
                  setLinkError(null);
                }}
              />
            ))}
          </div>
          <div className="flex flex-wrap gap-4 rounded-lg border p-3">
            <CheckField
              label="Require selection"
              accessibleName="Require modifier selection"
              checked={form.is_required}
              onChange={(is_required) => setForm({ ...form, is_required })}
            />
            <CheckField label="Active modifier" checked={form.is_active} onChange={(is_active) => setForm({ ...form, is_active })} />
          </div>
          <FormButtons busy={save.busy} label={form.id === null ? "Create Modifier" : "Save Modifier"} onSave={submit} onClear={clear} />
          <LinkDialog
            open={linkFor !== null}
            form={linkForm}
            error={linkError}
            creating={createLinked.busy}
            onChange={setLinkForm}
            onClose={closeLinkDialog}
            onCreate={createAndLink}
          />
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
            recordActionsColumn(records, (group) => {
              setForm(modifierFormFrom(group));
              setErrors(null);
            }),
          ]}
        />
      }
      confirm={
        <DeleteRecordDialog
          actions={records}
          title="Delete Modifier"
          describe={(name) => `Delete '${name}' permanently? This removes the modifier and all of its options from the system.`}
          confirmLabel="Delete Modifier"
        />
      }
    />
  );
}

function OptionCard({
  option,
  index,
  errors,
  activeItems,
  canRemove,
  onChange,
  onRemove,
  onCreateLink,
}: {
  option: OptionForm;
  index: number;
  errors?: { price_delta?: string; sort_order?: string };
  activeItems: InventoryItem[];
  canRemove: boolean;
  onChange: (patch: Partial<OptionForm>) => void;
  onRemove: () => void;
  onCreateLink: () => void;
}) {
  const name = optionLabel(option, index);
  const linked = option.inventory_item_id;
  return (
    <div className="space-y-3 rounded-lg border bg-muted/30 p-3" role="group" aria-label={`Option ${index + 1}`}>
      <FormField label="Option Name">
        {(ids) => (
          <Input {...ids} placeholder="e.g. Extra Cheese" value={option.name} onChange={(event) => onChange({ name: event.target.value })} />
        )}
      </FormField>
      <div className="grid gap-3 sm:grid-cols-2">
        <FormField label="Price Add (PHP)" help={HINTS.price} error={errors?.price_delta}>
          {(ids) => (
            <NumberInput {...ids} placeholder="0" value={option.price_delta} onValueChange={(price_delta) => onChange({ price_delta })} />
          )}
        </FormField>
        <FormField label="Display Order" help={HINTS.order} error={errors?.sort_order}>
          {(ids) => (
            <NumberInput {...ids} placeholder="0" value={option.sort_order} onValueChange={(sort_order) => onChange({ sort_order })} />
          )}
        </FormField>
      </div>
      <FormField label="Linked Inventory Item" help={HINTS.link}>
        {(ids) => (
          <>
        <SearchableSelect
          id={ids.id}
          value={linked === null ? "" : String(linked)}
          onChange={(value) => onChange({ inventory_item_id: value === "" ? null : Number(value) })}
          options={linkOptions(activeItems)}
          placeholder={linkLabel(activeItems, linked)}
          searchPlaceholder="Type to filter inventory..."
          emptyLabel="No inventory items matched."
        />
        <div className="flex flex-wrap items-center justify-between gap-2 rounded-md border border-dashed p-2 text-xs text-muted-foreground">
          <span>{linkSummary(activeItems, linked)}</span>
          <Button variant="outline" size="sm" onClick={onCreateLink}>
            Create Inventory Item
          </Button>
        </div>
          </>
        )}
      </FormField>
      <ImageGalleryField
        label="Option Images (carousel on kiosk, max 5)"
        value={option.image_urls}
        onChange={(image_urls) => onChange({ image_urls })}
        maximum={5}
      />
      <div className="flex flex-wrap items-center justify-between gap-3">
        <div className="flex flex-wrap gap-4">
          <CheckField
            label="Default option"
            accessibleName={`Default option for ${name}`}
            checked={option.is_default}
            onChange={(is_default) => onChange({ is_default })}
          />
          <CheckField
            label="Active"
            accessibleName={`Active option for ${name}`}
            checked={option.is_active}
            onChange={(is_active) => onChange({ is_active })}
          />
        </div>
        <Button variant="outline" size="sm" disabled={!canRemove} onClick={onRemove}>
          Remove
        </Button>
      </div>
    </div>
  );
}

function LinkDialog({
  open,
  form,
  error,
  creating,
  onChange,
  onClose,
  onCreate,
}: {
  open: boolean;
  form: LinkDialogForm;
  error: { field?: keyof LinkDialogForm; message: string } | null;
  creating: boolean;
  onChange: (form: LinkDialogForm) => void;
  onClose: () => void;
  onCreate: () => void;
}) {
  const fieldError = (field: keyof LinkDialogForm) => (error?.field === field ? error.message : undefined);
  const text = (field: "name" | "category" | "unit", label: string, placeholder: string) => (
    <FormField label={label}>
      {(ids) => (
        <Input {...ids} placeholder={placeholder} value={form[field]} onChange={(event) => onChange({ ...form, [field]: event.target.value })} />
      )}
    </FormField>
  );
  const number = (field: "stock_qty" | "cost_price" | "price", label: string) => (
    <FormField label={label} error={fieldError(field)}>
      {(ids) => <NumberInput {...ids} value={form[field]} onValueChange={(text) => onChange({ ...form, [field]: text })} />}
    </FormField>
  );
  return (
    <Modal
      open={open}
      onOpenChange={(next) => {
        if (!next) onClose();
      }}
      title="Create Linked Inventory Item"
      className="max-w-2xl"
      footer={
        <>
          <Button variant="outline" onClick={onClose}>
            Cancel
          </Button>
          <Button disabled={creating} onClick={onCreate}>
            {creating ? "Creating..." : "Create and Link"}
          </Button>
        </>
      }
    >
      <div className="space-y-4" onKeyDown={swallowEnter}>
        <div className="grid gap-3 sm:grid-cols-2">
          {text("name", "Item Name", "e.g. Cheese Slice")}
          {text("category", "Category", "Add-ons")}
          {text("unit", "Unit", "pcs")}
          {number("stock_qty", "Starting Stock")}
          {number("cost_price", "Cost Price")}
          {number("price", "Selling Price")}
        </div>
        <ImageGalleryField
          label="Item Images (max 5)"
          value={form.image_urls}
          onChange={(image_urls) => onChange({ ...form, image_urls })}
          maximum={5}
        />
      </div>
    </Modal>
  );
}
