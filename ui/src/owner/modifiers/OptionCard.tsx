// One option of the modifier group form: its name, price add, display order, stock link, pictures and flags.
import { Controller, type UseFormReturn } from "react-hook-form";
import type { InventoryItem } from "../../api";
import { FormField, NumberField, TextField } from "../../shared/form";
import { CheckField } from "../../shared/ui/CheckField";
import { ImageGalleryField } from "../../shared/ui/files";
import { Button } from "../../shared/ui/primitives";
import { SearchableSelect, type OptionSearch } from "../../shared/ui/SearchableSelect";
import { HINTS } from "./hints";
import { linkLabel, linkOption, linkOptions, linkSummary, optionLabel, type ModifierForm, type ModifierValues } from "./modifierForm";

const NOT_LINKED_OPTIONS = linkOptions([]);

export function OptionCard({
  form,
  index,
  linkedItems,
  linkSearch,
  onLinkPicked,
  canRemove,
  onRemove,
  onCreateLink,
}: {
  form: UseFormReturn<ModifierForm, unknown, ModifierValues>;
  index: number;
  /** The active items the options link to, looked up by id. */
  linkedItems: readonly InventoryItem[];
  /** The link picker's search of the active items, shared by every option. */
  linkSearch: OptionSearch;
  /** A picker value just chosen (to name its item until the look-up answers). */
  onLinkPicked: (value: string) => void;
  canRemove: boolean;
  onRemove: () => void;
  onCreateLink: () => void;
}) {
  const { control } = form;
  const field = <K extends keyof ModifierForm["options"][number]>(key: K) => `options.${index}.${key}` as const;
  const name = optionLabel({ name: form.watch(field("name")) }, index);
  return (
    <div className="space-y-3 rounded-lg border bg-muted/30 p-3" role="group" aria-label={`Option ${index + 1}`}>
      <TextField form={form} name={field("name")} label="Option Name" required placeholder="e.g. Extra Cheese" />
      <div className="grid gap-3 sm:grid-cols-2">
        <NumberField form={form} name={field("price_delta")} label="Price Add (PHP)" help={HINTS.price} placeholder="0" />
        <NumberField form={form} name={field("sort_order")} label="Display Order" help={HINTS.order} placeholder="0" />
      </div>
      <Controller
        control={control}
        name={field("inventory_item_id")}
        render={({ field: link }) => (
          <FormField label="Linked Inventory Item" help={HINTS.link}>
            {(ids) => (
              <>
                <SearchableSelect
                  id={ids.id}
                  value={link.value === null ? "" : String(link.value)}
                  onChange={(value) => {
                    onLinkPicked(value);
                    link.onChange(value === "" ? null : Number(value));
                  }}
                  options={NOT_LINKED_OPTIONS}
                  found={linkSearch}
                  selectedLabel={linkedLabel(linkedItems, link.value)}
                  placeholder={linkLabel(linkedItems, link.value)}
                  searchPlaceholder="Type to filter inventory..."
                  emptyLabel="No inventory items matched."
                />
                <div className="flex flex-wrap items-center justify-between gap-2 rounded-md border border-dashed p-2 text-xs text-muted-foreground">
                  <span>{linkSummary(linkedItems, link.value)}</span>
                  <Button variant="outline" size="sm" onClick={onCreateLink}>
                    Create Inventory Item
                  </Button>
                </div>
              </>
            )}
          </FormField>
        )}
      />
      <Controller
        control={control}
        name={field("image_urls")}
        render={({ field: pictures }) => (
          <ImageGalleryField
            label="Option Images (carousel on kiosk, max 5)"
            value={pictures.value}
            onChange={pictures.onChange}
            maximum={5}
          />
        )}
      />
      <div className="flex flex-wrap items-center justify-between gap-3">
        <div className="flex flex-wrap gap-4">
          {(
            [
              ["is_default", "Default option", `Default option for ${name}`],
              ["is_active", "Active", `Active option for ${name}`],
            ] as const
          ).map(([key, label, accessibleName]) => (
            <Controller
              key={key}
              control={control}
              name={field(key)}
              render={({ field: flag }) => (
                <CheckField label={label} accessibleName={accessibleName} checked={flag.value} onChange={flag.onChange} />
              )}
            />
          ))}
        </div>
        <Button variant="outline" size="sm" disabled={!canRemove} onClick={onRemove}>
          Remove
        </Button>
      </div>
    </div>
  );
}

/** The picker's label of a linked item among the looked-up ones; none while it is not among them. */
function linkedLabel(linkedItems: readonly InventoryItem[], itemId: number | null): string | undefined {
  const item = itemId === null ? undefined : linkedItems.find((candidate) => candidate.id === itemId);
  return item ? linkOption(item).label : undefined;
}
