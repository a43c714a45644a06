// Modifier groups: add-ons and variants with their options, stock links and parent items.
import { useCallback, useId, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Dialog } from "radix-ui";
import { Plus, X } from "lucide-react";
import { toast } from "sonner";
import {
  createInventoryItem,
  deleteCatalogModifier,
  errorText,
  listCatalogModifiers,
  listInventoryItems,
  saveCatalogModifier,
  type CatalogModifier,
  type InventoryItem,
} from "../../api";
import { filterRows } from "../../shared/table";
import { Badge, Button, Input, Label } from "../../shared/ui/primitives";
import { SearchableSelect } from "../../shared/ui/SearchableSelect";
import { ConfirmDialog } from "../../shared/ui/ConfirmDialog";
import { ImageGalleryField } from "../../shared/ui/files";
import { cn } from "../../shared/ui/cn";
import { RuleLayout, RuleTable, SelectBox } from "../ruleParts";
import { CheckField, Field, HintButton, NumberBox, useListView, useOnePress } from "../kit";
import { swallowEnter } from "../forms";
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

const ACCESSORS = {
  name: (group: CatalogModifier) => group.name,
  type: typeText,
  options: (group: CatalogModifier) => group.options.length,
  linked_items: (group: CatalogModifier) => group.item_ids.length,
};

const filterGroups = (rows: readonly CatalogModifier[], search: string) =>
  filterRows(rows, search, (group) => [group.name, group.description ?? "", group.modifier_kind, group.selection_type]);

export function ModifiersScreen() {
  const [activeItems, setActiveItems] = useState<InventoryItem[]>([]);
  const query = useQuery({
    queryKey: ["owner", "modifiers"],
    queryFn: async () => {
      try {
        const [groups, items] = await Promise.all([listCatalogModifiers(true), listInventoryItems("", true)]);
        setActiveItems(items.filter((item) => item.is_active));
        return groups;
      } catch (error) {
        console.error(error);
        toast.error("Failed to load modifiers.");
        throw error;
      }
    },
  });
  const reload = useCallback(() => void query.refetch(), [query]);
  const view = useListView(query.data ?? [], filterGroups, ACCESSORS);
  const parents = parentItems(activeItems);

  const [form, setForm] = useState<ModifierForm>(newModifierForm);
  const [errors, setErrors] = useState<ModifierFormErrors | null>(null);
  const [parentSearch, setParentSearch] = useState("");
  const [toDelete, setToDelete] = useState<CatalogModifier | null>(null);
  const [saving, runSave] = useOnePress();
  const [deleting, runDelete] = useOnePress();
  const [, runToggle] = useOnePress();
  const [linkFor, setLinkFor] = useState<number | null>(null);
  const [linkForm, setLinkForm] = useState<LinkDialogForm>(emptyLinkDialogForm);
  const [linkError, setLinkError] = useState<{ field?: keyof LinkDialogForm; message: string } | null>(null);
  const [creating, runCreate] = useOnePress();

  const clear = () => {
    setForm(newModifierForm());
    setErrors(null);
    setParentSearch("");
  };

  const save = () =>
    runSave(async () => {
      const found = modifierNumberErrors(form);
      setErrors(found);
      if (found) return;
      try {
        await saveCatalogModifier(modifierPayload(form));
        toast.success(form.id !== null ? "Modifier updated." : "Modifier created.");
        clear();
        reload();
      } catch (error) {
        console.error(error);
        toast.error(errorText(error));
      }
    });

  const toggle = (group: CatalogModifier) =>
    runToggle(async () => {
      try {
        await saveCatalogModifier(modifierArchivePayload(group));
        toast.success(group.is_active ? "Modifier archived." : "Modifier restored.");
      } catch (error) {
        console.error(error);
        toast.error("Failed to update modifier status.");
      }
      reload();
    });

  const confirmDelete = () =>
    runDelete(async () => {
      if (!toDelete) return;
      try {
        await deleteCatalogModifier(toDelete.id);
        if (form.id === toDelete.id) clear();
        toast.success("Modifier deleted.");
        setToDelete(null);
        reload();
      } catch (error) {
        console.error(error);
        toast.error(errorText(error));
      }
    });

  const closeLinkDialog = () => {
    setLinkFor(null);
    setLinkForm(emptyLinkDialogForm());
    setLinkError(null);
  };

  const createAndLink = () =>
    runCreate(async () => {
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
      try {
        const created = await createInventoryItem(decision.input);
        setActiveItems((current) => withCreatedItem(current, created));
        const pictures = linkForm.image_urls;
        const index = linkFor;
        setForm((current) => withOption(current, index, { inventory_item_id: created.id, image_urls: pictures }));
        closeLinkDialog();
        toast.success(`Inventory item '${created.name}' created and linked.`);
      } catch (error) {
        console.error(error);
        toast.error(errorText(error));
      }
    });

  const isVariant = form.modifier_kind === "variant";
  const shownParents = filterParentItems(parents, parentSearch);

  return (
    <RuleLayout
      stacked
      title="Modifiers & Add-ons"
      description="Configure variants and extras that stay attached to the parent item in POS and kiosk."
      form={
        <>
          <div className="space-y-1">
            <h2 className="font-semibold">{form.id === null ? "Create Modifier Group" : "Edit Modifier Group"}</h2>
            <p className="text-sm text-muted-foreground">
              Define how extras and variants behave before linking them to parent items.
            </p>
          </div>
          <Field label="Modifier Name" hint={HINTS.name}>
            {(props) => (
              <Input
                {...props}
                placeholder="e.g. Burger Size"
                value={form.name}
                onChange={(event) => setForm({ ...form, name: event.target.value })}
              />
            )}
          </Field>
          <Field label="Behavior" hint={HINTS.behaviour}>
            {(props) => (
              <SelectBox
                id={props.id}
                aria-label="Modifier behavior"
                value={form.modifier_kind}
                onChange={(kind) => setForm(withBehaviour(form, kind as ModifierKind))}
                options={[
                  ["addon", "Add-on (extras)"],
                  ["variant", "Modifier / Variant"],
                ]}
              />
            )}
          </Field>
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
          <Field label="Customer Selection" hint={HINTS.selection}>
            {(props) => (
              <SelectBox
                id={props.id}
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
          </Field>
          <div className="grid gap-3 sm:grid-cols-2">
            <Field label="Minimum Required" hint={HINTS.minimum} error={errors?.min_select}>
              {(props) => (
                <NumberBox
                  {...props}
                  placeholder="0"
                  value={form.min_select}
                  onChange={(event) => setForm({ ...form, min_select: event.target.value })}
                />
              )}
            </Field>
            <Field label="Maximum Allowed" hint={HINTS.maximum} error={errors?.max_select}>
              {(props) => (
                <NumberBox
                  {...props}
                  placeholder="1"
                  value={form.max_select}
                  onChange={(event) => setForm({ ...form, max_select: event.target.value })}
                />
              )}
            </Field>
          </div>
          <Field label="Description">
            {(props) => (
              <Input
                {...props}
                placeholder="Optional helper text shown in kiosk"
                value={form.description}
                onChange={(event) => setForm({ ...form, description: event.target.value })}
              />
            )}
          </Field>
          <ImageGalleryField
            label="Modifier Images (max 5)"
            value={form.image_urls}
            onChange={(image_urls) => setForm((current) => ({ ...current, image_urls }))}
            maximum={5}
          />
          <div className="space-y-3 rounded-lg border p-3">
            <div className="flex items-center gap-1.5">
              <span className="text-sm font-medium">Assign to Item Library</span>
              <HintButton hint={HINTS.assign} />
            </div>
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
              <div className="grid max-h-48 gap-2 overflow-y-auto sm:grid-cols-2">
                {shownParents.map((item) => (
                  <label key={item.id} className="flex items-center gap-2 rounded-md border px-2 py-1.5 text-sm">
                    <input
                      type="checkbox"
                      className="size-4 accent-primary"
                      aria-label={`Assign modifier to ${item.name}`}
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
              <div className="flex items-center gap-1.5">
                <span className="text-sm font-medium">Modifier Options</span>
                <HintButton hint={HINTS.options} />
              </div>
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
          <div className="flex gap-2">
            <Button disabled={saving} onClick={() => void save()}>
              {saving ? "Saving..." : form.id === null ? "Create Modifier" : "Save Modifier"}
            </Button>
            <Button variant="outline" onClick={clear}>
              Clear
            </Button>
          </div>
          <LinkDialog
            open={linkFor !== null}
            form={linkForm}
            error={linkError}
            creating={creating}
            onChange={setLinkForm}
            onClose={closeLinkDialog}
            onCreate={() => void createAndLink()}
          />
        </>
      }
      listTitle="Saved Modifiers"
      listText="Review linked modifier groups, then edit, archive, or delete them."
      list={
        <RuleTable
          view={view}
          searchPlaceholder="Search modifiers..."
          searchLabel="Search modifiers"
          onRefresh={reload}
          loading={query.isFetching}
          loadingText="Loading modifiers..."
          emptyText="No modifiers configured."
          columns={[
            { label: "Modifier", key: "name" },
            { label: "Type", key: "type" },
            { label: "Options", key: "options" },
            { label: "Linked Items", key: "linked_items" },
          ]}
          rowKey={(group) => group.id}
          cells={(group) => [
            <>
              <div className="font-medium">{group.name}</div>
              <div className="text-xs text-muted-foreground">{group.description || "No description"}</div>
            </>,
            <>
              {group.modifier_kind === "variant" ? (
                <Badge className="border-transparent bg-cyan-600 text-white">Variant</Badge>
              ) : (
                <Badge className="border-transparent bg-amber-500 text-white">Add-on</Badge>
              )}
              <div className="mt-1 text-xs whitespace-nowrap text-muted-foreground">
                {group.selection_type} | min {group.min_select} | max {group.max_select}
              </div>
            </>,
            group.options.length,
            group.item_ids.length,
          ]}
          actions={(group) => (
            <>
              <Button
                variant="outline"
                size="sm"
                onClick={() => {
                  setForm(modifierFormFrom(group));
                  setErrors(null);
                }}
              >
                Edit
              </Button>
              <Button variant="outline" size="sm" onClick={() => void toggle(group)}>
                {group.is_active ? "Archive" : "Restore"}
              </Button>
              <Button variant="destructive" size="sm" onClick={() => setToDelete(group)}>
                Delete
              </Button>
            </>
          )}
        />
      }
      confirm={
        <ConfirmDialog
          open={toDelete !== null}
          title="Delete Modifier"
          description={`Delete '${toDelete?.name ?? ""}' permanently? This removes the modifier and all of its options from the system.`}
          confirmLabel="Delete Modifier"
          working={deleting}
          onOpenChange={(open) => {
            if (!open && !deleting) setToDelete(null);
          }}
          onConfirm={() => void confirmDelete()}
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
  const linkId = useId();
  const linked = option.inventory_item_id;
  return (
    <div className="space-y-3 rounded-lg border bg-muted/30 p-3" role="group" aria-label={`Option ${index + 1}`}>
      <Field label="Option Name">
        {(props) => (
          <Input {...props} placeholder="e.g. Extra Cheese" value={option.name} onChange={(event) => onChange({ name: event.target.value })} />
        )}
      </Field>
      <div className="grid gap-3 sm:grid-cols-2">
        <Field label="Price Add (PHP)" hint={HINTS.price} error={errors?.price_delta}>
          {(props) => (
            <NumberBox {...props} placeholder="0" value={option.price_delta} onChange={(event) => onChange({ price_delta: event.target.value })} />
          )}
        </Field>
        <Field label="Display Order" hint={HINTS.order} error={errors?.sort_order}>
          {(props) => (
            <NumberBox {...props} placeholder="0" value={option.sort_order} onChange={(event) => onChange({ sort_order: event.target.value })} />
          )}
        </Field>
      </div>
      <div className="space-y-1.5">
        <div className="flex items-center gap-1.5">
          <Label htmlFor={linkId}>Linked Inventory Item</Label>
          <HintButton hint={HINTS.link} />
        </div>
        <SearchableSelect
          id={linkId}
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
      </div>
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
    <Field label={label}>
      {(props) => (
        <Input {...props} placeholder={placeholder} value={form[field]} onChange={(event) => onChange({ ...form, [field]: event.target.value })} />
      )}
    </Field>
  );
  const number = (field: "stock_qty" | "cost_price" | "price", label: string) => (
    <Field label={label} error={fieldError(field)}>
      {(props) => <NumberBox {...props} value={form[field]} onChange={(event) => onChange({ ...form, [field]: event.target.value })} />}
    </Field>
  );
  return (
    <Dialog.Root
      open={open}
      onOpenChange={(next) => {
        if (!next) onClose();
      }}
    >
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/50" />
        <Dialog.Content
          className="fixed top-1/2 left-1/2 z-50 flex max-h-[92vh] w-[calc(100vw-2rem)] max-w-2xl -translate-x-1/2 -translate-y-1/2 flex-col rounded-xl border bg-background shadow-xl"
          onKeyDown={swallowEnter}
          aria-describedby={undefined}
        >
          <div className="flex items-start justify-between border-b p-5">
            <Dialog.Title className="text-lg font-semibold">Create Linked Inventory Item</Dialog.Title>
            <Dialog.Close asChild>
              <Button variant="ghost" size="icon" aria-label="Close">
                <X />
              </Button>
            </Dialog.Close>
          </div>
          <div className="space-y-4 overflow-y-auto p-5">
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
          <div className="flex justify-end gap-2 border-t p-4">
            <Button variant="outline" onClick={onClose}>
              Cancel
            </Button>
            <Button disabled={creating} onClick={onCreate}>
              {creating ? "Creating..." : "Create and Link"}
            </Button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
