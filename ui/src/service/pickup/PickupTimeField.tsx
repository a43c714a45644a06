// The pickup time: the browser's date-and-time picker, which looks empty while no time is set. Some engines
// draw today's date and time in an empty picker as if they were chosen, while the field holds nothing and
// nothing is saved; until a whole time is set the field shows "No pickup time" instead.
import { useState } from "react";
import { useWatch, type UseFormReturn } from "react-hook-form";
import { FormField } from "../../shared/form";
import { cn } from "../../shared/ui/cn";
import { Input } from "../../shared/ui/primitives";
import type { PickupOrderInput } from "../../api/types";
import type { PickupForm } from "./pickupLogic";

export function PickupTimeField({ form }: { form: UseFormReturn<PickupForm, unknown, PickupOrderInput> }) {
  const value = useWatch({ control: form.control, name: "pickupTime" });
  const [editing, setEditing] = useState(false);
  const field = form.register("pickupTime");
  const blank = value === "" && !editing;
  return (
    <FormField id="pickup-time" label="Pickup time">
      {(ids) => (
        <div className="relative">
          <Input
            {...ids}
            {...field}
            type="datetime-local"
            data-empty={value === "" ? "" : undefined}
            className={cn(blank && "text-transparent [&::-webkit-datetime-edit]:opacity-0")}
            onFocus={() => setEditing(true)}
            onBlur={(event) => {
              setEditing(false);
              void field.onBlur(event);
            }}
          />
          {blank ? (
            <span aria-hidden className="pointer-events-none absolute inset-y-0 left-3 flex items-center text-sm text-muted-foreground">
              No pickup time
            </span>
          ) : null}
        </div>
      )}
    </FormField>
  );
}
