// Creating the store on a fresh terminal: the only place where the store record is made.
import { registerStore } from "../../api";
import { TextField, useZodForm } from "../../shared/form";
import { useGuardedMutation } from "../../shared/mutation";
import { Button } from "../../shared/ui/primitives";
import { OWNER_PIN_MAX_LENGTH } from "./storeAnswer";
import { EMPTY_STORE_SETUP, registrationOf, storeSetupSchema } from "./storeSetup";

/** `onCreated` may answer a promise (the reload of the store): the button stays busy until it settles. */
export function StoreSetupForm({ onCreated }: { onCreated: () => unknown }) {
  const form = useZodForm(storeSetupSchema, { defaultValues: EMPTY_STORE_SETUP });
  const create = useGuardedMutation({
    mutationFn: registerStore,
    successText: (message) => message,
    onSuccess: onCreated,
  });

  return (
    <form
      noValidate
      aria-label="Create store"
      className="flex flex-col gap-4"
      onSubmit={form.handleSubmit((values) => create.run(registrationOf(values)))}
    >
      <div className="grid grid-cols-6 gap-x-3 gap-y-2.5">
        <TextField form={form} name="storeName" label="Store name" required className="col-span-6" autoFocus />
        <TextField form={form} name="ownerName" label="Owner name" required className="col-span-3" />
        <TextField form={form} name="email" label="Email" type="email" className="col-span-3" />
        <TextField form={form} name="address" label="Street address" className="col-span-6" />
        <TextField form={form} name="barangay" label="Barangay" className="col-span-3" />
        <TextField form={form} name="city" label="City" className="col-span-3" />
        <TextField form={form} name="province" label="Province" className="col-span-2" />
        <TextField form={form} name="zipCode" label="Zip code" className="col-span-2" />
        <TextField form={form} name="country" label="Country" className="col-span-2" />
        <TextField
          form={form}
          name="password"
          label="Owner password"
          type="password"
          required
          className="col-span-2"
          autoComplete="new-password"
        />
        <TextField
          form={form}
          name="pin"
          label="Owner PIN"
          type="password"
          required
          className="col-span-2"
          maxLength={OWNER_PIN_MAX_LENGTH}
          autoComplete="off"
        />
        <TextField
          form={form}
          name="pinConfirm"
          label="Repeat PIN"
          type="password"
          required
          className="col-span-2"
          maxLength={OWNER_PIN_MAX_LENGTH}
          autoComplete="off"
        />
      </div>
      <Button type="submit" className="h-11 w-full" disabled={create.busy}>
        {create.busy ? "Creating store..." : "Create Store"}
      </Button>
    </form>
  );
}
