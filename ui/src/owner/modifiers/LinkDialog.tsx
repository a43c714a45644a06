// "Create Linked Inventory Item": the stock item behind a modifier option, created and linked in one step.
import { useId, useMemo } from "react";
import { Controller } from "react-hook-form";
import type { InventoryItemInput } from "../../api";
import { NumberField, TextField, useZodForm } from "../../shared/form";
import { ImageGalleryField } from "../../shared/ui/files";
import { Modal } from "../../shared/ui/Modal";
import { Button } from "../../shared/ui/primitives";
import { linkDialogFormFor, linkItemSchema, type OptionForm } from "./modifierForm";

export function LinkDialog({
  option,
  kind,
  creating,
  onClose,
  onCreate,
}: {
  /** The option the item is for, as it was when the dialog opened. */
  option: OptionForm;
  /** The group's behaviour ("addon" or "variant"). */
  kind: string;
  creating: boolean;
  onClose: () => void;
  onCreate: (input: InventoryItemInput, pictures: string[]) => void;
}) {
  const schema = useMemo(() => linkItemSchema(option.name, kind), [option.name, kind]);
  const form = useZodForm(schema, { defaultValues: linkDialogFormFor(option, kind) });
  const formId = useId();
  return (
    <Modal
      open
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
          <Button type="submit" form={formId} disabled={creating}>
            {creating ? "Creating..." : "Create and Link"}
          </Button>
        </>
      }
    >
      <form
        id={formId}
        noValidate
        className="space-y-4"
        onSubmit={(event) => void form.handleSubmit((input) => onCreate(input, form.getValues("image_urls")))(event)}
      >
        <div className="grid gap-3 sm:grid-cols-2">
          <TextField form={form} name="name" label="Item Name" placeholder="e.g. Cheese Slice" />
          <TextField form={form} name="category" label="Category" placeholder="Add-ons" />
          <TextField form={form} name="unit" label="Unit" placeholder="pcs" />
          <NumberField form={form} name="stock_qty" label="Starting Stock" />
          <NumberField form={form} name="cost_price" label="Cost Price" />
          <NumberField form={form} name="price" label="Selling Price" />
        </div>
        <Controller
          control={form.control}
          name="image_urls"
          render={({ field }) => (
            <ImageGalleryField label="Item Images (max 5)" value={field.value} onChange={field.onChange} maximum={5} />
          )}
        />
      </form>
    </Modal>
  );
}
