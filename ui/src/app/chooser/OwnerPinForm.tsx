// The owner PIN's entry on the chooser: the back end alone judges the PIN (an empty one is answered as wrong).
import { useEffect } from "react";
import { useNavigate } from "react-router";
import { toast } from "sonner";
import { z } from "zod";
import { verifyPin } from "../../api";
import { useZodForm } from "../../shared/form";
import { useGuardedMutation } from "../../shared/mutation";
import { Button, Input, Label } from "../../shared/ui/primitives";
import { OWNER_PIN_MAX_LENGTH } from "./storeAnswer";

const ownerPinSchema = z.object({ pin: z.string() });

/** `typed` is what the box held when "Back" was last pressed, handed back to `onBack`: going back keeps it. */
export function OwnerPinForm({ typed, onBack }: { typed: string; onBack: (typed: string) => void }) {
  const navigate = useNavigate();
  const form = useZodForm(ownerPinSchema, { defaultValues: { pin: typed } });
  useEffect(() => form.setFocus("pin"), [form]);
  const unlock = useGuardedMutation({
    mutationFn: verifyPin,
    // Only the answer true opens the dashboard; false, or anything that is not a boolean, is a refusal.
    onSuccess: (granted) => {
      if (granted === true) {
        toast.success("Access Granted");
        void navigate("/owner-dashboard");
      } else {
        toast.error("Invalid PIN");
        form.reset({ pin: "" });
      }
    },
  });

  return (
    <form onSubmit={form.handleSubmit(({ pin }) => unlock.run(pin))} className="flex flex-col gap-4" noValidate>
      <Label htmlFor="owner-pin-entry" className="text-center">
        Enter Owner PIN
      </Label>
      <Input
        id="owner-pin-entry"
        type="password"
        maxLength={OWNER_PIN_MAX_LENGTH}
        {...form.register("pin")}
        className="h-14 text-center text-2xl tracking-[0.5em]"
        autoComplete="off"
      />
      <Button
        type="submit"
        className="h-11 w-full bg-neutral-900 text-white hover:bg-neutral-800 dark:bg-neutral-950 dark:hover:bg-black dark:ring-1 dark:ring-white/15"
        disabled={unlock.busy}
      >
        {unlock.busy ? "Validating..." : "Unlock"}
      </Button>
      <Button variant="ghost" onClick={() => onBack(form.getValues("pin"))}>
        Back
      </Button>
    </form>
  );
}
