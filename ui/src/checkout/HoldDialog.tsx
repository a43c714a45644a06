// "Save as Held Order": the name of the held cart, with its line count and total.
import { useEffect, useId } from "react";
import { TextField, useZodForm } from "../shared/form";
import { formatMoney } from "../shared/format";
import { Modal } from "../shared/ui/Modal";
import { Button } from "../shared/ui/primitives";
import { defaultHoldName, holdSchema } from "./checkoutLogic";

export function HoldDialog({
  open,
  onOpenChange,
  itemCount,
  total,
  saving,
  onSave,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  itemCount: number;
  total: number;
  saving: boolean;
  /** Called with the checked name, trimmed. */
  onSave: (name: string) => void;
}) {
  const id = useId();
  const form = useZodForm(holdSchema, { defaultValues: { name: "" } });
  // The suggested name is the moment the dialog opened.
  useEffect(() => {
    if (open) form.reset({ name: defaultHoldName(new Date()) });
  }, [open, form]);
  return (
    <Modal
      open={open}
      onOpenChange={(next) => {
        if (!saving) onOpenChange(next);
      }}
      title="Save as Held Order"
      description="Set this cart aside and load it back into checkout later."
      footer={
        <>
          <Button variant="outline" disabled={saving} onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button type="submit" form={`${id}-form`} disabled={saving}>
            {saving ? "Saving..." : "Save Hold"}
          </Button>
        </>
      }
    >
      <form id={`${id}-form`} noValidate className="space-y-4" onSubmit={form.handleSubmit(({ name }) => onSave(name))}>
        <TextField form={form} name="name" label="Held Order Name" placeholder="e.g. Counter 2 / waiting customer" />
        <dl className="grid grid-cols-2 gap-2 text-sm">
          <div className="rounded-lg border p-3">
            <dt className="text-muted-foreground">Items</dt>
            <dd className="text-lg font-semibold tabular-nums">{itemCount}</dd>
          </div>
          <div className="rounded-lg border p-3">
            <dt className="text-muted-foreground">Current total</dt>
            <dd className="text-lg font-semibold tabular-nums">{formatMoney(total)}</dd>
          </div>
        </dl>
      </form>
    </Modal>
  );
}
